// The session's connection: the host list and its alternates, the socket (SOCKS4, SOCKS4a and
// SOCKS5 in it; the other proxies are in CTermoraSessionProxy.cpp), socket events, automatic
// reconnection, the deferred call, the one-second duties and local commands.
#include "termora/engine/ports/SessionObserver.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/connection/HttpProxyReply.h"
#include "termora/engine/connection/ProxySettings.h"
#include "termora/engine/connection/SshTransport.h"

#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/SocketErrorText.h"
#include "common/TextEncoding.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBoxStyle.h"
#include "platform/MessagePump.h"
#include "platform/SecretWipe.h"
#include "platform/SocketError.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/connection/SessionSshClient.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SessionProfileOptions.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include <openssl/ssl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const char16_t kSocksError[] = u"Error connecting to SOCKS host: %d";

const QByteArray kIacNop("\xFF\xF1", 2);

// One lock for the socket creation of all sessions.
std::mutex& SocketCreationLock()
{
    static std::mutex lock;
    return lock;
}

void SetIntegerOption(int handle, int level, int option, int value)
{
    ::setsockopt(handle, level, option, &value, sizeof value);
}

} // namespace

bool CTermoraSession::AttachAndConnect(platform::CommandTarget* document, SessionView* view)
{
    m_document = document;
    m_view = view;
    SetOwner(document, ID_SOCKET_EVENT);
    ApplySettings();
    m_presentation->CreateFonts(0, 0);
    InstallPersonality(m_currentFamily);
    if (m_view)
        m_view->UpdateLayout();
    return Connect();
}

bool CTermoraSession::IsReconnectCountingDown() const
{
    return m_connectionState == ConnectionState::ReconnectCountdown;
}

std::uint16_t CTermoraSession::ReconnectCount() const
{
    return IsReconnectCountingDown() ? m_reconnectSeconds : 0;
}

QString CTermoraSession::StartupScript() const
{
    return m_startupScript.isEmpty() ? m_profile->ScriptFile : m_startupScript;
}

void CTermoraSession::SetConnectionState(ConnectionState state)
{
    if (state == m_connectionState || m_connectionState == ConnectionState::Closing)
        return;
    const ConnectionState old = std::exchange(m_connectionState, state);
    TraceText(';', "[%s] -> [%s]", ConnectionStateName(old), ConnectionStateName(state));
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        observer->ConnectionChanged(old, state);
}

bool CTermoraSession::SelectNextHost()
{
    QString entry;
    // Empty entries ("a,,b") are passed over.
    while (entry.isEmpty()) {
        if (m_hostList.isEmpty())
            return false;
        const qsizetype comma = m_hostList.indexOf(u',');
        entry = (comma < 0 ? m_hostList : m_hostList.left(comma)).trimmed();
        m_hostList = comma < 0 ? QString() : m_hostList.mid(comma + 1);
    }
    m_currentEntry = entry;

    QString host = entry;
    QString port;
    if (entry.startsWith(u'[') && entry.contains(u']')) {
        // "[address]" or "[address]:port"
        const qsizetype close = entry.indexOf(u']');
        host = entry.mid(1, close - 1);
        const QString rest = entry.mid(close + 1);
        if (rest.startsWith(u':'))
            port = rest.mid(1);
    } else if (entry.count(u':') == 1) {
        const qsizetype colon = entry.lastIndexOf(u':');
        host = entry.left(colon);
        port = entry.mid(colon + 1);
    }
    // More than one ':' without brackets is an IPv6 address alone: its last group is no port.
    m_currentHost = host;
    m_currentPort = 23;
    if (!port.isNull()) {
        bool ok = false;
        const int number = port.trimmed().toInt(&ok, 10);
        // A port that is no number is dialled as 0, which fails with the host named.
        m_currentPort = ok ? number : 0;
    }
    return true;
}

