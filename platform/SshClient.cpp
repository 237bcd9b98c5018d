// The SSH client's public operations, its run loop between the owner and the library, and its end.
// The steps of the connection are in SshClientSteps.cpp.
#include "platform/SshClient.h"

#include "platform/KeptFile.h"
#include "platform/SecretWipe.h"
#include "platform/SshPrivateKey.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <libssh/libssh.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcSshClient, "platform.ssh", QtWarningMsg)

constexpr int kOwnerReadChunk = 16384;

// The library's own defaults (libssh 0.10), then SHA-1 "ssh-rsa" last, for servers that know no
// other RSA scheme: for the server's host key and for the user's key alike.
constexpr char kKeyAlgorithms[] =
    "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,"
    "sk-ssh-ed25519@openssh.com,sk-ecdsa-sha2-nistp256@openssh.com,rsa-sha2-512,rsa-sha2-256,"
    "ssh-rsa";

// Read in no known-hosts file when the owner names none.
constexpr char kNoFile[] = "/dev/null";

// The known-hosts file as the library is to find it. libssh 0.10 expands the path it is given
// once, when it connects: a leading "~" becomes a home folder, "%d", "%u", "%h" and the like the
// library's values, "%%" one "%", and any other "%" refuses the connection. The path goes
// absolute (no leading "~") with every "%" doubled, so the file opened is the one named.
QByteArray libraryPath(const QString& file)
{
    QByteArray path = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    return path.replace('%', "%%");
}

const char* stateName(SshClient::State state)
{
    switch (state) {
    case SshClient::State::Idle:
        return "Idle";
    case SshClient::State::Connecting:
        return "Connecting";
    case SshClient::State::Authenticating:
        return "Authenticating";
    case SshClient::State::OpeningShell:
        return "OpeningShell";
    case SshClient::State::Running:
        return "Running";
    case SshClient::State::Closed:
        return "Closed";
    }
    return "?";
}

bool libraryReady()
{
    static const bool ready = ssh_init() == SSH_OK;
    return ready;
}

} // namespace

SshClient::SshClient() = default;

SshClient::~SshClient()
{
    releaseSession();
    wipeLoginSecrets();
}

void SshClient::setState(State state)
{
    if (state == m_state)
        return;
    qCDebug(lcSshClient, "[%s] -> [%s]", stateName(m_state), stateName(state));
    m_state = state;
    // Each step has its own time.
    m_stepDeadline = std::chrono::steady_clock::now() + m_stepTimeout;
}

void SshClient::setPassword(const QString& password)
{
    wipeSecret(m_password);
    m_password = ownedCopy(password);
}

void SshClient::setHost(const QString& host, unsigned port)
{
    m_host = host;
    m_port = port;
}

bool SshClient::active() const
{
    return m_state != State::Idle && m_state != State::Closed;
}

bool SshClient::open()
{
    if (m_state != State::Idle)
        return false;
    setState(State::Connecting);
    if (!libraryReady() || !(m_session = ssh_new()) || !m_pair.open() || !configure()) {
        fail(SSH_ERROR_INTERNAL_ERROR);
        run();
        return false;
    }
    ssh_set_blocking(m_session, 0);
    run();
    return active();
}

// Everything the connection uses comes from here: no OpenSSH client configuration, and no
// known-hosts file but the owner's.
bool SshClient::configure()
{
    const int fd = m_pair.libraryEnd();
    const QByteArray host = m_host.toUtf8();
    const QByteArray user = m_user.toUtf8();
    // In a folder the program keeps, another user's known hosts (or a pipe there) count for none.
    const bool usable = !m_knownHostsFile.isEmpty()
                        && KeptFile::Look(QFile::encodeName(m_knownHostsFile).constData()) != EACCES;
    const QByteArray knownHosts = usable ? libraryPath(m_knownHostsFile) : QByteArray(kNoFile);
    const unsigned port = m_port;
    const bool no = false;
    const int quiet = SSH_LOG_NOLOG;
    bool set = ssh_options_set(m_session, SSH_OPTIONS_FD, &fd) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &no) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_LOG_VERBOSITY, &quiet) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_PORT, &port) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData()) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, kNoFile) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_HOSTKEYS, kKeyAlgorithms) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_PUBLICKEY_ACCEPTED_TYPES, kKeyAlgorithms)
            == SSH_OK;
    // The host names the known-hosts entries; set before the user, since a "user@" in it would
    // set the user too.
    if (set && !host.isEmpty())
        set = ssh_options_set(m_session, SSH_OPTIONS_HOST, host.constData()) == SSH_OK;
    // The library takes no empty user name: without one it logs in with the local account's
    // name, as OpenSSH's client does.
    if (set && !user.isEmpty())
        set = ssh_options_set(m_session, SSH_OPTIONS_USER, user.constData()) == SSH_OK;
    return set;
}

