/*
 * Takes connections from a Unix-domain socket as the event loop reports them and hands each to one
 * handler as a LocalStream. Listen opens the socket and puts a notifier on it; each activation
 * runs acceptWaiting, which goes on until no connection waits. They share m_fd, and -1 there both
 * means closed and ends a running accept loop.
 */
#include "platform/LocalListener.h"

#include "platform/LocalEndpoint.h"
#include "platform/LocalStream.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <unistd.h>

namespace platform {

namespace {

constexpr int kBacklog = 16;

} // namespace

LocalListener::LocalListener() = default;

LocalListener::~LocalListener()
{
    Close();
}

bool LocalListener::Listen(const QString& path, Handler onConnection)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    const int fd = LocalEndpoint::Listen(name.toStdString(), kBacklog);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = path;
    m_onConnection = std::move(onConnection);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    return true;
}

void LocalListener::Close()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // Close may be called by the handler, inside this notifier's own signal, so the notifier
        // is deleted later.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
    m_fd = -1;
    m_path.clear();
}

void LocalListener::acceptWaiting()
{
    QPointer<LocalListener> alive(this);
    // The handler may close or delete the listener, so both are tested again before each accept.
    while (alive && m_fd >= 0) {
        const int fd = LocalEndpoint::Accept(m_fd);
        if (fd < 0)
            return;
        if (m_connections >= m_maxConnections) {
            ::close(fd);
            continue;
        }
        auto* stream = new LocalStream(fd, this);
        stream->SetLimits(m_streamLimits);
        ++m_connections;
        // Counted until deleted, wherever the handler moves it.
        connect(stream, &QObject::destroyed, this, [this] { --m_connections; });
        if (m_onConnection) {
            const Handler handler = m_onConnection;
            handler(stream);
        }
    }
}

} // namespace platform