bool CTermoraSession::ConnectNextHost()
{
    if (!SelectNextHost())
        return false;
    m_connectCountdown = 0;
    CloseConnection(true);
    if (!Connect())
        AfterFailedConnect();
    return true;
}

bool CTermoraSession::Connect()
{
    const CTermoraSessionProfile& p = *m_profile;
    if ((p.SSLOptions & sslopt::ProtocolMask) != 0 && !PrepareTls())
        return false;
    if ((p.SSHOptions & sshopt::MethodMask) == sshopt::MethodV1) {
        const QString text = LoadResourceString(sessiontext::ProtocolNotSupported);
        ShowStatusMessage(text);
        TellUser(text, platform::MB_ICONEXCLAMATION);
        return false;
    }
    m_ssh->Release(true);
    // Any other SSH choice connects as usual once the login is known: the host's banner starts
    // SSH (OnConnected).
    if ((p.SSHOptions & sshopt::MethodMask) != 0 && !GatherSshLogon())
        return false;

    m_proxyReply->Clear();
    const bool proxy = m_proxy->InUse();
    const bool ipv6 = (p.HostOptions & hostopt::UseIPv6) != 0;
    for (;;) {
        if (handle() != platform::kInvalidSocket)
            CloseConnection(true);
        const QString& address = proxy ? m_proxy->Host() : m_currentHost;
        const int addressPort = proxy ? m_proxy->Port() : m_currentPort;
        const bool portValid = addressPort >= 0 && addressPort <= 0xFFFF;
        bool created = false;
        int error = 0;
        {
            std::lock_guard<std::mutex> lock(SocketCreationLock());
            created = portValid
                && CreateSocket(ipv6, unsigned(addressPort), address, SOCK_STREAM,
                                platform::FD_ALL_EVENTS);
            error = portValid ? platform::lastSocketError() : int(platform::WSAEINVAL);
        }
        if (!created) {
            const QString text = FormatString(LoadResourceString(sessiontext::CannotCreateSocket),
                                              SocketErrorText(error));
            SetConnectionState(ConnectionState::Idle);
            ShowStatusMessage(text);
            TellUser(text, platform::MB_ICONSTOP);
            return false;
        }
        m_ipVersion = ipv6 ? 6 : 4;

        SetIntegerOption(handle(), IPPROTO_TCP, TCP_NODELAY, p.TcpNoDelay);
        SetIntegerOption(handle(), SOL_SOCKET, SO_KEEPALIVE, p.SoKeepAlive);
        // A size of 0 would shrink the buffers to the system's smallest.
        if (p.SoRcvBuf > 0)
            SetIntegerOption(handle(), SOL_SOCKET, SO_RCVBUF, p.SoRcvBuf);
        if (p.SoSndBuf > 0)
            SetIntegerOption(handle(), SOL_SOCKET, SO_SNDBUF, p.SoSndBuf);

        QString dialHost = m_currentHost;
        int dialPort = m_currentPort;
        const ProxyType type = m_proxy->Type();
        if (proxy && (type == ProxyType::Socks4 || type == ProxyType::Socks4a)) {
            SetSocksProxy(type == ProxyType::Socks4 ? Socks4 : Socks4a, m_proxy->Host(),
                          m_proxy->Port(), m_proxy->Command());
        } else if (proxy && type == ProxyType::Socks5) {
            SetSocksProxy(Socks5, m_proxy->Host(), m_proxy->Port(), m_proxy->User(),
                          m_proxy->Password());
        } else {
            SetSocksProxy(SocksNone, QString(), 0, QString());
            if (proxy) {
                dialHost = m_proxy->Host();
                dialPort = m_proxy->Port();
            }
        }

        ShowStatusMessage(
            FormatString(LoadResourceString(sessiontext::TryingToConnect), dialHost, dialPort));
        // Set first: a connect that completes at once clears it again and moves the state on.
        m_connectCountdown = p.ConnectTimeout;
        SetConnectionState(ConnectionState::Connecting);
        if (CMSocket::Connect(dialHost, dialPort))
            return true;
        SetConnectionState(ConnectionState::Idle);
        error = platform::lastSocketError();
        m_connectCountdown = 0;
        // The alternates are for a first connection only.
        if (!proxy && !m_hasConnected && SelectNextHost())
            continue;

        QString text =
            FormatString(LoadResourceString(sessiontext::HostUnreachable), dialHost, dialPort);
        if (error > 0)
            text += QStringLiteral(": ") + SocketErrorText(error);
        ShowStatusMessage(text);
        TellUser(text, platform::MB_ICONSTOP);
        return false;
    }
}