QByteArray SshClient::receiveData(int maxCount)
{
    run();
    const qsizetype count = std::min(qsizetype(std::max(maxCount, 0)), m_received.size());
    QByteArray bytes = m_received.left(count);
    m_received.remove(0, count);
    return bytes;
}

bool SshClient::sendData(const QByteArray& bytes)
{
    if (m_state != State::Running)
        return false;
    m_toSend.append(bytes);
    run();
    return true;
}

bool SshClient::setWindowSize(int columns, int rows)
{
    if (!active() || columns <= 0 || rows <= 0)
        return false;
    m_terminal.columns = columns;
    m_terminal.rows = rows;
    // Before the pseudo-terminal is asked for, the request itself carries the size.
    m_sizePending = m_state == State::Running
        || (m_state == State::OpeningShell && m_shellStep >= 2);
    run();
    return true;
}

bool SshClient::sendKeepAlive()
{
    if (m_state != State::Running || m_running)
        return false;
    m_keepAliveWanted = true;
    run();
    return true;
}

bool SshClient::renegotiate()
{
    if (m_state != State::Running || m_running)
        return false;
    m_rekeyWanted = true;
    run();
    return true;
}

void SshClient::close()
{
    if (!active())
        return;
    if (m_running) {
        m_closing = true;
        return;
    }
    finish(false);
}

bool SshClient::checkTimeout()
{
    if (m_running || m_stepTimeout.count() <= 0 || !runningStep())
        return false;
    // Bytes that came meanwhile may have finished the step (or failed it).
    run();
    const std::optional<SshStep> step = runningStep();
    if (!step || m_running || std::chrono::steady_clock::now() < m_stepDeadline)
        return false;
    qCDebug(lcSshClient, "[%s] timed out", stateName(m_state));
    failAt(*step);
    // Tells the owner (nothing is left to run).
    run();
    return true;
}

std::optional<SshStep> SshClient::runningStep() const
{
    switch (m_state) {
    case State::Connecting:
        // The server's version line is read before the keys are exchanged.
        return m_serverName.isEmpty() ? SshStep::VersionExchange : SshStep::KeyExchange;
    case State::Authenticating:
        return SshStep::Login;
    case State::OpeningShell:
        return SshStep::Channel;
    case State::Idle:
    case State::Running:
    case State::Closed:
        break;
    }
    return std::nullopt;
}

SshClient::UserAnswer::UserAnswer(SshClient& client)
    : m_client(client), m_start(std::chrono::steady_clock::now())
{
}

SshClient::UserAnswer::~UserAnswer()
{
    m_client.m_stepDeadline += std::chrono::steady_clock::now() - m_start;
}

void SshClient::putReceived(const QByteArray& raw)
{
    m_incoming.append(raw);
}

void SshClient::onSend(const QByteArray&) {}

QByteArray SshClient::onReceive(int)
{
    return QByteArray();
}

void SshClient::onClosed() {}

void SshClient::onError(int) {}

SshHostKeyAnswer SshClient::onServerKey(const SshHostKey& key)
{
    return key.status == SshHostKeyStatus::Known ? SshHostKeyAnswer::Accept
                                                 : SshHostKeyAnswer::Reject;
}

void SshClient::onAuthenticationFailed(int) {}

bool SshClient::onKeyboardInteractive(const QString&, const QString&, const QList<Prompt>&,
                                      QStringList&)
{
    return false;
}

bool SshClient::onData(const QByteArray&)
{
    return false;
}

