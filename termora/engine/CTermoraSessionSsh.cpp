// The session's SSH transport: the login gathered before connecting, the client started once the
// server's version line has come, typed bytes out through it and the host's bytes pulled from it
// into the Telnet parser, and the client's end.
#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBox.h"
#include "platform/SecretWipe.h"
#include "platform/SshPrivateKey.h"
#include "platform/SshTerminalInfo.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionSshClient.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SshEventSink.h"
#include "termora/engine/SshKeyLoader.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QCoreApplication>
#include <QDir>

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

bool CTermoraSession::GatherSshLogon()
{
    const CTermoraSessionProfile& p = *m_profile;
    platform::wipeSecret(m_sshPassword);
    m_sshKey.reset();
    m_sshUserName = p.SSHUserName;

    switch (p.SSHOptions & sshopt::AuthMask) {
    case sshopt::AuthPublicKey: {
        m_sshKey = SshKeyLoader::Load(p.SSHPrivateKeyFile, p.SSHPassphrase, true);
        while (!m_sshKey) {
            CSSHLoginDialog dialog;
            dialog.SetFirstValue(m_sshUserName);
            dialog.SetSecondLabel(LoadResourceString(kPassphraseLabel));
            if (!dialog.DoModal())
                return false;
            m_sshUserName = dialog.FirstValue();
            QString passphrase = dialog.SecondValue();
            m_sshKey = SshKeyLoader::Load(p.SSHPrivateKeyFile, passphrase, false);
            platform::wipeSecret(passphrase);
        }
        return true;
    }
    case sshopt::AuthPassword: {
        CSSHLoginDialog dialog;
        dialog.SetFirstValue(m_sshUserName);
        if (!dialog.DoModal())
            return false;
        m_sshUserName = dialog.FirstValue();
        m_sshPassword = dialog.SecondValue();
        return true;
    }
    default: {
        // Keyboard-interactive: the server asks for the rest; only a missing user name is asked
        // here.
        if (!m_sshUserName.isEmpty())
            return true;
        CSSHLoginDialog dialog;
        dialog.SetSingleField(true);
        if (!dialog.DoModal())
            return false;
        m_sshUserName = dialog.FirstValue();
        return true;
    }
    }
}

void CTermoraSession::StartSsh()
{
    if (m_connectionState != ConnectionState::SshSwitchPosted || m_ssh)
        return;
    auto* sink = dynamic_cast<SshEventSink*>(m_document);
    if (!sink) {
        const QString text = LoadResourceString(sessiontext::SshInitFailed);
        ShowStatusMessage(text);
        // Nothing else could carry this connection: it ends.
        CloseConnection(true);
        MarkForClosing();
        platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONSTOP);
        return;
    }
    const CTermoraSessionProfile& p = *m_profile;
    m_ssh = std::make_unique<SessionSshClient>(*this, *sink, SshControlId());
    m_ssh->setSoftwareName(SoftwareName());
    m_ssh->setUserName(m_sshUserName);
    switch (p.SSHOptions & sshopt::AuthMask) {
    case sshopt::AuthPublicKey:
        m_ssh->setPrivateKey(m_sshKey);
        m_ssh->setAuthenticationMethods(platform::SshClient::AUTH_PUBLIC_KEY);
        break;
    case sshopt::AuthPassword:
        m_ssh->setPassword(m_sshPassword);
        m_ssh->setAuthenticationMethods(platform::SshClient::AUTH_PASSWORD);
        break;
    default:
        m_ssh->setAuthenticationMethods(platform::SshClient::AUTH_KEYBOARD_INTERACTIVE);
        break;
    }
    // The client holds its own copies from here on.
    platform::wipeSecret(m_sshPassword);
    m_sshKey.reset();

    platform::SshTerminalInfo terminal;
    QString type = TerminalType();
    if (type.isEmpty())
        type = p.TelnetTerminalType.section(QLatin1Char(','), 0, 0).trimmed();
    if (!type.isEmpty())
        terminal.type = type;
    terminal.columns = m_columns;
    terminal.rows = m_rows;
    terminal.setMode(platform::SshTerminalInfo::kOnocr, 1);
    if (p.TerminalOptions & termopt::SendCrForCrLf)
        terminal.setMode(platform::SshTerminalInfo::kInlcr, 1);
    terminal.setMode(platform::SshTerminalInfo::kVerase, kEraseCharacter);
    m_ssh->setTerminalInfo(terminal);
    m_ssh->setHost(m_currentHost, unsigned(m_currentPort));
    m_ssh->setKnownHostsFile(QDir(m_store.DataFolder()).filePath(QStringLiteral("known_hosts")));

    // Lines the server sent before its version line are no part of the SSH exchange.
    if (m_sshBannerLineStart > 0) {
        QByteArray preamble(m_sshBannerLineStart, '\0');
        ReadReceived(preamble.data(), int(preamble.size()));
        m_sshBannerLineStart = 0;
    }
    m_sshServerNameTraced = false;
    SetConnectionState(ConnectionState::SshActive);

    SessionSshClient* client = m_ssh.get();
    ++m_sshCallDepth;
    const bool opened = client->open();
    --m_sshCallDepth;
    // A failed start has told the user (the document's error event) and ended the client.
    if (!opened || m_ssh.get() != client)
        return;
    // The server's version line and whatever followed wait in the socket's buffer.
    ReadSshData();
}