void CTermoraSession::HandleSocketEvent(int code, int value)
{
    switch (code) {
    case SocketEventSocksConnected:
        SetConnectionState(ConnectionState::ProxyConnected);
        ShowStatusMessage(
            FormatString(LoadResourceString(sessiontext::ConnectedTo), m_proxy->Host(),
                         m_proxy->Port()));
        break;
    case SocketEventConnected:
        if (value == 0)
            OnConnected();
        else
            OnConnectionError(value);
        break;
    case SocketEventData:
        ReadSocketData();
        break;
    case SocketEventClosed:
        OnHostClosed();
        break;
    case SocketEventError:
        OnConnectionError(value);
        break;
    case SocketEventSocksRefused: {
        const QString text = FormatString(kSocksError, value);
        ShowStatusMessage(text);
        // The proxy closes right after its refusal: that close is handled once the box has been
        // answered, not inside it. (A connect time-out may have closed the socket meanwhile, or
        // started the next connection, which keeps its own events.)
        if (handle() != platform::kInvalidSocket)
            select(0);
        TellUser(text, platform::MB_ICONSTOP);
        if (handle() != platform::kInvalidSocket && selectedEvents() == 0)
            select(platform::FD_READ | platform::FD_WRITE | platform::FD_CLOSE);
        break;
    }
    default:
        break;
    }
}

void CTermoraSession::OnConnected()
{
    const CTermoraSessionProfile& p = *m_profile;
    const bool proxy = m_proxy->InUse();
    const bool tunnel =
        proxy && (m_proxy->Type() == ProxyType::Command || m_proxy->Type() == ProxyType::Http);

    QString address;
    unsigned port = 0;
    if (peerName(address, port)) {
        if (address.startsWith(u'[') && address.endsWith(u']'))
            address = address.mid(1, address.size() - 2);
        m_peerAddress = address;
    }
    QString shownHost = m_currentHost;
    int shownPort = m_currentPort;
    if (tunnel) {
        // Connected to the proxy; the peer is the target behind it.
        shownHost = m_proxy->Host();
        shownPort = m_proxy->Port();
        in_addr target{};
        if (platform::AsyncSocket::lookUpIPv4(m_currentHost.toUtf8(), target)) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &target, text, sizeof text);
            m_peerAddress = QString::fromLatin1(text);
        } else {
            m_peerAddress = m_currentHost;
        }
    }
    ShowStatusMessage(
        FormatString(LoadResourceString(sessiontext::ConnectedTo), shownHost, shownPort));
    QString local;
    unsigned localPort = 0;
    if (IsTracing() && sockName(local, localPort))
        TraceText(';', "%s",
                  FormatString(LoadResourceString(sessiontext::ConnectedFrom), local, localPort)
                      .toUtf8()
                      .constData());

    m_hasConnected = true;
    m_connectCountdown = 0;
    if (m_frame)
        m_frame->SessionConnected(this);

    const bool proxyPending = proxy && !ProxyStepDone();
    if (m_tls.context && !(p.SSLOptions & sslopt::StartTls) && !proxyPending) {
        SetConnectionState(ConnectionState::Connected);
        StartTls();
        return;
    }
    if ((p.SSHOptions & sshopt::MethodMask) != 0 && !proxyPending) {
        m_ssh->StartBannerWait(0, CurrentTime() + SshStepSeconds());
        SetConnectionState(ConnectionState::SshBannerWait);
        return;
    }
    // The session's start-up script, on a plain Telnet connection. Its first step comes later; a
    // file that cannot be read is told in a message, whose loop may close the session.
    if (const QString script = StartupScript(); !script.isEmpty()) {
        const std::weak_ptr<const void> life = LifeToken();
        if (m_frame)
            m_frame->StartScript(this, script);
        if (life.expired())
            return;
    }
    if (proxyPending && m_proxy->Type() == ProxyType::Http) {
        SetConnectionState(ConnectionState::HttpProxyReply);
        SendHttpProxyRequest();
        return;
    }
    SetConnectionState(proxyPending && m_proxy->Type() == ProxyType::Command
                           ? ConnectionState::CommandProxyLogin
                           : ConnectionState::Connected);
}

