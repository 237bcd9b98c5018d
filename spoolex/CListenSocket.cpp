#include "spoolex/CListenSocket.h"

#include "platform/SocketError.h"
#include "spoolex/CDataSocket.h"

#include <algorithm>
#include <sys/socket.h>

CListenSocket::CListenSocket(platform::CommandTarget* owner, std::uint32_t notifyId,
                             CSpoolexApp* app)
    : CMSocket(owner, notifyId), m_app(app)
{
}

CListenSocket::~CListenSocket() = default;

bool CListenSocket::Listen(unsigned port, int backlog, bool* listenFailed)
{
    if (listenFailed)
        *listenFailed = false;
    // The server serves other machines: every IPv4 interface, not only the loopback address.
    if (!create(0, SOCK_STREAM, platform::FD_ACCEPT))
        return false;
    const int yes = 1;
    ::setsockopt(handle(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (!bind(port, QString()))
        return false;
    if (StartListening(backlog))
        return true;
    if (listenFailed)
        *listenFailed = true;
    return false;
}

unsigned CListenSocket::LocalPort() const
{
    QString address;
    unsigned port = 0;
    sockName(address, port);
    return port;
}

void CListenSocket::onAccept(int error)
{
    if (error != 0) {
        Notify(SocketEventError, error, false);
        return;
    }
    // Connections nobody took and whose peer has gone are of no use to anyone.
    std::erase_if(m_pending, [](const auto& socket) { return socket->State() == SocketStateIdle; });
    auto connection = std::make_unique<CDataSocket>(Owner(), kConnectionNotifyId, m_app);
    if (!accept(*connection)) {
        const int acceptError = platform::lastSocketError();
        connection.reset();
        Notify(SocketEventError, acceptError, false);
        return;
    }
    connection->select(platform::FD_READ | platform::FD_WRITE | platform::FD_CLOSE);
    connection->SetState(SocketStateConnected);
    const int connectionHandle = connection->handle();
    m_pending.push_back(std::move(connection));
    Notify(SocketEventAccepted, connectionHandle, false);
}

std::unique_ptr<CDataSocket> CListenSocket::TakeConnection(int handle)
{
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [handle](const auto& socket) {
                                        return socket->handle() == handle;
                                    });
    if (found == m_pending.end())
        return nullptr;
    std::unique_ptr<CDataSocket> socket = std::move(*found);
    m_pending.erase(found);
    return socket;
}