void CTermoraSession::ReadSshData()
{
    SessionSshClient* client = m_ssh.get();
    if (!client || !client->active())
        return;
    if (IsTracing() && TraceSshPackets()) {
        const QByteArrayView raw = ReceivedBytes();
        TraceText(';', "%d bytes rcvd (SSH raw data%s)", int(raw.size()),
                  m_sshReceiveLoop ? " InSSHReceive" : "");
        TraceData(reinterpret_cast<const std::uint8_t*>(raw.constData()), int(raw.size()), '<');
    }
    // A read announced while the loop runs is taken by that loop.
    if (m_sshReceiveLoop)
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

    m_sshReceiveLoop = true;
    for (;;) {
        ++m_sshCallDepth;
        const QByteArray chunk = client->receiveData(capacity);
        --m_sshCallDepth;
        if (life.expired())
            return;
        if (chunk.isEmpty())
            break;
        if (buffer.size() + chunk.size() > capacity)
            hand();
        buffer.append(chunk);
        if (m_ssh.get() != client)
            break;
    }
    hand();
    m_sshReceiveLoop = false;

    if (!m_sshServerNameTraced && m_ssh.get() == client
        && !client->serverSoftwareName().isEmpty()) {
        m_sshServerNameTraced = true;
        if (IsTracing())
            TraceText(';', "Session %d SSH Server software name: %s", int(m_sessionNumber),
                      client->serverSoftwareName().toUtf8().constData());
    }
    if (!m_sshPendingSend.isEmpty())
        SendSshData(std::exchange(m_sshPendingSend, QByteArray()));
}

bool CTermoraSession::SshShellRunning() const
{
    return m_ssh && m_ssh->state() == platform::SshClient::State::Running;
}

void CTermoraSession::SendSshData(const QByteArray& bytes)
{
    if (m_sshReceiveLoop) {
        m_sshPendingSend.append(bytes);
        return;
    }
    SessionSshClient* client = m_ssh.get();
    if (!client || !client->active())
        return;
    ++m_sshCallDepth;
    client->sendData(bytes);
    --m_sshCallDepth;
}

void CTermoraSession::ReleaseSsh(bool forgetLastError)
{
    if (m_ssh) {
        // Retired before it closes: the connection is gone or going, and a parting disconnect
        // that failed on the socket would run the session's error handling inside this one (and
        // the session could be closed under it). Inside one of its own calls the client ends once
        // that call returns; what it does then reaches no connection either.
        SessionSshClient* client = m_ssh.get();
        m_retiredSsh.push_back(std::move(m_ssh));
        client->Retire();
        client->setPrivateKey(nullptr);
        ++m_sshCallDepth;
        client->close();
        --m_sshCallDepth;
    }
    // A new connection gathers the login again.
    platform::wipeSecret(m_sshPassword);
    m_sshKey.reset();
    m_sshReceiveLoop = false;
    m_sshPendingSend.clear();
    if (forgetLastError)
        m_lastSshError = 0;
    DeleteRetiredSsh();
}

void CTermoraSession::DeleteRetiredSsh()
{
    if (m_sshCallDepth == 0)
        m_retiredSsh.clear();
}