void CTermoraSession::OnHostClosed()
{
    m_ssh->Release(false);
    if (handle() != platform::kInvalidSocket)
        CloseConnection(true);
    const QString host = m_proxy->InUse() && !ProxyStepDone() ? m_proxy->Host() : m_currentHost;
    SetConnectionState(ConnectionState::Idle);
    m_proxyReply->Clear();
    ShowStatusMessage(FormatString(LoadResourceString(sessiontext::DisconnectedByHost),
                                   int(m_sessionNumber), host));
    EndTransferWithConnection();

    if (StartAutomaticReconnect())
        return;
    if (m_store.configuration.preferences & ProgramConfiguration::kWarnWhenHostCloses) {
        const int answer =
            AskUser(m_statusText + LoadResourceString(sessiontext::ReconnectQuestion),
                    platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
        if (answer == platform::IDYES) {
            // At once, whatever delay the profile sets for automatic reconnection.
            m_reconnectDelay = 0;
            StartReconnect();
            return;
        }
    }
    MarkForClosing();
}

void CTermoraSession::OnConnectionError(int error)
{
    // A TLS read the peer ended with an alert names the alert.
    QString reason = SocketErrorText(error);
    if (error == SSL_ERROR_SSL && !TlsReadFailure().isEmpty())
        reason += QStringLiteral("\r\n") + TlsReadFailure();
    ShowStatusMessage(FormatString(LoadResourceString(sessiontext::ErrorOnSession),
                                   int(m_sessionNumber), m_currentEntry, reason));
    // The socket tells nothing more while it closes: a close of the host already on its way would
    // otherwise be handled in the middle of this error (and the session be gone after it).
    if (handle() != platform::kInvalidSocket)
        select(0);
    m_ssh->Release(false);
    CloseConnection(false);
    SetConnectionState(ConnectionState::Idle);
    EndTransferWithConnection();
    if (!m_hasConnected && ConnectNextHost())
        return;
    if (StartAutomaticReconnect())
        return;
    TellUser(m_statusText, platform::MB_ICONSTOP);
    MarkForClosing();
}

void CTermoraSession::EndTransferWithConnection()
{
    IndFileTransfer& transfer = m_collaborators->fileTransfer;
    if (!transfer.Active())
        return;
    const QString status = m_statusText;
    transfer.End();
    ShowStatusMessage(status);
}

void CTermoraSession::ReadSocketData()
{
    m_timers.RestartKeepAlive(CurrentTime());

    switch (m_connectionState) {
    case ConnectionState::SshBannerWait:
        ReadSshBanner();
        return;
    case ConnectionState::SshSwitchPosted:
        return; // the bytes wait for the SSH layer
    case ConnectionState::SshActive:
        ReadSshData();
        return;
    default:
        break;
    }

    // What a SOCKS proxy sends with or after a refusal is no data of the host.
    if (State() == SocketStateSocksWait)
        return;
    if (m_connectionState == ConnectionState::HttpProxyReply) {
        ReadHttpProxyReply();
        return;
    }
    ParseReceivedBytes();
}

void CTermoraSession::ParseReceivedBytes()
{
    QByteArray bytes;
    if (TakeReceiveBuffer(bytes) > 0)
        ProcessReceivedData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            int(bytes.size()));
}

