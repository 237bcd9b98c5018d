/*
 * Runs the conversations of one endpoint over local streams. Accepting a stream creates a
 * conversation without a handle; incoming bytes are decoded one message at a time, handed to the
 * callback and answered on the same stream. Because the callback may pump events or end
 * conversations, code that calls it looks the stream up again before it changes the conversation.
 * Advise updates take a separate path: the program posts them, and they are written directly while
 * the client keeps up, otherwise held until its backlog has shrunk.
 */
#include "platform/DdeServer.h"

#include "platform/DdeCodes.h"
#include "platform/DdeMessage.h"
#include "platform/LocalListener.h"
#include "platform/LocalStream.h"
#include "platform/RuntimeFolder.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace platform {

namespace {

// Unsent bytes a conversation may have before advise updates are held back: a client that starts
// an advise loop and never reads must not make the server's memory grow without end.
constexpr qint64 kAdviseBacklogLimit = 256 * 1024;

} // namespace

// Owned by the server's map under its stream. It exists from the moment the stream is accepted, so
// one with handle 0 is a peer that has not connected yet.
struct DdeServer::Conversation
{
    DdeConversation handle = 0;   // 0 until the connect was accepted
    QString service;
    QString topic;
    // Advise loops: the item in lower case, then the item as started and the loop's format.
    std::map<QString, std::pair<QString, std::uint32_t>> loops;
    bool busy = false;
    // Updates held back while the client is behind: the newest of each loop (by lower-case
    // item), in the order the loops were first held; sent as the client catches up.
    std::vector<std::pair<QString, QByteArray>> heldUpdates;
};

DdeServer::DdeServer(Callback callback) : m_callback(std::move(callback)) {}

DdeServer::~DdeServer()
{
    Unregister();
}

// Hex keeps characters such as '/' out of the file name, and lower case makes the name the same
// for any spelling: service "Ab" in process 42 gives "dde-6162.42".
QString DdeServer::EndpointName(const QString& service, qint64 pid)
{
    return QStringLiteral("dde-") + QString::fromLatin1(service.toLower().toUtf8().toHex())
        + QLatin1Char('.')
        + QString::number(pid);
}

QString DdeServer::EndpointPath() const
{
    if (!m_server)
        return QString();
    return m_server->Path();
}

bool DdeServer::IsRegistered() const
{
    return m_server != nullptr;
}

bool DdeServer::Register(const QString& service)
{
    // An earlier endpoint is closed first, so after a failure the server is left unregistered, not
    // on its old service.
    Unregister();
    const std::string folder = RuntimeFolder::Path();
    if (service.isEmpty() || folder.empty())
        return false;
    // Peers of another user are refused by the listener before they are read.
    auto server = std::make_unique<LocalListener>();
    const QString path = QString::fromStdString(folder) + QLatin1Char('/')
        + EndpointName(service, QCoreApplication::applicationPid());
    if (!server->Listen(path, [this](LocalStream* socket) { accept(socket); }))
        return false;
    m_server = std::move(server);
    m_service = service;
    return true;
}

void DdeServer::Unregister()
{
    while (!m_conversations.empty())
        dropSocket(m_conversations.begin()->first, false);
    m_server.reset();   // removes the socket file
    m_service.clear();
}

int DdeServer::ConversationCount() const
{
    int count = 0;
    for (const auto& [socket, conversation] : m_conversations)
        count += conversation->handle != 0;
    return count;
}

DdeServer::Conversation* DdeServer::find(LocalStream* socket)
{
    const auto found = m_conversations.find(socket);
    return found == m_conversations.end() ? nullptr : found->second.get();
}

void DdeServer::accept(LocalStream* socket)
{
    m_conversations.emplace(socket, std::make_unique<Conversation>());
    // The handlers carry the stream as a key and look the conversation up when they run, so one
    // that runs after a drop finds nothing and returns.
    socket->SetHandlers([this, socket] { readFrom(socket); },
                        [this, socket] { dropSocket(socket, true); },
                        [this, socket] { sendHeldUpdates(socket); });
}

// The entry leaves the map before the stream is aborted and the callback runs, so whatever either
// of them triggers no longer finds the conversation, and a second drop does nothing. The local
// pointer keeps the handle and topic alive for the callback.
void DdeServer::dropSocket(LocalStream* socket, bool tell)
{
    const auto found = m_conversations.find(socket);
    if (found == m_conversations.end())
        return;
    const std::unique_ptr<Conversation> conversation = std::move(found->second);
    m_conversations.erase(found);
    socket->Abort();
    // Deletion waits for the event loop, since a drop can come from one of the stream's own
    // handlers.
    socket->deleteLater();
    if (tell && conversation->handle != 0 && m_callback) {
        DdeTransaction transaction;
        transaction.type = dde::XTYP_DISCONNECT;
        transaction.conversation = conversation->handle;
        transaction.topic = conversation->topic;
        m_callback(transaction);
    }
}