bool SshClient::onPasswordPrompt(const QString&, QString&)
{
    return false;
}

// Runs the connection as far as the bytes at hand allow, then tells the owner how it ended. Not
// re-entered: a call from inside an event (a dialog that pumps messages while a prompt is open)
// finds the client running and leaves the work to the outer run.
void SshClient::run()
{
    if (m_running)
        return;
    m_running = true;
    // Once the connection has ended, the owner's bytes are no longer taken.
    while (m_session && !m_closing) {
        bool moved = pump();
        const qsizetype unread = m_pair.unread();
        bool progress = false;
        while (m_session && !m_closing && step())
            progress = true;
        if (!m_session || m_closing)
            break;
        // The library reads what waits for it a few kilobytes at a time, and a packet may be
        // larger: a step that took bytes but completed no packet has done work too. The rest must
        // not wait for the owner's next bytes, which a server that has sent all it may never sends.
        progress = progress || m_pair.unread() < unread;
        // What went out may have been answered already; what came in may complete a packet.
        moved = pump() || moved;
        if (!progress && !moved)
            break;
    }
    if (m_closing) {
        m_closing = false;
        finish(false);
    }
    m_running = false;

    const bool notifyError = std::exchange(m_notifyError, false);
    const bool notifyClosed = std::exchange(m_notifyClosed, false);
    if (notifyError)
        onError(m_lastError);
    if (notifyClosed)
        onClosed();
}

bool SshClient::pump()
{
    // The library makes its descriptor blocking when it connects; it must never wait for this
    // thread, which alone reads the other end.
    m_pair.keepLibraryEndNonBlocking();
    pullIncoming();
    const bool pushed = m_pair.push(m_incoming) > 0;
    const QByteArray written = m_pair.drain();
    m_outgoing += written;
    flushOutgoing();
    return pushed || !written.isEmpty();
}

void SshClient::pullIncoming()
{
    for (;;) {
        const QByteArray raw = onReceive(kOwnerReadChunk);
        if (raw.isEmpty())
            return;
        m_incoming.append(raw);
    }
}

void SshClient::flushOutgoing()
{
    if (m_outgoing.isEmpty())
        return;
    const QByteArray raw = std::exchange(m_outgoing, QByteArray());
    onSend(raw);
}

bool SshClient::connectionLost() const
{
    return m_session && (ssh_get_status(m_session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

void SshClient::failAt(SshStep step)
{
    fail(sshErrorAtStep(step, connectionLost()));
}

void SshClient::fail(int code)
{
    m_lastError = code;
    m_notifyError = true;
    finish(true);
}

// Ends the connection; `byHost` tells the owner with onClosed (after run() returns).
void SshClient::finish(bool byHost)
{
    if (m_session && m_handshaken)
        sendDisconnect();
    flushOutgoing();
    releaseSession();
    wipeLoginSecrets();
    m_toSend.clear();
    m_incoming.clear();
    setState(State::Closed);
    m_notifyClosed = byHost;
}

// The library drops its disconnect message when output of its own still waits to be written: a
// last poll writes that first, and the message follows it.
void SshClient::sendDisconnect()
{
    if (ssh_event event = ssh_event_new()) {
        if (ssh_event_add_session(event, m_session) == SSH_OK) {
            for (int round = 0; round < 2; ++round) {
                ssh_event_dopoll(event, 0);
                m_outgoing += m_pair.drain();
            }
            ssh_event_remove_session(event, m_session);
        }
        ssh_event_free(event);
    }
    ssh_disconnect(m_session);
    m_outgoing += m_pair.drain();
}

void SshClient::releaseSession()
{
    ssh_key_free(m_loginKey);
    m_loginKey = nullptr;
    // The session's channel goes with the session (and with a disconnect).
    m_channel = nullptr;
    if (m_session) {
        ssh_free(m_session);
        m_session = nullptr;
    }
    // The library leaves the descriptor it was given open.
    m_pair.close();
    m_outgoing.clear();
}

void SshClient::wipeLoginSecrets()
{
    wipeSecret(m_password);
    wipeSecret(m_secret);
}

} // namespace platform
