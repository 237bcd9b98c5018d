// The session's proxies beyond the socket's own (SOCKS4, SOCKS4a and SOCKS5): the command proxy's
// login typed on the connection and the TLS handshake after it, and HTTP CONNECT, its request and
// the reply header judged.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/connection/HttpProxyReply.h"
#include "termora/engine/connection/ProxySettings.h"
#include "termora/engine/connection/SshTransport.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextEncoding.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/telnet/TelnetText.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QRegularExpression>

namespace {

const char16_t kProxyRefused[] = u"Proxy refused the connection: %s";
const char16_t kProxyReplyTooLong[] =
    u"Proxy refused the connection: its reply header is longer than %d bytes";
const char16_t kTlsNotScheduled[] = u"it could not be started after the proxy login";

// The seconds between the command proxy's login and the TLS handshake with the host behind it.
constexpr std::uint32_t kTlsAfterProxyLoginSeconds = 5;

// An IPv6 literal goes in brackets in "host:port".
QString HostAndPort(const QString& host, int port)
{
    const QString name = host.contains(u':') ? u'[' + host + u']' : host;
    return name + u':' + QString::number(port);
}

} // namespace

bool CTermoraSession::CommandProxyLoginPending() const
{
    return m_connectionState == ConnectionState::CommandProxyLogin;
}

bool CTermoraSession::ProxyStepDone() const
{
    if (!m_proxy->InUse())
        return false;
    switch (m_connectionState) {
    case ConnectionState::ProxyConnected:
    case ConnectionState::TlsStartPending:
    case ConnectionState::SshBannerWait:
    case ConnectionState::SshSwitchPosted:
    case ConnectionState::SshActive:
    case ConnectionState::Connected:
        return true;
    default:
        return false;
    }
}

void CTermoraSession::RunProxyLogin()
{
    if (!m_proxy->InUse() || m_proxy->Type() != ProxyType::Command) {
        // The proxy settings changed under a login that waited: there is no login to type.
        if (CommandProxyLoginPending())
            SetConnectionState(ConnectionState::Connected);
        return;
    }
    if (!m_proxy->Command().isEmpty()) {
        const QString text = ProxySettings::Expand(m_proxy->Command(), m_currentHost, m_currentPort);
        // The text can hold the jump host's password: the trace shows that something was sent,
        // not what.
        m_hideSentData = true;
        m_hiddenDataSent = false;
        for (const QChar character : text)
            TypeCharacter(character.unicode());
        m_hideSentData = false;
        if (m_hiddenDataSent)
            TraceHidden('>');
    }
    const bool tlsFollows =
        m_tls.context && !(m_profile->SSLOptions & sslopt::StartTls);
    if (!tlsFollows && (m_profile->SSHOptions & sshopt::MethodMask) != 0) {
        // The jump host now connects to the SSH server: its version line, after whatever the
        // jump host still writes, starts SSH.
        m_ssh->StartBannerWait(ReceivedBytes().size(), CurrentTime() + SshStepSeconds());
        SetConnectionState(ConnectionState::SshBannerWait);
        ShowStatusMessage(FormatString(LoadResourceString(sessiontext::ConnectedTo),
                                       m_currentHost, m_currentPort));
        return;
    }
    SetConnectionState(tlsFollows ? ConnectionState::TlsStartPending
                                  : ConnectionState::Connected);
    ShowStatusMessage(
        FormatString(LoadResourceString(sessiontext::ConnectedTo), m_currentHost, m_currentPort));
    if (!tlsFollows
        || ScheduleCall(kTlsAfterProxyLoginSeconds, &CTermoraSession::StartTlsAfterProxyLogin))
        return;
    // The host behind the proxy expects TLS: the session does not go on in the clear.
    const QString message =
        FormatString(LoadResourceString(sessiontext::HandshakeFailure), m_tls.protocol,
                     QStringView(kTlsNotScheduled));
    EndConnection(message);
}

