#pragma once
// A Unix-domain socket that listens at a path in a private folder for other processes of this
// user, served from the GUI thread's event loop. A socket file left at the path by an ended
// process is replaced; the new one is closed to everyone but this user (mode 0600). Peers of
// another user id (SO_PEERCRED) are closed unanswered; each other connection is handed over as a
// LocalStream, a child of the listener, with the listener's stream limits. Past the number of
// connections the listener allows at once, a new one is closed unanswered. GUI thread only.

#include "platform/LocalStream.h"

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace platform {

class LocalListener : public QObject
{
public:
    // Receives each accepted connection; the stream is a child of the listener until the handler
    // gives it another parent or ends it (deleteLater).
    using Handler = std::function<void(LocalStream*)>;

    LocalListener();
    ~LocalListener() override;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    static constexpr int kMaxConnections = 32;

    // For the connections accepted from now on.
    void SetLimits(const LocalStream::Limits& streams, int maxConnections = kMaxConnections)
    {
        m_streamLimits = streams;
        m_maxConnections = maxConnections;
    }
    // Connections handed over and not yet deleted.
    int ConnectionCount() const { return m_connections; }

    // Removes what is at the path and listens there; false when the path is too long or the
    // socket cannot listen.
    bool Listen(const QString& path, Handler onConnection);
    // Stops listening and removes the socket file (the destructor does it too). Streams already
    // handed over stay.
    void Close();
    bool IsListening() const { return m_fd >= 0; }
    // The socket's path while listening, else empty.
    const QString& Path() const { return m_path; }

private:
    void acceptWaiting();

    int m_fd = -1;
    QString m_path;
    Handler m_onConnection;
    QSocketNotifier* m_notifier = nullptr;
    LocalStream::Limits m_streamLimits;
    int m_maxConnections = kMaxConnections;
    int m_connections = 0;
};

} // namespace platform
