#include "platform/RemoteWindowServer.h"

#include "platform/PeerCredentials.h"
#include "platform/RemoteWindowClient.h"
#include "platform/RemoteWindowMessage.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

class RemoteWindowServer::Impl
{
public:
    ~Impl() { close(); }

    bool listen(std::string_view windowClass, std::uint32_t handle, Handler handler)
    {
        close();
        const std::string path = RemoteWindowClient::SocketPath(windowClass, handle);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.empty() || path.size() >= sizeof(address.sun_path))
            return false;
        // A socket of that name whose window still answers belongs to someone else; one that
        // nobody listens on any more is left over and goes.
        if (::access(path.c_str(), F_OK) == 0) {
            if (RemoteWindowClient::Exists(windowClass, handle))
                return false;
            ::unlink(path.c_str());
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(fd, 16) != 0) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_path = path;
        m_handler = std::move(handler);
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { accept(); });
        return true;
    }

    void close()
    {
        for (auto& [fd, connection] : m_connections) {
            connection.notifier->setEnabled(false);
            connection.notifier->deleteLater();
            ::close(fd);
        }
        m_connections.clear();
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier->deleteLater();
            m_notifier = nullptr;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.c_str());
        }
        m_fd = -1;
        m_path.clear();
    }

    bool listening() const { return m_fd >= 0; }

private:
    struct Connection
    {
        QSocketNotifier* notifier = nullptr;
        std::string received;
    };

    void accept()
    {
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            if (!PeerCredentials::IsThisUser(fd)) {
                ::close(fd);   // another user: no answer at all
                continue;
            }
            Connection& connection = m_connections[fd];
            connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(connection.notifier, &QSocketNotifier::activated,
                             [this, fd] { receive(fd); });
        }
    }

    void drop(int fd)
    {
        auto found = m_connections.find(fd);
        if (found == m_connections.end())
            return;
        found->second.notifier->setEnabled(false);
        found->second.notifier->deleteLater();
        m_connections.erase(found);
        ::close(fd);
    }

    void receive(int fd)
    {
        auto found = m_connections.find(fd);
        if (found == m_connections.end())
            return;
        char buffer[sizeof(RemoteWindowMessage::Request)];
        const std::size_t wanted = sizeof(buffer) - found->second.received.size();
        const ssize_t n = ::recv(fd, buffer, wanted, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) {
            drop(fd);
            return;
        }
        found->second.received.append(buffer, static_cast<std::size_t>(n));
        if (found->second.received.size() < sizeof(RemoteWindowMessage::Request))
            return;
        RemoteWindowMessage::Request request {};
        std::memcpy(&request, found->second.received.data(), sizeof(request));
        // One message per connection: the notifier stops here, so a nested event loop in the
        // handler does not read from this connection again.
        found->second.notifier->setEnabled(false);
        if (request.magic != RemoteWindowMessage::kRequestMagic || !m_handler) {
            drop(fd);
            return;
        }
        const Handler handler = m_handler;
        const std::int64_t result = handler(request.msg, request.wParam, request.lParam);
        const RemoteWindowMessage::Reply reply {RemoteWindowMessage::kReplyMagic, 0, result};
        // The server may have been closed by the handler; the socket is still this one's then
        // only when the connection is still listed.
        if (m_connections.count(fd)) {
            ::send(fd, &reply, sizeof(reply), MSG_NOSIGNAL);
            drop(fd);
        }
    }

    int m_fd = -1;
    std::string m_path;
    Handler m_handler;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, Connection> m_connections;
};

RemoteWindowServer::RemoteWindowServer() : m_impl(std::make_unique<Impl>()) {}

RemoteWindowServer::~RemoteWindowServer() = default;

bool RemoteWindowServer::Listen(std::string_view windowClass, std::uint32_t handle,
                                Handler handler)
{
    return m_impl->listen(windowClass, handle, std::move(handler));
}

void RemoteWindowServer::Close()
{
    m_impl->close();
}

bool RemoteWindowServer::IsListening() const
{
    return m_impl->listening();
}

} // namespace platform
