#pragma once
// The SSH side of a session's connection: the login gathered before connecting, the running
// client and the clients already ended that may still be inside a call of theirs, the receive
// loop that pulls the host's bytes (typed bytes wait meanwhile) and the last error told to the
// user. Every call into a client goes through here, so that an ended client is deleted only when
// no call into the SSH layer runs.

#include <QByteArray>
#include <QByteArrayView>
#include <QScopeGuard>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SessionSshClient;

namespace platform {
class SshPrivateKey;
}

class SshTransport
{
public:
    SshTransport();
    ~SshTransport();
    SshTransport(const SshTransport&) = delete;
    SshTransport& operator=(const SshTransport&) = delete;

    // The session ends: a running client is detached and closed (its disconnect goes straight
    // out), the ended ones deleted and the login wiped.
    void Shutdown();

    // ---- The login ----
    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& name) { m_userName = name; }
    const QString& Password() const { return m_password; }
    void SetPassword(const QString& password);
    const std::shared_ptr<const platform::SshPrivateKey>& Key() const { return m_key; }
    void SetKey(std::shared_ptr<const platform::SshPrivateKey> key);
    // The password wiped and the key let go (the client holds its own copies once it has them).
    void ForgetSecrets();

    // ---- The client ----
    SessionSshClient* Client() const { return m_client.get(); }
    // The new running client; the previous one must have been released.
    SessionSshClient& Start(std::unique_ptr<SessionSshClient> client);
    // Opens the client; false when it failed or ended meanwhile.
    bool Open();
    // The next decrypted bytes of the client, at most `capacity`; empty when none wait.
    QByteArray Receive(SessionSshClient& client, int capacity);
    // Ends the running client when the step of its connection has taken longer than it may
    // (it tells the session through its events).
    void CheckStepTimeout();
    // Keep-alive and re-key on the running client, when there is one.
    void SendKeepAlive();
    void Renegotiate();
    // Tells the end of the connection the client held while the receive loop ran, if any.
    void ReportHeldEnd(SessionSshClient& client);
    // The client's shell runs and takes typed bytes.
    bool ShellRunning() const;
    // Typed bytes to the client (held while the receive loop runs).
    void Send(const QByteArray& bytes);
    // Ends the client (deleted once no call into it runs), forgets the login and the held bytes;
    // the last error too when asked (a new connection starts).
    void Release(bool forgetLastError);
    // Deletes the ended clients when no call into the SSH layer runs.
    void DeleteRetired();

    // ---- The receive loop ----
    bool InReceiveLoop() const { return m_receiveLoop; }
    void SetReceiveLoop(bool running) { m_receiveLoop = running; }
    // The typed bytes held while the loop ran.
    QByteArray TakePendingSend() { return std::exchange(m_pendingSend, QByteArray()); }

    // The last SSH error code reported to the user, so that the same one is not told twice.
    int LastError() const { return m_lastError; }
    void SetLastError(int code) { m_lastError = code; }
    // Whether the server's software name went to the trace for the running client.
    bool ServerNameTraced() const { return m_serverNameTraced; }
    void SetServerNameTraced(bool traced) { m_serverNameTraced = traced; }
    // ---- How long the steps may take ----
    // How long the session waits for the server's version line (lines may come before it), and
    // each step of the SSH connection after it (key exchange, login, the shell's set-up) may take,
    // when the profile sets no connect time-out.
    static constexpr std::int64_t kDefaultStepSeconds = 30;
    // The seconds for a profile's connect time-out.
    static std::int64_t StepSeconds(std::int32_t connectTimeout)
    {
        return connectTimeout > 0 ? connectTimeout : kDefaultStepSeconds;
    }

    // ---- The wait for the server's version line ----
    // The most the server may send before its version line; more, and the host is no SSH server.
    static constexpr qsizetype kMaxPreamble = 65536;
    // The wait starts with the line that begins at `lineStart` of the socket's buffer and lasts
    // until `deadline` has passed (seconds since 1970).
    void StartBannerWait(qsizetype lineStart, std::int64_t deadline);
    std::int64_t BannerDeadline() const { return m_bannerDeadline; }
    // What the host sent since the wait started instead of a version line, as the user is shown
    // it: its first line with text, shortened; empty when nothing with text came.
    QString BannerExcerpt(QByteArrayView buffered) const;
    enum class BannerScan { Wait, VersionLine, TelnetHost };
    // Reads the socket's buffered bytes from the line the last scan stopped at: the version line
    // has come (it starts at BannerLineStart), a line holds IAC (a Telnet host), or more is
    // awaited.
    BannerScan ScanBanner(QByteArrayView buffered);
    // Where the line being read starts in the socket's buffer while the server's version line is
    // awaited; once the version line has come, where it starts (what is before it are other
    // lines).
    qsizetype BannerLineStart() const { return m_bannerLineStart; }
    void SetBannerLineStart(qsizetype start) { m_bannerLineStart = start; }

private:
    // A call into a client, counted in m_callDepth while it runs: a client ended meanwhile is
    // deleted only once no such call runs (DeleteRetired).
    template <typename Call>
    auto CallInto(Call&& call)
    {
        ++m_callDepth;
        const auto leave = qScopeGuard([this] { --m_callDepth; });
        return call();
    }
    // The same, for the running client's call of that name, when there is a running client.
    template <typename Call>
    void CallRunning(Call&& call)
    {
        if (m_client)
            CallInto([&] { call(*m_client); });
    }

    std::unique_ptr<SessionSshClient> m_client;
    std::vector<std::unique_ptr<SessionSshClient>> m_retired;
    int m_callDepth = 0;
    QString m_userName;
    QString m_password;
    std::shared_ptr<const platform::SshPrivateKey> m_key;
    bool m_receiveLoop = false;
    QByteArray m_pendingSend;
    int m_lastError = 0;
    bool m_serverNameTraced = false;
    qsizetype m_bannerLineStart = 0;
    qsizetype m_bannerWaitStart = 0;
    std::int64_t m_bannerDeadline = 0;
};