void CTermoraSession::StartTlsAfterProxyLogin()
{
    // Nothing happens when the connection it was meant for is gone by then.
    if (m_connectionState != ConnectionState::TlsStartPending)
        return;
    SetConnectionState(ConnectionState::Connected);
    StartTls();
}

void CTermoraSession::SendHttpProxyRequest()
{
    if (!m_proxy->Command().isEmpty()) {
        SendText(ProxySettings::Expand(m_proxy->Command(), m_currentHost, m_currentPort));
        return;
    }
    const QString target = HostAndPort(m_currentHost, m_currentPort);
    const QString head = QStringLiteral("CONNECT ") + target + QStringLiteral(" HTTP/1.1\r\nHost: ")
        + target + QStringLiteral("\r\n");
    if (m_proxy->User().isEmpty() && m_proxy->Password().isEmpty()) {
        SendText(head + QStringLiteral("\r\n"));
        return;
    }
    // The trace shows the request line and the host; the credentials go in a hidden record.
    const unsigned codePage = unsigned(m_ansiCodePage);
    const QByteArray visible = WideToMultiByte(head, codePage);
    const QByteArray secret = WideToMultiByte(
        QStringLiteral("Proxy-Authorization: Basic ")
            + Base64EncodeString(m_proxy->User() + u':' + m_proxy->Password(), false)
            + QStringLiteral("\r\n\r\n"),
        codePage);
    if (State() != SocketStateConnected)
        return;
    TraceData(reinterpret_cast<const std::uint8_t*>(visible.constData()), int(visible.size()),
              '>');
    TraceHidden('>');
    const QByteArray request = visible + secret;
    m_bytesSent += std::uint64_t(request.size());
    TransmitBytes(request.constData(), int(request.size()));
}

void CTermoraSession::ReadHttpProxyReply()
{
    QByteArray bytes;
    TakeReceiveBuffer(bytes);
    QByteArray statusLine;
    QByteArray rest;
    switch (m_proxyReply->Add(bytes, statusLine, rest)) {
    case HttpProxyReply::Result::TooLong:
        RefuseProxyConnection(FormatString(kProxyReplyTooLong, HttpProxyReply::kMaxBytes));
        return;
    case HttpProxyReply::Result::Incomplete:
        return;
    case HttpProxyReply::Result::Complete:
        break;
    }
    const bool tlsFollows = m_tls.context && !(m_profile->SSLOptions & sslopt::StartTls);

    static const QRegularExpression status(QStringLiteral("^HTTP/1\\.\\d +(\\d{3})( |$)"));
    // The proxy's text goes to the status line and so to the trace: its control characters are
    // escaped, so that it cannot break the trace's lines.
    const QString line = telnet::HostTextForTrace(QString::fromLatin1(statusLine).left(256));
    const QRegularExpressionMatch match = status.match(line);
    const int code = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (code < 200 || code > 299) {
        RefuseProxyConnection(FormatString(kProxyRefused, line));
        return;
    }

    SetConnectionState(ConnectionState::Connected);
    ShowStatusMessage(
        FormatString(LoadResourceString(sessiontext::ConnectedTo), m_currentHost, m_currentPort));
    // A TLS host says nothing before the handshake: bytes behind the header are none of its, and
    // nothing may be shown or answered in the clear on a connection that is to be secured.
    if (!rest.isEmpty() && !tlsFollows)
        ProcessReceivedData(reinterpret_cast<const std::uint8_t*>(rest.constData()),
                            int(rest.size()));
    if (tlsFollows)
        StartTls();
}

void CTermoraSession::RefuseProxyConnection(const QString& text)
{
    ShowStatusMessage(text);
    CloseConnection(true);
    SetConnectionState(ConnectionState::Idle);
    m_proxyReply->Clear();
    TellUser(text, platform::MB_ICONSTOP);
    if (!StartAutomaticReconnect())
        MarkForClosing();
}