void DdeServer::Disconnect(DdeConversation handle)
{
    for (const auto& [socket, conversation] : m_conversations) {
        // Handle 0 is left out, as it would match a peer that has not connected yet. The drop
        // erases the entry the loop stands on, so the loop has to end there.
        if (handle != 0 && conversation->handle == handle) {
            dropSocket(socket, false);
            return;
        }
    }
}

void DdeServer::readFrom(LocalStream* socket)
{
    Conversation* conversation = find(socket);
    if (!conversation || conversation->busy)
        return;   // a running callback reads on when it is done
    QPointer<LocalStream> alive(socket);
    for (;;) {
        // A message in pieces stays in the stream, which bounds what it holds and how long.
        DdeMessage message;
        qsizetype used = 0;
        const DdeMessage::State state = DdeMessage::Decode(socket->Buffered(), message, used);
        if (state == DdeMessage::State::Incomplete)
            return;
        if (state == DdeMessage::State::Invalid) {
            dropSocket(socket, true);
            return;
        }
        // The decoded message holds its own copy of the bytes, so they can go before the callback
        // runs.
        socket->Discard(used);
        conversation->busy = true;
        const bool keep = handle(socket, *conversation, message);
        // The callback may have ended the conversation or pumped messages meanwhile.
        if (!alive || find(socket) != conversation)
            return;
        conversation->busy = false;
        if (!keep) {
            dropSocket(socket, true);
            return;
        }
    }
}