void CTermoraSession::AfterFailedConnect()
{
    // With a deferred call pending the reconnect could not wait: it would fail again at once.
    if (!m_deferredCall && StartAutomaticReconnect())
        return;
    MarkForClosing();
}

bool CTermoraSession::StartAutomaticReconnect()
{
    if (!(m_profile->HostOptions & hostopt::AutoReconnect))
        return false;
    m_reconnectDelay = m_profile->ReconnectDelay;
    StartReconnect();
    return true;
}

void CTermoraSession::StartReconnect()
{
    // A TLS start still waiting belonged to the connection that is gone.
    CancelDeferredCall(&CTermoraSession::StartTlsAfterProxyLogin);
    m_reconnectSeconds = m_reconnectDelay > 0 ? std::uint16_t(m_reconnectDelay) : 0;
    SetConnectionState(ConnectionState::ReconnectCountdown);
    if (m_frame)
        m_frame->PlayAlert(platform::MB_ICONEXCLAMATION);
    if (m_reconnectSeconds != 0) {
        ShowStatusMessage(m_statusText
                          + FormatString(LoadResourceString(sessiontext::SecondsUntilReconnect),
                                         int(m_reconnectSeconds)));
        if (ScheduleCall(1, &CTermoraSession::ReconnectCountdown))
            return;
    }
    Reconnect();
}

void CTermoraSession::ReconnectCountdown()
{
    // A key may have started the reconnect meanwhile.
    if (!IsReconnectCountingDown())
        return;
    if (m_reconnectSeconds > 0)
        --m_reconnectSeconds;
    if (m_reconnectSeconds >= 1) {
        QString text = m_statusText;
        qsizetype digits = text.size();
        while (digits > 0 && text.at(digits - 1).isDigit())
            --digits;
        text.truncate(digits);
        ShowStatusMessage(text + QString::number(m_reconnectSeconds));
        if (ScheduleCall(1, &CTermoraSession::ReconnectCountdown))
            return;
    }
    Reconnect();
}

void CTermoraSession::Reconnect()
{
    // Two passes: from the countdown (or a key during it) the text goes onto the screen and the
    // connect follows a second later; from there (or when that cannot wait) it connects.
    if (IsReconnectCountingDown()) {
        CancelDeferredCall(&CTermoraSession::ReconnectCountdown);
        ShowStatusMessage(FormatString(LoadResourceString(sessiontext::TryingToConnect),
                                       m_currentHost, m_currentPort));
        RevertToNvt();
        ResetNegotiation();
        WriteHostText(m_statusText + QStringLiteral("\r\n"));
        SetConnectionState(ConnectionState::ReconnectDue);
        if (ScheduleCall(1, &CTermoraSession::Reconnect))
            return;
    }
    if (!Connect())
        AfterFailedConnect();
}

void CTermoraSession::WriteHostText(const QString& text)
{
    // The character families take FF FF as one data byte (a lone FF starts a Telnet command).
    QByteArray bytes = WideToMultiByte(text, unsigned(m_ansiCodePage));
    bytes.replace(QByteArray(1, '\xFF'), QByteArray(2, '\xFF'));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    int offset = 0;
    while (offset < bytes.size() && m_personality.HostData) {
        const int taken =
            m_personality.HostData(*this, int(bytes.size()) - offset, data + offset);
        if (taken <= 0)
            break;
        offset += taken;
    }
}

void CTermoraSession::EndConnection(const QString& message)
{
    ShowStatusMessage(message);
    CloseConnection(true);
    MarkForClosing();
    TellUser(message, platform::MB_ICONERROR);
}

