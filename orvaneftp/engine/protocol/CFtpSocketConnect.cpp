// The connections made: the control connection's look-up of its host and its connect (with its
// retries), and the data connection's, to the address of a PASV or EPSV reply or by listening for
// the server (PORT, EPRT) and taking its connection.
#include "orvaneftp/engine/protocol/CFtpSocket.h"

#include "orvaneftp/engine/protocol/CFtpSocketPort.h"
#include "orvaneftp/engine/protocol/FtpSocketInternals.h"
#include "platform/SocketError.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>
#include <utility>
#include <sys/socket.h>

#include <openssl/ssl.h>

using platform::lastSocketError;
using platform::setLastSocketError;

using namespace FtpSocketInternals;

namespace {

// Whether two addresses name the same host (the ports aside).
bool ftpSameHost(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr
               == reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    if (a.ss_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr,
                           sizeof(in6_addr))
               == 0;
    return false;
}

void ftpSetPort(sockaddr_storage& address, std::uint16_t port)
{
    if (address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
}

socklen_t ftpAddressLength(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// A numeric host of either family ("[::1]" as well as "::1") as an address, port 0.
bool ftpNumericAddress(const QString& host, sockaddr_storage& address)
{
    QString text = host;
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    const QByteArray latin = text.toLatin1();
    address = sockaddr_storage{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    if (::inet_pton(AF_INET, latin.constData(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return true;
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET6, latin.constData(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return true;
    }
    address = sockaddr_storage{};
    return false;
}

} // namespace

int CFtpSocket::Open(int retries)
{
    if (!m_owner || !m_owner->HasMainWindow())
        return kFtpInternal;
    m_retriesLeft = retries;
    m_closing = false;
    m_resetError = 0;

    const CFtpSocketOwner::ConnectSettings settings = m_owner->GetConnectSettings();
    QString host;
    std::uint16_t port = 0;
    if (settings.optionFlags & 0x4) {
        if (!m_owner->GetSystemFtpProxy(host, port)) {
            host = settings.host;
            port = settings.port;
        }
    } else if (settings.firewallType != 0) {
        host = settings.firewallHost;
        port = settings.firewallPort;
    } else {
        host = settings.host;
        port = settings.port;
    }
    m_hostName = host;
    m_port = port;

    if (ftpNumericAddress(host, m_targetAddress)) {
        ftpSetPort(m_targetAddress, port);
        return kFtpOk;
    }

    // The look-up answers on the GUI thread; a closed or destroyed connection drops it.
    const std::weak_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    m_lookupRunning = true;
    m_activityTick = ftpTickNow();
    m_lookupId = QHostInfo::lookupHost(
        host, m_context.get(), [this, alive, generation](const QHostInfo& info) {
            const auto still = alive.lock();
            if (!still || !*still || m_generation != generation)
                return;
            // An IPv4 address first, else an IPv6 one.
            int error = 1;
            for (const int family : {AF_INET, AF_INET6}) {
                for (const QHostAddress& address : info.addresses()) {
                    const bool wanted = family == AF_INET
                                            ? address.protocol() == QAbstractSocket::IPv4Protocol
                                            : address.protocol() == QAbstractSocket::IPv6Protocol;
                    if (wanted && address.scopeId().isEmpty()
                        && ftpNumericAddress(address.toString(), m_targetAddress)) {
                        error = 0;
                        break;
                    }
                }
                if (error == 0)
                    break;
            }
            OnHostResolved(error);
        });
    Log(kLogStatus, QStringLiteral("Finding ") + host);
    return kFtpBusy;
}

void CFtpSocket::OnHostResolved(int error)
{
    m_lookupId = -1;
    m_lookupRunning = false;
    ftpSetPort(m_targetAddress, m_port);
    m_activityTick = 0;
    Report(error == 0 ? kFtpOk : kFtpHostNotFound);
}

int CFtpSocket::Connect()
{
    m_activityTick = ftpTickNow();
    m_connecting = true;
    if (!m_socket)
        m_socket = std::make_unique<CFtpSocketPort>(*this, false);
    m_socket->close();
    m_connected = false;
    const int family = m_targetAddress.ss_family == AF_INET6 ? AF_INET6 : AF_INET;
    if (!m_socket->createFamily(family, SOCK_STREAM, 0, platform::FD_CONNECT | platform::FD_CLOSE)) {
        m_connecting = false;
        return kFtpSocketFailed;
    }
    const QString shownHost = IsDataConnection() ? AddressText(m_targetAddress) : m_hostName;
    Log(kLogStatus, QStringLiteral("Connecting to %1 port %2").arg(shownHost).arg(AddressPort(m_targetAddress)));
    if (m_socket->connect(reinterpret_cast<const sockaddr*>(&m_targetAddress),
                          ftpAddressLength(m_targetAddress))) {
        // Connected at once: the connect is reported as if it had come by notification.
        const std::weak_ptr<bool> alive = m_alive;
        const std::uint64_t generation = m_generation;
        QTimer::singleShot(0, m_context.get(), [this, alive, generation] {
            const auto still = alive.lock();
            if (still && *still && m_generation == generation && m_connecting)
                OnConnect(0);
        });
        return kFtpOk;
    }
    if (lastSocketError() == platform::WSAEWOULDBLOCK)
        return kFtpOk;
    m_connecting = false;
    return kFtpConnectFailed;
}

void CFtpSocket::OnConnect(int error)
{
    m_connecting = false;
    m_activityTick = 0;
    if (error != 0) {
        Report(kFtpConnectFailed, 1, error);
        return;
    }
    if (!m_socket || !m_socket->select(kFtpReadWriteClose)) {
        Report(kFtpSelectFailed);
        return;
    }
    m_connected = true;
    socklen_t length = sizeof m_localAddress;
    ::getsockname(m_socket->handle(), reinterpret_cast<sockaddr*>(&m_localAddress), &length);
    const QString shownHost = IsDataConnection() ? AddressText(m_targetAddress) : m_hostName;
    Log(kLogStatus, QStringLiteral("Connected to %1 port %2").arg(shownHost).arg(AddressPort(m_targetAddress)));
    if (!IsDataConnection()) {
        // The server's welcome belongs to the connect: its time-out covers the wait for it.
        m_awaitingWelcome = true;
        m_activityTick = ftpTickNow();
    }
    if (!IsDataConnection() && m_implicitTls) {
        // The handshake's report stands for the connect's.
        StartControlTls(m_owner ? m_owner->SessionTlsContext() : nullptr);
        return;
    }
    Report(kFtpOk);
}

int CFtpSocket::ConnectData(int h1, int h2, int h3, int h4, int p1, int p2)
{
    if (!m_owner || !m_owner->HasMainWindow())
        return kFtpInternal;
    sockaddr_storage peer{};
    if (!m_control || !m_control->PeerAddress(peer))
        return kFtpInternal;
    if (p1 < 0 || p1 > 255 || p2 < 0 || p2 > 255 || (p1 == 0 && p2 == 0))
        return kFtpInternal;
    const QString named = QStringLiteral("%1.%2.%3.%4").arg(h1).arg(h2).arg(h3).arg(h4);
    if (named != AddressText(peer))
        Log(kLogStatus, QStringLiteral("The server named %1 for the data connection; connecting to its "
                              "own address %2")
                   .arg(named, AddressText(peer)));
    return ConnectToControlPeer(std::uint16_t(p1 * 256 + p2));
}

int CFtpSocket::ConnectDataPort(int port)
{
    if (!m_owner || !m_owner->HasMainWindow())
        return kFtpInternal;
    if (port <= 0 || port > 65535)
        return kFtpInternal;
    return ConnectToControlPeer(std::uint16_t(port));
}

int CFtpSocket::ConnectToControlPeer(std::uint16_t port)
{
    sockaddr_storage peer{};
    if (!m_control || !m_control->PeerAddress(peer))
        return kFtpInternal;
    m_targetAddress = peer;
    m_port = port;
    ftpSetPort(m_targetAddress, port);
    m_hostName = AddressText(peer);
    return Connect();
}

int CFtpSocket::Listen(sockaddr_storage& address)
{
    if (!m_owner || !m_owner->HasMainWindow())
        return kFtpInternal;
    if (ListenHandle() != platform::kInvalidSocket || HasSocket())
        Close();
    sockaddr_storage peer{};
    if (!m_control || !m_control->PeerAddress(peer))
        return kFtpInternal;
    m_targetAddress = peer;
    if (!m_listenSocket)
        m_listenSocket = std::make_unique<CFtpSocketPort>(*this, true);
    const int family = address.ss_family == AF_INET6 ? AF_INET6 : AF_INET;
    if (!m_listenSocket->createFamily(family, SOCK_STREAM, 0, 0))
        return kFtpSocketFailed;
    sockaddr_storage local = address;
    local.ss_family = sa_family_t(family);
    ftpSetPort(local, 0);
    if (!m_listenSocket->bind(reinterpret_cast<const sockaddr*>(&local), ftpAddressLength(local))) {
        m_listenSocket->close();
        return kFtpBindFailed;
    }
    socklen_t length = sizeof m_localAddress;
    if (::getsockname(m_listenSocket->handle(), reinterpret_cast<sockaddr*>(&m_localAddress),
                      &length)
        != 0) {
        m_listenSocket->close();
        return kFtpInternal;
    }
    ftpSetPort(address, AddressPort(m_localAddress));
    if (!m_listenSocket->select(platform::FD_ACCEPT | platform::FD_CLOSE)) {
        m_listenSocket->close();
        return kFtpSelectFailed;
    }
    if (!m_listenSocket->listen(5)) {
        m_listenSocket->close();
        return kFtpInternal;
    }
    m_closing = false;
    m_resetError = 0;
    return kFtpOk;
}

void CFtpSocket::OnAccept()
{
    if (!m_listenSocket || m_listenSocket->handle() == platform::kInvalidSocket)
        return;
    CFtpSocketPort stranger(*this, false);
    const bool taken = !HasSocket();
    if (!m_socket)
        m_socket = std::make_unique<CFtpSocketPort>(*this, false);
    CFtpSocketPort& connection = taken ? *m_socket : stranger;
    sockaddr_storage peer{};
    unsigned length = sizeof peer;
    if (!m_listenSocket->accept(connection, reinterpret_cast<sockaddr*>(&peer), &length))
        return;
    // Only the server that the control connection talks to may deliver or take the data.
    if (!taken || !ftpSameHost(peer, m_targetAddress)) {
        connection.close();
        Log(kLogError, QStringLiteral("Refused a data connection from %1 port %2: not the server's "
                              "address")
                   .arg(AddressText(peer))
                   .arg(AddressPort(peer)));
        return;
    }
    // One data connection per listener: nobody else gets in afterwards.
    m_listenSocket->close();
    socklen_t localLength = sizeof m_localAddress;
    ::getsockname(m_socket->handle(), reinterpret_cast<sockaddr*>(&m_localAddress), &localLength);
    m_connected = true;
    // The handshake starts once the transfer's 125/150 reply has come, never earlier: some
    // servers take bytes on a data connection before the transfer command for its end.
    if (SSL_CTX* context = std::exchange(m_pendingDataTls, nullptr))
        if (StartDataTls(context) != 0)
            Report(kFtpTlsFailure);
}
