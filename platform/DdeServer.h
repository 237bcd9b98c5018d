#pragma once
// A DDE server: the stand-in for the DDE management library's server side.
//
// Register(service) opens one local socket for this server instance in the per-user runtime
// folder (RuntimeFolder), named after the service and the process id; clients find it there
// (DdeClient). Every peer is checked to run as this user, else it is dropped before it is
// read. Each accepted socket carries one conversation: a connect message first, then execute,
// poke, request and advise start and stop, each answered with one reply. The callback decides
// them all, as the library's callback does, on the GUI thread from the event loop; a
// conversation whose callback is still running (it may pump messages) reads its next message
// only after it returned. PostAdvise sends the data of every advise loop on a topic and item;
// while a client leaves more than a bounded backlog unread, only the newest update of each of its
// loops is kept for it. GUI thread only.

#include "platform/DdeTransaction.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace platform {

class LocalListener;
class LocalStream;

class DdeServer
{
public:
    using Callback = std::function<DdeAnswer(const DdeTransaction&)>;

    explicit DdeServer(Callback callback);
    ~DdeServer();
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // Opens the endpoint of the service; false when the folder is not private or the socket
    // cannot listen.
    bool Register(const QString& service);
    // Ends every conversation (no disconnect callback) and closes the endpoint.
    void Unregister();
    bool IsRegistered() const;
    const QString& Service() const { return m_service; }
    // The socket path of the endpoint (empty while not registered).
    QString EndpointPath() const;

    // The socket name of a service's endpoint for a process: "dde-<hex of the lower-case UTF-8
    // service name>.<pid>".
    static QString EndpointName(const QString& service, qint64 pid);

    // Asks the callback (XTYP_ADVREQ, in each loop's format) for the item's data and sends it on
    // every conversation of the topic with an advise loop on the item. The count sent.
    int PostAdvise(const QString& topic, const QString& item);
    // The same for one conversation (whatever topic text it was opened with).
    int PostAdvise(DdeConversation conversation, const QString& item);
    // Ends the conversation from the server's side; the callback is not told.
    void Disconnect(DdeConversation conversation);
    // The conversations open now.
    int ConversationCount() const;

private:
    struct Conversation;

    void accept(LocalStream* socket);
    void readFrom(LocalStream* socket);
    // Handles one message; false when the peer is dropped.
    bool handle(LocalStream* socket, Conversation& conversation, const class DdeMessage& message);
    void dropSocket(LocalStream* socket, bool tell);
    Conversation* find(LocalStream* socket);
    int postAdvise(const std::function<bool(const Conversation&)>& wanted, const QString& item);
    // Writes an advise update, or holds it (the newest per loop) while the client is behind.
    void queueUpdate(LocalStream* socket, Conversation& conversation, const QString& key,
                     const QByteArray& encoded);
    void sendHeldUpdates(LocalStream* socket);

    Callback m_callback;
    QString m_service;
    std::unique_ptr<LocalListener> m_server;
    std::map<LocalStream*, std::unique_ptr<Conversation>> m_conversations;
    DdeConversation m_lastHandle = 0;
};

} // namespace platform
