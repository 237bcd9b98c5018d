#include "spoolex/CListenSocket.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SocketErrorText.h"
#include "platform/SocketError.h"
#include "spoolex/CDataSocket.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"

#include <QTimer>

#include <algorithm>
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
    if (m_app->OpenConnections() >= m_app->MaxConnections()) {
        RefuseConnection();
        return;
    }
    auto connection = std::make_unique<CDataSocket>(Owner(), kConnectionNotifyId, m_app);
    if (!accept(*connection)) {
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

void CListenSocket::RefuseConnection()
{
    platform::AsyncSocket refused;
    if (!accept(refused)) {
        PauseAccepting(platform::lastSocketError());
        return;
    }
    m_acceptPauseMs = 0;
    QString address;
    unsigned port = 0;
    refused.peerName(address, port);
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
    m_acceptPauseMs = m_acceptPauseMs == 0 ? kFirstAcceptPauseMs
                                           : std::min(m_acceptPauseMs * 2, kLongestAcceptPauseMs);
    m_app->Log(nullptr, FormatString(LoadResourceString(IDS_ACCEPT_PAUSED), m_acceptPauseMs,
                                     SocketErrorText(error)));
    select(0);
    if (!m_resumeTimer) {
        m_resumeTimer.reset(new QTimer);
        m_resumeTimer->setSingleShot(true);
        QObject::connect(m_resumeTimer.get(), &QTimer::timeout,
                         [this] { select(platform::FD_ACCEPT); });
    }
    m_resumeTimer->start(m_acceptPauseMs);
}
