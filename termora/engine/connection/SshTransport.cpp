#include "termora/engine/connection/SshTransport.h"

#include "platform/SecretWipe.h"
#include "platform/SshPrivateKey.h"
#include "termora/engine/connection/SessionSshClient.h"
#include "termora/engine/telnet/TelnetCodes.h"

#include <QList>

#include <algorithm>

SshTransport::SshTransport() = default;

SshTransport::~SshTransport()
{
    Shutdown();
}

void SshTransport::Shutdown()
{
    if (m_client) {
        // The document no longer hears of this session; the disconnect goes straight out.
        m_client->Detach();
        m_client->close();
        m_client.reset();
    }
    m_retired.clear();
    platform::wipeSecret(m_password);
}

void SshTransport::SetPassword(const QString& password)
{
    platform::wipeSecret(m_password);
    m_password = password;
}

void SshTransport::SetKey(std::shared_ptr<const platform::SshPrivateKey> key)
{
    m_key = std::move(key);
}

void SshTransport::ForgetSecrets()
{
    platform::wipeSecret(m_password);
    m_key.reset();
}

SessionSshClient& SshTransport::Start(std::unique_ptr<SessionSshClient> client)
{
    m_client = std::move(client);
    m_serverNameTraced = false;
    return *m_client;
}

bool SshTransport::Open()
{
    SessionSshClient* client = m_client.get();
    if (!client)
        return false;
    const bool opened = CallInto([client] { return client->open(); });
    return opened && m_client.get() == client;
}

QByteArray SshTransport::Receive(SessionSshClient& client, int capacity)
{
    return CallInto([&] { return client.receiveData(capacity); });
}

void SshTransport::CheckStepTimeout()
{
    CallRunning([](SessionSshClient& client) { client.checkTimeout(); });
}

void SshTransport::SendKeepAlive()
{
    CallRunning([](SessionSshClient& client) { client.sendKeepAlive(); });
}

void SshTransport::Renegotiate()
{
    CallRunning([](SessionSshClient& client) { client.renegotiate(); });
}

void SshTransport::ReportHeldEnd(SessionSshClient& client)
{
    CallInto([&client] { client.ReportHeldEnd(); });
}

bool SshTransport::ShellRunning() const
{
    return m_client && m_client->state() == platform::SshClient::State::Running;
}

void SshTransport::Send(const QByteArray& bytes)
{
    if (m_receiveLoop) {
        m_pendingSend.append(bytes);
        return;
    }
    SessionSshClient* client = m_client.get();
    if (!client || !client->active())
        return;
    CallInto([&] { client->sendData(bytes); });
}

void SshTransport::Release(bool forgetLastError)
{
    if (m_client) {
        // Retired before it closes: the connection is gone or going, and a parting disconnect
        // that failed on the socket would run the session's error handling inside this one (and
        // the session could be closed under it). Inside one of its own calls the client ends once
        // that call returns; what it does then reaches no connection either.
        SessionSshClient* client = m_client.get();
        m_retired.push_back(std::move(m_client));
        client->Retire();
        client->setPrivateKey(nullptr);
        CallInto([client] { client->close(); });
    }
    // A new connection gathers the login again.
    ForgetSecrets();
    m_receiveLoop = false;
    m_pendingSend.clear();
    if (forgetLastError)
        m_lastError = 0;
    DeleteRetired();
}

void SshTransport::StartBannerWait(qsizetype lineStart, std::int64_t deadline)
{
    m_bannerLineStart = lineStart;
    m_bannerWaitStart = lineStart;
    m_bannerDeadline = deadline;
}

QString SshTransport::BannerExcerpt(QByteArrayView buffered) const
{
    constexpr qsizetype kShownCharacters = 60;
    const QByteArrayView sent = buffered.sliced(std::min(m_bannerWaitStart, buffered.size()));
    for (const QByteArrayView line : QByteArray::fromRawData(sent.data(), sent.size()).split('\n')) {
        QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        // Nothing the host sent may format the message: control characters are shown as '?'.
        for (QChar& c : text)
            if (c.category() == QChar::Other_Control)
                c = u'?';
        if (text.size() > kShownCharacters)
            text = text.left(kShownCharacters) + QStringLiteral("...");
        return text;
    }
    return QString();
}

SshTransport::BannerScan SshTransport::ScanBanner(QByteArrayView buffered)
{
    static const QByteArray versionStart("SSH-");
    qsizetype line = std::min(m_bannerLineStart, buffered.size());
    while (line < buffered.size()) {
        const QByteArrayView rest = buffered.sliced(line);
        const QByteArrayView head = rest.first(std::min<qsizetype>(rest.size(), 4));
        if (head.compare(versionStart.left(head.size()), Qt::CaseInsensitive) == 0) {
            if (rest.size() <= 4)
                break; // the beginning of a version line: wait for the rest
            // The SSH layer takes the bytes from the socket's buffer, from the version line on.
            m_bannerLineStart = line;
            return BannerScan::VersionLine;
        }
        const qsizetype lineEnd = rest.indexOf('\n');
        // Those lines are UTF-8 text, in which 0xFF never stands; a Telnet host opens with IAC
        // (0xFF) negotiation, so it is not kept waiting for the time-out.
        if (rest.first(lineEnd < 0 ? rest.size() : lineEnd).contains(char(telnet::IAC)))
            return BannerScan::TelnetHost;
        if (lineEnd < 0)
            break; // the line goes on in a later chunk
        line += lineEnd + 1;
    }
    m_bannerLineStart = line;
    return BannerScan::Wait;
}

void SshTransport::DeleteRetired()
{
    if (m_callDepth == 0)
        m_retired.clear();
}
