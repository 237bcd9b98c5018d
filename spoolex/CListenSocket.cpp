/*
 * Accepts connections on a listening socket and passes them to the owner in two steps. Listen
 * binds and starts listening; from then on onAccept runs for each connection event, checks the
 * overall limit before accepting and the host's limit after it, and parks the new connection in
 * m_pending. The owner is then notified with the handle and collects the connection through
 * TakeConnection. Both accepting paths, onAccept and RefuseConnection, share one pause length in
 * m_acceptPauseMs: a failed accept lengthens it through PauseAccepting, a successful one sets it
 * back to 0.
 */
#include "spoolex/CListenSocket.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SocketErrorText.h"
#include "platform/SocketError.h"
#include "spoolex/CDataSocket.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/LpdNames.h"
#include "spoolex/SpoolexStrings.h"

#include <QTimer>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace spoolex_strings;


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
    // The server serves other machines: every interface, IPv6 and IPv4 on one socket where the
    // machine has IPv6, else every IPv4 interface.
    if (!BindEveryInterface(port))
        return false;
    // The socket is already bound here, so a failure to listen is told apart from a failed bind
    // and IPv4 is not tried again.
    if (StartListening(backlog))
        return true;
    if (listenFailed)
        *listenFailed = true;
    return false;
}

bool CListenSocket::BindEveryInterface(unsigned port)
{
    // Checked before the cast to 16 bits below, which would turn 65536 into 0 and so let the
    // system choose a port.
    if (port > 0xFFFF) {
        platform::setLastSocketError(platform::WSAEINVAL);
        return false;
    }
    const int yes = 1;
    const int no = 0;
    if (createFamily(AF_INET6, SOCK_STREAM, 0, platform::FD_ACCEPT)) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(static_cast<std::uint16_t>(port));
        ::setsockopt(handle(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // IPv4 clients too, whatever the system's default for IPv6 sockets.
        if (::setsockopt(handle(), IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no) == 0
            && bind(reinterpret_cast<const sockaddr*>(&any), sizeof any))
            return true;
        // The error is kept before close(), which may change it; the IPv6 socket has to go before
        // create() makes the IPv4 one.
        const int error = platform::lastSocketError();
        close();
        // The port taken or not ours is the answer for IPv4 as well.
        if (error == platform::WSAEADDRINUSE || error == platform::WSAEACCES) {
            platform::setLastSocketError(error);
            return false;
        }
    }
    // No IPv6 on this machine: every IPv4 interface.
    if (!create(0, SOCK_STREAM, platform::FD_ACCEPT))
        return false;
    ::setsockopt(handle(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    return bind(port, QString());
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
    if (m_app->OpenConnections() >= m_app->MaxConnections()) {
        RefuseConnection();
        return;
    }
    auto connection = std::make_unique<CDataSocket>(Owner(), kConnectionNotifyId, m_app);
    if (!accept(*connection)) {
        // Read before the reset, since destroying the connection may overwrite the last error.
        const int acceptError = platform::lastSocketError();
        connection.reset();
        PauseAccepting(acceptError);
        return;
    }
    m_acceptPauseMs = 0;
    // One host may hold only its share of the connections.
    QString address;
    unsigned port = 0;
    connection->peerName(address, port);
    address = lpd::PlainAddress(address);
    // The peer's address is known only after the accept, so this limit cannot be checked earlier.
    // With a limit of 4, a host that already has 4 connections is refused its fifth.
    if (m_app->HostConnections(address) >= m_app->MaxConnectionsPerHost()) {
        m_app->Log(nullptr, FormatString(u"(%s:%d) ", address, port)
                                + FormatString(LoadResourceString(IDS_HOST_CONNECTION_LIMIT),
                                               m_app->HostConnections(address), address));
        connection.reset();
        return;
    }
    connection->SetPeer(address, port);
    connection->select(platform::FD_READ | platform::FD_WRITE | platform::FD_CLOSE);
    connection->SetState(SocketStateConnected);
    // Taken before the move, which leaves the local pointer null. The connection is in m_pending
    // before the owner is notified, so TakeConnection can find it from inside the notification.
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
    // Moved out before the erase, which would otherwise destroy the connection with its entry. A
    // second call for the same handle then finds nothing and returns null.
    std::unique_ptr<CDataSocket> socket = std::move(*found);
    m_pending.erase(found);
    return socket;
}

void CListenSocket::RefuseConnection()
{
    // Accepting takes the client off the queue of waiting connections; left there, it would keep
    // the listener reporting a connection to accept.
    platform::AsyncSocket refused;
    if (!accept(refused)) {
        PauseAccepting(platform::lastSocketError());
        return;
    }
    m_acceptPauseMs = 0;
    QString address;
    unsigned port = 0;
    refused.peerName(address, port);
    address = lpd::PlainAddress(address);
    m_app->Log(nullptr, FormatString(u"(%s:%d) ", address, port)
                            + FormatString(LoadResourceString(IDS_CONNECTION_LIMIT),
                                           m_app->OpenConnections()));
    refused.close();
}

void CListenSocket::PauseAccepting(int error)
{
    // Nobody waiting (the client gave up meanwhile) is no failure.
    if (error == platform::WSAEWOULDBLOCK)
        return;
    // Failures in a row give 100, 200, 400, 800, 1600, 3200 and 6400 ms, then stay at 10000,
    // because 12800 is over the cap.
    m_acceptPauseMs = m_acceptPauseMs == 0 ? kFirstAcceptPauseMs
                                           : std::min(m_acceptPauseMs * 2, kLongestAcceptPauseMs);
    m_app->Log(nullptr, FormatString(LoadResourceString(IDS_ACCEPT_PAUSED), m_acceptPauseMs,
                                     SocketErrorText(error)));
    // Only the accept events stop: the socket goes on listening, so clients can still queue in the
    // backlog until the timer asks for the events again.
    select(0);
    // Made and connected once, then reused, so that one timeout calls select a single time however
    // many pauses came before.
    if (!m_resumeTimer) {
        m_resumeTimer.reset(new QTimer);
        m_resumeTimer->setSingleShot(true);
        QObject::connect(m_resumeTimer.get(), &QTimer::timeout,
                         [this] { select(platform::FD_ACCEPT); });
    }
    m_resumeTimer->start(m_acceptPauseMs);
}
