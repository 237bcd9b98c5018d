// The session's side of SSH: the login gathered before connecting, the wait for the server's
// version line, the client started once it has come and the host's bytes pulled from it into the
// Telnet parser (the client's life and the login are connection/SshTransport's).
#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBoxStyle.h"
#include "platform/SecretWipe.h"
#include "platform/SshPrivateKey.h"
#include "platform/SshTerminalInfo.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/connection/SessionSshClient.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/connection/SshEventSink.h"
#include "termora/engine/connection/SshKeyLoader.h"
#include "termora/engine/connection/SshTerminalName.h"
#include "termora/engine/connection/SshTransport.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QCoreApplication>

#include <chrono>

namespace {

constexpr std::uint16_t kPassphraseLabel = 20425; // "Private key file passphrase:"
constexpr int kDefaultReceiveBuffer = 8192;
constexpr std::uint32_t kEraseCharacter = 127;

// The name this side gives in its version line: program and version, without blanks.
QString SoftwareName()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Termora");
    QString name = QStringLiteral("%1_%2").arg(program, QCoreApplication::applicationVersion());
    name.remove(QLatin1Char(' '));
    return name;
}

bool TraceSshPackets()
{
    platform::AppBase* app = platform::AppBase::instance();
    return app
        && app->GetProfileIntEx(QStringLiteral("Configuration"), QStringLiteral("TraceSSHPackets"),
                                0)
        != 0;
}

} // namespace

int CTermoraSession::SshControlId() const
{
    return SshEventSink::kControlIdBase + int(m_sessionNumber);
}

int CTermoraSession::LastSshError() const
{
    return m_ssh->LastError();
}

void CTermoraSession::SetLastSshError(int code)
{
    m_ssh->SetLastError(code);
}

bool CTermoraSession::InSshReceiveLoop() const
{
    return m_ssh->InReceiveLoop();
}

bool CTermoraSession::GatherSshLogon()
{
    const CTermoraSessionProfile& p = *m_profile;
    m_ssh->ForgetSecrets();
    m_ssh->SetUserName(p.SSHUserName);

    // The login dialog (none without a frame: as cancelled).
    QString userName = m_ssh->UserName();
    QString secret;
    const auto ask = [&](const QString& secondLabel, bool userNameOnly) {
        return m_frame && m_frame->AskSshLogon(userName, secret, secondLabel, userNameOnly);
    };
    switch (p.SSHOptions & sshopt::AuthMask) {
    case sshopt::AuthPublicKey: {
        QString failure;
        m_ssh->SetKey(SshKeyLoader::Load(p.SSHPrivateKeyFile, p.SSHPassphrase, failure));
        while (!m_ssh->Key()) {
            if (!ask(LoadResourceString(kPassphraseLabel), false))
                return false;
            m_ssh->SetUserName(userName);
            m_ssh->SetKey(SshKeyLoader::Load(p.SSHPrivateKeyFile, secret, failure));
            platform::wipeSecret(secret);
            if (!m_ssh->Key())
                TellUser(failure, platform::MB_ICONEXCLAMATION);
        }
        return true;
    }
    case sshopt::AuthPassword: {
        if (!ask(QString(), false))
            return false;
        m_ssh->SetUserName(userName);
        m_ssh->SetPassword(secret);
        platform::wipeSecret(secret);
        return true;
    }
    default: {
        // Keyboard-interactive: the server asks for the rest; only a missing user name is asked
        // here.
        if (!m_ssh->UserName().isEmpty())
            return true;
        if (!ask(QString(), true))
            return false;
        m_ssh->SetUserName(userName);
        return true;
    }
    }
}

