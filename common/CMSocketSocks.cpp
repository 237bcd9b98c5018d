// CMSocket's SOCKS step: the SOCKS4 and SOCKS4a request, the SOCKS5 greeting, authentication
// and CONNECT request, and the proxy's answers read from the receive buffer.
#include "common/CMSocket.h"

#include "common/CodePageConverter.h"
#include "platform/SocketError.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>

using platform::setLastSocketError;

// SOCKS4: VN 4, CD 1 (CONNECT), DSTPORT and DSTIP in network order, USERID, NUL. SOCKS4a puts
// 0.0.0.1 in DSTIP and the host name, NUL after the user id, so that the proxy resolves the name.
void CMSocket::SendSocksRequest()
{
    QByteArray request;
    request.append(char(4));
    request.append(char(1));
    request.append(char((m_port >> 8) & 0xFF));
    request.append(char(m_port & 0xFF));

    const QByteArray host = CodePageConverter::toBytes(m_host, 0);
    in_addr address{};
    const bool resolved = platform::AsyncSocket::lookUpIPv4(host, address);
    if (!resolved) {
        if (m_socksKind != Socks4a) {
            // Nothing to ask the proxy for: the owner's own connect time-out ends the wait.
            setLastSocketError(platform::WSAEINVAL);
            return;
        }
        address.s_addr = htonl(1);
    }
    request.append(reinterpret_cast<const char*>(&address.s_addr), 4);
    request.append(CodePageConverter::toBytes(m_socksUserId, 0));
    request.append('\0');
    if (!resolved) {
        request.append(host);
        request.append('\0');
    }
    SendData(request.constData(), static_cast<int>(request.size()));
}

// SOCKS5 (RFC 1928): the greeting offers "no authentication" and, with credentials, "user name
// and password" (RFC 1929). What cannot be put into the requests is found out before anything is
// sent.
bool CMSocket::SendSocks5Greeting()
{
    const bool credentials = HasSocks5Credentials();
    const bool fits = !Socks5Address().isEmpty() && m_port >= 0 && m_port <= 0xFFFF
        && (!credentials
            || (m_socksUserId.toUtf8().size() <= 255 && m_socksPassword.toUtf8().size() <= 255));
    if (!fits) {
        m_socksStage = SocksStage::Finished;
        setLastSocketError(platform::WSAEINVAL);
        Notify(SocketEventError, platform::WSAEINVAL, false);
        return false;
    }
    static const char withCredentials[] = {5, 2, 0, 2};
    static const char without[] = {5, 1, 0};
    if (credentials)
        SendData(withCredentials, sizeof withCredentials);
    else
        SendData(without, sizeof without);
    return true;
}

// VER 1, ULEN, UNAME, PLEN, PASSWD.
void CMSocket::SendSocks5Authentication()
{
    const QByteArray user = m_socksUserId.toUtf8();
    const QByteArray password = m_socksPassword.toUtf8();
    QByteArray request;
    request.append(char(1));
    request.append(char(user.size()));
    request.append(user);
    request.append(char(password.size()));
    request.append(password);
    SendData(request.constData(), static_cast<int>(request.size()));
}

// VER 5, CMD 1 (CONNECT), RSV 0, the address, the port in network order.
void CMSocket::SendSocks5Connect()
{
    QByteArray request;
    request.append(char(5));
    request.append(char(1));
    request.append(char(0));
    request.append(Socks5Address());
    request.append(char((m_port >> 8) & 0xFF));
    request.append(char(m_port & 0xFF));
    SendData(request.constData(), static_cast<int>(request.size()));
}