bool CTermoraSession::ScheduleCall(std::uint32_t seconds, SessionRoutine routine)
{
    if (m_deferredCall || !routine)
        return false;
    m_deferredCall = routine;
    m_deferredSeconds = seconds > 0 ? seconds : 1;
    return true;
}

void CTermoraSession::CancelDeferredCall(SessionRoutine routine)
{
    if (m_deferredCall == routine)
        m_deferredCall = nullptr;
}

void CTermoraSession::OnTimerTick(unsigned timerId)
{
    if (timerId != kTickTimerId || !m_personalityInstalled)
        return;
    OnTimerTickDuties();
}

void CTermoraSession::OnTimerTickDuties()
{
    if (m_deferredCall && m_deferredSeconds != 0 && --m_deferredSeconds == 0) {
        const SessionRoutine routine = m_deferredCall;
        m_deferredCall = nullptr;
        // A macro going on after a pause handles window messages: the session may be closed.
        const std::weak_ptr<const void> life = LifeToken();
        (this->*routine)();
        if (life.expired())
            return;
    }

    const std::int64_t now = CurrentTime();
    if (m_timers.keepAliveInterval > 0 && now >= m_timers.nextKeepAlive) {
        // Only a connection is kept alive; a key function would also end a reconnect countdown.
        if (SshActive() && m_ssh->Client()) {
            m_ssh->SendKeepAlive();
        } else if (State() == SocketStateConnected && !SshMode()) {
            const QString& keepAlive = m_profile->KeepAliveString;
            const int functionId = keepAlive.isEmpty()
                ? -1
                : CTermoraStatic::GetFunctionIdByName(m_currentFamily, keepAlive);
            if (functionId >= 0) {
                ExecuteKeyFunction(functionId);
            } else {
                const std::optional<QByteArray> bytes = HexToBytes(keepAlive);
                const QByteArray& send = bytes ? *bytes : kIacNop;
                SendRaw(reinterpret_cast<const std::uint8_t*>(send.constData()),
                        int(send.size()));
            }
        }
        m_timers.RestartKeepAlive(now);
    }

    if (m_timers.rekeyMinutes > 0 && now >= m_timers.nextRekey) {
        if (SshActive())
            m_ssh->Renegotiate();
        m_timers.RestartRekey(now);
    }
    m_ssh->DeleteRetired();

    if (m_currentFamily == kFamily3287 || m_currentFamily == kFamily5250Printer)
        m_collaborators->printer.Tick();

    if (m_connectCountdown > 0 && !m_hasConnected && --m_connectCountdown == 0) {
        CloseConnection(true);
        HandleSocketEvent(SocketEventError, platform::WSAEHOSTUNREACH);
    }

    if (m_connectionState == ConnectionState::SshBannerWait && now > m_ssh->BannerDeadline())
        EndSshBannerWait();
    if (SshActive()) {
        // A step that ran out of time ends the connection, with boxes whose loops run messages.
        const std::weak_ptr<const void> life = LifeToken();
        m_ssh->CheckStepTimeout();
        if (life.expired())
            return;
    }

    // The blink tick: a blink pass repaints only the blinking cells in the new phase.
    if (m_shown && m_presentation->Renderer().BlinkingPresent()
        && !(m_profile->DisplayOptions & dispopt::BlinkAsReverse) && m_view
        && !m_view->HasPendingUpdate() && !(m_frame && m_frame->IsMinimized())) {
        m_presentation->Renderer().ToggleBlinkPhase();
        m_presentation->Renderer().SetBlinkPass(true);
        m_view->DestroyCursor();
        // Only the blinking cells: the rest of the screen is neither erased nor drawn.
        const QPoint origin = m_view->ScreenOrigin();
        for (const QRect& rect : m_presentation->Renderer().BlinkRegion())
            m_view->InvalidateRect(rect.translated(-origin));
        return;
    }
}