void CTermoraSession::StartSsh()
{
    if (m_connectionState != ConnectionState::SshSwitchPosted || m_ssh->Client())
        return;
    auto* sink = dynamic_cast<SshEventSink*>(m_document);
    if (!sink) {
        const QString text = LoadResourceString(sessiontext::SshInitFailed);
        ShowStatusMessage(text);
        // Nothing else could carry this connection: it ends.
        CloseConnection(true);
        MarkForClosing();
        TellUser(text, platform::MB_ICONSTOP);
        return;
    }
    const CTermoraSessionProfile& p = *m_profile;
    SessionSshClient& client =
        m_ssh->Start(std::make_unique<SessionSshClient>(*this, *sink, SshControlId()));
    client.setSoftwareName(SoftwareName());
    client.setUserName(m_ssh->UserName());
    switch (p.SSHOptions & sshopt::AuthMask) {
    case sshopt::AuthPublicKey:
        client.setPrivateKey(m_ssh->Key());
        client.setAuthenticationMethods(platform::SshClient::AUTH_PUBLIC_KEY);
        break;
    case sshopt::AuthPassword:
        client.setPassword(m_ssh->Password());
        client.setAuthenticationMethods(platform::SshClient::AUTH_PASSWORD);
        break;
    default:
        client.setAuthenticationMethods(platform::SshClient::AUTH_KEYBOARD_INTERACTIVE);
        break;
    }
    // The client holds its own copies from here on.
    m_ssh->ForgetSecrets();

    platform::SshTerminalInfo terminal;
    if (const QString type = SshTerminalName(m_requestedFamily, p.TelnetTerminalType);
        !type.isEmpty())
        terminal.type = type;
    terminal.columns = m_columns;
    terminal.rows = m_rows;
    terminal.setMode(platform::SshTerminalInfo::kOnocr, 1);
    if (p.TerminalOptions & termopt::SendCrForCrLf)
        terminal.setMode(platform::SshTerminalInfo::kInlcr, 1);
    terminal.setMode(platform::SshTerminalInfo::kVerase, kEraseCharacter);
    client.setTerminalInfo(terminal);
    client.setHost(m_currentHost, unsigned(m_currentPort));
    // Without a data folder no host key is kept: each is asked about.
    client.setKnownHostsFile(m_store.DataFile(QStringLiteral("known_hosts")));
    client.setStepTimeout(std::chrono::seconds(SshStepSeconds()));

    // Lines the server sent before its version line are no part of the SSH exchange.
    if (m_ssh->BannerLineStart() > 0) {
        QByteArray preamble(m_ssh->BannerLineStart(), '\0');
        ReadReceived(preamble.data(), int(preamble.size()));
        m_ssh->SetBannerLineStart(0);
    }
    SetConnectionState(ConnectionState::SshActive);

    // A failed start has told the user (the document's error event) and ended the client.
    if (!m_ssh->Open())
        return;
    // The session's start-up script runs once SSH carries the session.
    if (const QString script = StartupScript(); !script.isEmpty()) {
        const std::weak_ptr<const void> life = LifeToken();
        if (m_frame)
            m_frame->StartScript(this, script);
        if (life.expired())
            return;
    }
    // The server's version line and whatever followed wait in the socket's buffer.
    ReadSshData();
}