bool DdeServer::handle(LocalStream* socket, Conversation& conversation, const DdeMessage& message)
{
    QPointer<LocalStream> alive(socket);
    Conversation* const self = &conversation;
    // Repeats the request's id so that the client can match the answer, and writes nothing if the
    // callback has ended the conversation meanwhile.
    const auto reply = [&](std::uint32_t value, const QByteArray& data = QByteArray(),
                           const QByteArray& second = QByteArray()) {
        if (!alive || find(socket) != self)
            return;
        DdeMessage answer;
        answer.kind = DdeMessage::Reply;
        answer.id = message.id;
        answer.format = message.format;
        answer.value = value;
        answer.second = second;
        answer.data = data;
        socket->Write(answer.Encode());
    };
    if (!m_callback)
        return false;

    DdeTransaction transaction;
    transaction.format = message.format;
    transaction.conversation = conversation.handle;
    transaction.topic = conversation.topic;
    transaction.service = conversation.service;

    if (message.kind == DdeMessage::Connect) {
        if (conversation.handle != 0)
            return false;
        transaction.service = DdeMessage::Name(message.first);
        transaction.topic = DdeMessage::Name(message.second);
        // An empty service or topic is a wildcard: the callback lists pairs and the first one is
        // taken, so the order of its list decides.
        if (transaction.service.isEmpty() || transaction.topic.isEmpty()) {
            transaction.type = dde::XTYP_WILDCONNECT;
            const DdeAnswer answer = m_callback(transaction);
            if (answer.pairs.empty() || answer.pairs.front().first.isEmpty()) {
                reply(0);
                return false;
            }
            transaction.service = answer.pairs.front().first;
            transaction.topic = answer.pairs.front().second;
        } else {
            transaction.type = dde::XTYP_CONNECT;
            if (m_callback(transaction).value == 0) {
                reply(0);
                return false;
            }
        }
        if (!alive || find(socket) != self)
            return false;
        // 0 means no conversation, so the counter steps over it when it wraps: 0xFFFFFFFF is
        // followed by 1.
        if (++m_lastHandle == 0)
            ++m_lastHandle;
        conversation.handle = m_lastHandle;
        conversation.service = transaction.service;
        conversation.topic = transaction.topic;
        // The topic goes back because after a wild connect the client does not know which one was
        // chosen. The reply is written before the confirmation, so an update posted from that
        // callback comes after it.
        reply(1, QByteArray(), DdeMessage::Name(transaction.topic));
        transaction.type = dde::XTYP_CONNECT_CONFIRM;
        transaction.conversation = conversation.handle;
        m_callback(transaction);
        return true;
    }
    if (conversation.handle == 0)
        return false;   // nothing but a connect before the conversation exists

    transaction.item = DdeMessage::Name(message.first);
    switch (message.kind) {
    case DdeMessage::Execute:
        transaction.type = dde::XTYP_EXECUTE;
        transaction.data = message.data;
        reply(m_callback(transaction).value);
        return true;
    case DdeMessage::Poke:
        transaction.type = dde::XTYP_POKE;
        transaction.data = message.data;
        reply(m_callback(transaction).value);
        return true;
    case DdeMessage::Request: {
        transaction.type = dde::XTYP_REQUEST;
        const DdeAnswer answer = m_callback(transaction);
        // Value 1 with no bytes is an item whose data is empty; 0 says the item gave none.
        reply(answer.data ? 1 : 0, answer.data.value_or(QByteArray()));
        return true;
    }
    case DdeMessage::AdviseStart: {
        transaction.type = dde::XTYP_ADVSTART;
        const bool accepted = m_callback(transaction).value != 0;
        // Loops are keyed by the lower-case item, so starting "Price" and then "PRICE" leaves one
        // loop with the later spelling and format.
        if (accepted && alive && find(socket) == self)
            conversation.loops[transaction.item.toLower()] = {transaction.item, message.format};
        reply(accepted ? 1 : 0);
        return true;
    }
    case DdeMessage::AdviseStop: {
        const QString key = transaction.item.toLower();
        // The loop and its held update go before the callback is told, so a post from inside it no
        // longer reaches this item. The callback is told even when no loop existed; only the reply
        // shows the difference.
        const bool existed = conversation.loops.erase(key) != 0;
        std::erase_if(conversation.heldUpdates,
                      [&](const auto& held) { return held.first == key; });
        transaction.type = dde::XTYP_ADVSTOP;
        m_callback(transaction);
        reply(existed ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}

int DdeServer::PostAdvise(const QString& topic, const QString& item)
{
    return postAdvise(
        [&](const Conversation& conversation) {
            return conversation.topic.compare(topic, Qt::CaseInsensitive) == 0;
        },
        item);
}

int DdeServer::PostAdvise(DdeConversation handle, const QString& item)
{
    return postAdvise(
        [&](const Conversation& conversation) { return conversation.handle == handle; }, item);
}

int DdeServer::postAdvise(const std::function<bool(const Conversation&)>& wanted,
                          const QString& item)
{
    if (!m_callback)
        return 0;
    // The callback may end conversations: walk a copy and look each one up again.
    std::vector<QPointer<LocalStream>> sockets;
    for (const auto& [socket, conversation] : m_conversations)
        sockets.emplace_back(socket);
    int sent = 0;
    for (const QPointer<LocalStream>& socket : sockets) {
        // A dropped stream may still exist until its deferred deletion, so a pointer that is not
        // null is not enough and the map decides.
        Conversation* conversation = socket ? find(socket.data()) : nullptr;
        if (!conversation || conversation->handle == 0 || !wanted(*conversation))
            continue;
        const auto loop = conversation->loops.find(item.toLower());
        if (loop == conversation->loops.end())
            continue;
        DdeTransaction transaction;
        transaction.type = dde::XTYP_ADVREQ;
        transaction.format = loop->second.second;
        transaction.conversation = conversation->handle;
        transaction.topic = conversation->topic;
        transaction.item = loop->second.first;
        const DdeAnswer answer = m_callback(transaction);
        if (!answer.data || !socket || find(socket.data()) != conversation)
            continue;
        DdeMessage update;
        update.kind = DdeMessage::Advise;
        update.format = transaction.format;
        update.first = DdeMessage::Name(transaction.item);
        update.second = DdeMessage::Name(transaction.topic);
        update.data = *answer.data;
        queueUpdate(socket.data(), *conversation, loop->first, update.Encode());
        // Counts held updates too, though a newer one may replace them before they are written.
        ++sent;
    }
    return sent;
}

void DdeServer::queueUpdate(LocalStream* socket, Conversation& conversation, const QString& key,
                            const QByteArray& encoded)
{
    // The backlog is measured before the write, so one update may pass the limit: with 200 KiB
    // waiting, 100 KiB more is still written and the next is held. Once something is held, later
    // updates queue behind it, so a newer value is not overtaken by an older one.
    if (conversation.heldUpdates.empty() && socket->BytesToWrite() <= kAdviseBacklogLimit) {
        socket->Write(encoded);
        return;
    }
    // The client is behind: an update not yet sent is replaced by the newer one.
    for (auto& held : conversation.heldUpdates) {
        // The replacement keeps its place in the line, so an item that changes often is not pushed
        // back, and the list has at most one entry for an item.
        if (held.first == key) {
            held.second = encoded;
            return;
        }
    }
    conversation.heldUpdates.emplace_back(key, encoded);
}

void DdeServer::sendHeldUpdates(LocalStream* socket)
{
    Conversation* conversation = find(socket);
    if (!conversation)
        return;
    auto& held = conversation->heldUpdates;
    // Stops as soon as the backlog passes the limit again; the rest waits for the next call.
    while (!held.empty() && socket->BytesToWrite() <= kAdviseBacklogLimit) {
        const QByteArray encoded = std::move(held.front().second);
        held.erase(held.begin());
        socket->Write(encoded);
    }
}

} // namespace platform