// ATYP 1 and four bytes for an IPv4 address, ATYP 4 and sixteen bytes for an IPv6 address (with
// or without brackets), else ATYP 3, the length and the name in its ASCII form.
QByteArray CMSocket::Socks5Address() const
{
    QString host = m_host;
    if (host.size() > 2 && host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    const QByteArray text = host.toUtf8();
    QByteArray address;
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1) {
        address.append(char(1));
        address.append(reinterpret_cast<const char*>(&v4), 4);
        return address;
    }
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        address.append(char(4));
        address.append(reinterpret_cast<const char*>(&v6), 16);
        return address;
    }
    QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        name = text;
    if (name.isEmpty() || name.size() > 255)
        return {};
    address.append(char(3));
    address.append(char(name.size()));
    address.append(name);
    return address;
}

bool CMSocket::ReadSocks5Reply(int error)
{
    auto refuse = [this](int value) {
        m_socksStage = SocksStage::Finished;
        m_received = QByteArray();
        return NotifyAndCheck(SocketEventSocksRefused, value, false);
    };
    const auto alive = m_alive;
    for (;;) {
        const auto* reply = reinterpret_cast<const unsigned char*>(m_received.constData());
        const qsizetype size = m_received.size();
        switch (m_socksStage) {
        case SocksStage::Method: {
            if (size < 2)
                return true;
            if (reply[0] != 5)
                return refuse(Socks5BadReply);
            const int method = reply[1];
            if (method != 0 && !(method == 2 && HasSocks5Credentials()))
                return refuse(Socks5NoAcceptableMethod);
            m_socksStage = method == 2 ? SocksStage::Authentication : SocksStage::Reply;
            break;
        }
        case SocksStage::Authentication: {
            if (size < 2)
                return true;
            const int status = reply[1];
            if (status != 0)
                return refuse(Socks5AuthenticationFailed + status);
            m_socksStage = SocksStage::Reply;
            break;
        }
        case SocksStage::Reply: {
            // VER, REP, RSV, ATYP, the bound address, the bound port.
            if (size < 2)
                return true;
            if (reply[0] != 5)
                return refuse(Socks5BadReply);
            if (reply[1] != 0)
                return refuse(reply[1]);
            if (size < 5)
                return true;
            qsizetype length = 0;
            switch (reply[3]) {
            case 1:
                length = 4 + 4 + 2;
                break;
            case 4:
                length = 4 + 16 + 2;
                break;
            case 3:
                length = 4 + 1 + reply[4] + 2;
                break;
            default:
                return refuse(Socks5BadReply);
            }
            if (size < length)
                return true;
            m_socksStage = SocksStage::Finished;
            return GrantSocksConnection(length, error);
        }
        case SocksStage::Finished:
            // Refused or failed: what else comes is of no use to anyone, and is not kept.
            m_received = QByteArray();
            return true;
        }
        // The two-byte answer is taken, and the request of the stage now entered goes out. One
        // that cannot be sent is notified as an error, and the owner may delete the socket there.
        m_received.remove(0, 2);
        if (m_socksStage == SocksStage::Authentication)
            SendSocks5Authentication();
        else
            SendSocks5Connect();
        if (!*alive)
            return false;
    }
}

// The proxy's reply: VN 0, CD (90 granted, 91-93 refused), DSTPORT, DSTIP.
bool CMSocket::ReadSocks4Reply(int error)
{
    if (m_socksStage == SocksStage::Finished) {
        // Refused: what else comes is of no use to anyone, and is not kept.
        m_received = QByteArray();
        return true;
    }
    if (m_received.size() < 8)
        return true;
    const int status = static_cast<unsigned char>(m_received[1]);
    m_socksStage = SocksStage::Finished;
    if (status != 90) {
        // Dropped now, or the close that follows would hand the reply to the owner as data.
        m_received = QByteArray();
        return NotifyAndCheck(SocketEventSocksRefused, status, false);
    }
    return GrantSocksConnection(8, error);
}

bool CMSocket::GrantSocksConnection(qsizetype replyLength, int error)
{
    m_received.remove(0, replyLength);
    m_state = SocketStateConnected;
    if (!NotifyAndCheck(SocketEventConnected, error, true))
        return false;
    if (!m_received.isEmpty())
        return NotifyAndCheck(SocketEventData, error, true);
    return true;
}