void CTermoraSession::ReadSshData()
{
    SessionSshClient* client = m_ssh->Client();
    if (!client || !client->active())
        return;
    if (IsTracing() && TraceSshPackets()) {
        const QByteArrayView raw = ReceivedBytes();
        TraceText(';', "%d bytes rcvd (SSH raw data%s)", int(raw.size()),
                  m_ssh->InReceiveLoop() ? " InSSHReceive" : "");
        TraceData(reinterpret_cast<const std::uint8_t*>(raw.constData()), int(raw.size()), '<');
    }
    // A read announced while the loop runs is taken by that loop.
    if (m_ssh->InReceiveLoop())
        return;

    const std::weak_ptr<const void> life = LifeToken();
    const int capacity = m_profile->SoRcvBuf > 0 ? m_profile->SoRcvBuf : kDefaultReceiveBuffer;
    QByteArray buffer;
    buffer.reserve(capacity);
    const auto hand = [&] {
        if (!buffer.isEmpty())
            ProcessReceivedData(reinterpret_cast<const std::uint8_t*>(buffer.constData()),
                                int(buffer.size()));
        buffer.clear();
    };

    m_ssh->SetReceiveLoop(true);
    for (;;) {
        const QByteArray chunk = m_ssh->Receive(*client, capacity);
        if (life.expired())
            return;
        if (chunk.isEmpty())
            break;
        if (buffer.size() + chunk.size() > capacity)
            hand();
        buffer.append(chunk);
        if (m_ssh->Client() != client)
            break;
    }
    hand();
    m_ssh->SetReceiveLoop(false);

    if (!m_ssh->ServerNameTraced() && m_ssh->Client() == client
        && !client->serverSoftwareName().isEmpty()) {
        m_ssh->SetServerNameTraced(true);
        if (IsTracing())
            TraceText(';', "Session %d SSH Server software name: %s", int(m_sessionNumber),
                      client->serverSoftwareName().toUtf8().constData());
    }
    const QByteArray pending = m_ssh->TakePendingSend();
    if (!pending.isEmpty())
        m_ssh->Send(pending);
    // The host's close (or an error) that came behind the bytes just handed on.
    if (m_ssh->Client() == client)
        m_ssh->ReportHeldEnd(*client);
}

bool CTermoraSession::WaitingForSshBanner() const
{
    return m_connectionState == ConnectionState::SshBannerWait;
}

bool CTermoraSession::SshMode() const
{
    return m_connectionState == ConnectionState::SshBannerWait
        || m_connectionState == ConnectionState::SshSwitchPosted
        || m_connectionState == ConnectionState::SshActive;
}

std::int64_t CTermoraSession::SshStepSeconds() const
{
    return SshTransport::StepSeconds(m_profile->ConnectTimeout);
}

// RFC 4253 section 4.2: the server may send other lines (ended by CR LF) before its version
// line, which starts with "SSH-"; no other line starts so. Lines can be split across chunks: the
// scan goes on where it stopped, at the start of the line not yet complete. A host that is not an
// SSH server ends the session at its first Telnet command, or else at the time-out.
void CTermoraSession::ReadSshBanner()
{
    const QByteArrayView buffered = ReceivedBytes();
    switch (m_ssh->ScanBanner(buffered)) {
    case SshTransport::BannerScan::VersionLine:
        SetConnectionState(ConnectionState::SshSwitchPosted);
        if (m_frame)
            m_frame->PostSwitchToSsh(this);
        return;
    case SshTransport::BannerScan::TelnetHost:
        RefuseSshHost(FormatString(LoadResourceString(sessiontext::SshTelnetInstead),
                                   m_currentHost, m_currentPort));
        return;
    case SshTransport::BannerScan::Wait:
        break;
    }
    if (buffered.size() > SshTransport::kMaxPreamble)
        EndSshBannerWait();
}

void CTermoraSession::EndSshBannerWait()
{
    if (m_connectionState != ConnectionState::SshBannerWait)
        return;
    const QString sent = m_ssh->BannerExcerpt(ReceivedBytes());
    if (sent.isEmpty())
        RefuseSshHost(FormatString(LoadResourceString(sessiontext::SshNoVersionLine),
                                   m_currentHost, m_currentPort, int(SshStepSeconds())));
    else
        RefuseSshHost(FormatString(LoadResourceString(sessiontext::SshOtherAnswer), m_currentHost,
                                   m_currentPort, sent));
}

// A session whose profile asks for SSH never goes on as a Telnet session: a wrong port or a man in
// the middle would have what the user types sent in the clear. What was typed while the version
// line was awaited was not sent.
void CTermoraSession::RefuseSshHost(const QString& message)
{
    if (m_connectionState != ConnectionState::SshBannerWait)
        return;
    m_ssh->ForgetSecrets();
    EndConnection(message);
}
