#include "platform/SshClient.h"

#include "platform/SecretWipe.h"
#include "platform/SshError.h"
#include "platform/SshLibrary.h"
#include "platform/SshPrivateKey.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr int kReadChunk = 16384;
// SSH_DISCONNECT_BY_APPLICATION (RFC 4253, section 11.1).
constexpr int kDisconnectByApplication = 11;

QString algorithmName(int type)
{
    switch (type) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return QStringLiteral("ssh-rsa");
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return QStringLiteral("ssh-dss");
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return QStringLiteral("ecdsa-sha2-nistp256");
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return QStringLiteral("ecdsa-sha2-nistp384");
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return QStringLiteral("ecdsa-sha2-nistp521");
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return QStringLiteral("ssh-ed25519");
    default:
        return QString();
    }
}

// The known-hosts key type bit of a host key type; 0 for a type the file cannot hold.
int knownHostKeyBit(int type)
{
    switch (type) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default:
        return 0;
    }
}

// The version line's software name: printable ASCII without blanks (RFC 4253, section 4.2).
QByteArray versionLine(const QString& name)
{
    QByteArray software;
    for (const char c : name.toLatin1())
        if (c > 0x20 && c < 0x7F)
            software.append(c);
    if (software.isEmpty())
        return QByteArray();
    return "SSH-2.0-" + software;
}

} // namespace

// The library's callbacks, with access to the client behind the session's abstract pointer.
class SshClient::Driver
{
public:
    static SshClient* client(void** abstract) { return static_cast<SshClient*>(*abstract); }

    static LIBSSH2_SEND_FUNC(send)
    {
        (void)socket, (void)flags;
        client(abstract)->m_outgoing.append(static_cast<const char*>(buffer),
                                             qsizetype(length));
        return ssize_t(length);
    }

    static LIBSSH2_RECV_FUNC(receive)
    {
        (void)socket, (void)flags;
        SshClient* self = client(abstract);
        if (self->m_released)
            return -ECONNRESET;
        QByteArray& incoming = self->m_incoming;
        if (incoming.isEmpty())
            return -EAGAIN;
        const qsizetype count = std::min(qsizetype(length), incoming.size());
        std::memcpy(buffer, incoming.constData(), std::size_t(count));
        incoming.remove(0, count);
        return ssize_t(count);
    }

    static LIBSSH2_USERAUTH_KBDINT_RESPONSE_FUNC(keyboardInteractive)
    {
        client(abstract)->answerPrompts(QString::fromUtf8(name, name_len),
                                        QString::fromUtf8(instruction, instruction_len),
                                        num_prompts, prompts, responses);
    }
};

SshClient::SshClient() = default;

SshClient::~SshClient()
{
    releaseSession();
    wipeLoginSecrets();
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
    m_released = false;
    m_placeholderFd = ::open("/dev/null", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    m_session = sshlib::newSession(this);
    if (!m_session || m_placeholderFd < 0) {
        m_state = State::Connecting;
        fail(SSH_ERROR_INTERNAL_ERROR);
        run();
        return false;
    }
    libssh2_session_callback_set(m_session, LIBSSH2_CALLBACK_SEND,
                                 reinterpret_cast<void*>(&Driver::send));
    libssh2_session_callback_set(m_session, LIBSSH2_CALLBACK_RECV,
                                 reinterpret_cast<void*>(&Driver::receive));
    libssh2_session_set_blocking(m_session, 0);
    const QByteArray banner = versionLine(m_softwareName);
    if (!banner.isEmpty())
        libssh2_session_banner_set(m_session, banner.constData());
    // Keep-alives only when the owner asks for one, at most one a second.
    libssh2_keepalive_config(m_session, 1, 1);
    m_state = State::Connecting;
    run();
    return active();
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
    int next = 0;
    const int rc = libssh2_keepalive_send(m_session, &next);
    flushOutgoing();
    return rc == 0 || rc == LIBSSH2_ERROR_EAGAIN;
}

bool SshClient::renegotiate()
{
    return false;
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

// Runs the connection as far as the bytes at hand allow, then hands over what is to be sent and
// tells the owner how it ended. Not re-entered: a call from inside an event (a dialog that pumps
// messages while a prompt is open) finds the client running and leaves the work to the outer run.
void SshClient::run()
{
    if (m_running)
        return;
    m_running = true;
    // Once the connection has ended, the owner's bytes are no longer taken.
    while (m_session) {
        pullIncoming();
        const qsizetype before = m_incoming.size();
        bool progress = false;
        while (m_session && !m_closing && step())
            progress = true;
        flushOutgoing();
        if (m_closing || !m_session)
            break;
        // The owner may have more bytes by now (the answer to what just went out).
        if (!progress && m_incoming.size() == before) {
            pullIncoming();
            if (m_incoming.size() == before)
                break;
        }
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

void SshClient::pullIncoming()
{
    for (;;) {
        const QByteArray raw = onReceive(kReadChunk);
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

bool SshClient::step()
{
    switch (m_state) {
    case State::Connecting:
        return stepHandshake();
    case State::Authenticating:
        return stepAuthenticate();
    case State::OpeningShell:
        return stepOpenShell();
    case State::Running:
        return stepRunning();
    case State::Idle:
    case State::Closed:
        break;
    }
    return false;
}

bool SshClient::stepHandshake()
{
    const int rc = libssh2_session_handshake(m_session, m_placeholderFd);
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return false;
    if (const char* banner = libssh2_session_banner_get(m_session))
        m_serverName = QString::fromLatin1(banner).trimmed();
    if (rc != 0) {
        fail(sshErrorFromLibssh2(rc));
        return false;
    }
    m_handshaken = true;
    if (!checkHostKey()) {
        if (m_closing)
            return false;
        fail(SSH_ERROR_HOST_KEY_NOT_VERIFIABLE);
        return false;
    }
    m_state = State::Authenticating;
    m_pendingMethods.clear();
    m_method = 0;
    return true;
}

bool SshClient::checkHostKey()
{
    std::size_t length = 0;
    int type = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
    const char* blob = libssh2_session_hostkey(m_session, &length, &type);
    const char* hash = libssh2_hostkey_hash(m_session, LIBSSH2_HOSTKEY_HASH_SHA256);
    if (!blob || !hash)
        return false;
    SshHostKey key;
    key.algorithm = algorithmName(type);
    key.blob = QByteArray(blob, qsizetype(length));
    key.sha256 = QByteArray(hash, 32);
    const int keyBit = knownHostKeyBit(type);

    if (!m_knownHostsFile.isEmpty() && keyBit != 0) {
        LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(m_session);
        if (hosts) {
            // A missing file is an empty list. A file the library stops reading part-way (a line
            // it cannot parse) may hold the host further on: not finding it proves nothing.
            const bool readWhole =
                libssh2_knownhost_readfile(hosts,
                                           QFile::encodeName(m_knownHostsFile).constData(),
                                           LIBSSH2_KNOWNHOST_FILE_OPENSSH)
                    >= 0
                || !QFile::exists(m_knownHostsFile);
            const QByteArray host = m_host.toUtf8();
            const int format = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW;
            int found = libssh2_knownhost_checkp(hosts, host.constData(), int(m_port), blob,
                                                 length, format | keyBit, nullptr);
            // A key of another type recorded for the host counts as a changed key too: a server
            // that suddenly offers another algorithm is no less suspect.
            if (found == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND)
                found = libssh2_knownhost_checkp(hosts, host.constData(), int(m_port), blob,
                                                 length, format, nullptr);
            if (found == LIBSSH2_KNOWNHOST_CHECK_MATCH)
                key.status = SshHostKeyStatus::Known;
            else if (found == LIBSSH2_KNOWNHOST_CHECK_MISMATCH || !readWhole)
                key.status = SshHostKeyStatus::Changed;
            libssh2_knownhost_free(hosts);
        }
    }

    const SshHostKeyAnswer answer = onServerKey(key);
    if (answer == SshHostKeyAnswer::Reject || m_closing)
        return false;
    if (answer == SshHostKeyAnswer::AcceptAndSave && key.status != SshHostKeyStatus::Known
        && keyBit != 0 && !m_knownHostsFile.isEmpty())
        recordHostKey(key.blob, keyBit, key.status == SshHostKeyStatus::Changed);
    return true;
}

// Adds the key for the host to the known-hosts file, first removing the host's entries that
// disagree with it when `replace` is set. The file is rewritten through a temporary file.
void SshClient::recordHostKey(const QByteArray& blob, int keyBit, bool replace)
{
    LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(m_session);
    if (!hosts)
        return;
    const QByteArray file = QFile::encodeName(m_knownHostsFile);
    // A file read only in part is not rewritten: the entries after the line the library could
    // not read would be lost.
    if (libssh2_knownhost_readfile(hosts, file.constData(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0
        && QFile::exists(m_knownHostsFile)) {
        libssh2_knownhost_free(hosts);
        return;
    }
    const QByteArray host = m_host.toUtf8();
    const int format = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW;
    if (replace) {
        // Bounded: each round removes one entry.
        for (int round = 0; round < 1000; ++round) {
            libssh2_knownhost* entry = nullptr;
            if (libssh2_knownhost_checkp(hosts, host.constData(), int(m_port), blob.constData(),
                                         std::size_t(blob.size()), format, &entry)
                    != LIBSSH2_KNOWNHOST_CHECK_MISMATCH
                || !entry || libssh2_knownhost_del(hosts, entry) != 0)
                break;
        }
    }
    const QByteArray name =
        m_port == 22 ? host : "[" + host + "]:" + QByteArray::number(m_port);
    const QByteArray temporary = file + ".new";
    if (libssh2_knownhost_addc(hosts, name.constData(), nullptr, blob.constData(),
                               std::size_t(blob.size()), nullptr, 0, format | keyBit, nullptr)
            == 0
        && libssh2_knownhost_writefile(hosts, temporary.constData(),
                                       LIBSSH2_KNOWNHOST_FILE_OPENSSH)
            == 0)
        ::rename(temporary.constData(), file.constData());
    else
        ::unlink(temporary.constData());
    libssh2_knownhost_free(hosts);
}

bool SshClient::stepAuthenticate()
{
    const QByteArray user = m_user.toUtf8();
    if (m_method == 0 && m_pendingMethods.isEmpty()) {
        // The server's list of methods; none means it let the user in without a login.
        const char* list =
            libssh2_userauth_list(m_session, user.constData(), unsigned(user.size()));
        if (!list) {
            if (libssh2_userauth_authenticated(m_session)) {
                m_state = State::OpeningShell;
                return true;
            }
            const int rc = libssh2_session_last_errno(m_session);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return false;
            fail(sshErrorFromLibssh2(rc));
            return false;
        }
        const QByteArrayList offered = QByteArray(list).split(',');
        const std::pair<int, const char*> order[] = {
            {AUTH_PUBLIC_KEY, "publickey"},
            {AUTH_PASSWORD, "password"},
            {AUTH_KEYBOARD_INTERACTIVE, "keyboard-interactive"},
        };
        for (const auto& [bit, name] : order)
            if ((m_methods & bit) && offered.contains(name))
                m_pendingMethods.append(bit);
        if (m_pendingMethods.isEmpty()) {
            fail(SSH_ERROR_NO_MORE_AUTH_METHODS);
            return false;
        }
        nextMethod();
        return true;
    }

    int rc = LIBSSH2_ERROR_AUTHENTICATION_FAILED;
    switch (m_method) {
    case AUTH_PUBLIC_KEY:
        if (!m_key || !m_key->isLoaded())
            break;
        rc = libssh2_userauth_publickey_frommemory(
            m_session, user.constData(), std::size_t(user.size()), nullptr, 0,
            m_key->keyData().constData(), std::size_t(m_key->keyData().size()),
            m_key->passphrase().constData());
        break;
    case AUTH_PASSWORD:
        if (!m_methodStarted) {
            QString answer;
            if (m_password.isEmpty()
                && !onPasswordPrompt(QStringLiteral("Password for %1@%2:").arg(m_user, m_host),
                                     answer)) {
                wipeSecret(answer);
                m_cancelled = true;
                fail(SSH_ERROR_AUTH_CANCELLED_BY_USER);
                return false;
            }
            wipeSecret(m_secret);
            m_secret = m_password.isEmpty() ? answer.toUtf8() : m_password.toUtf8();
            wipeSecret(answer);
            m_methodStarted = true;
        }
        rc = libssh2_userauth_password_ex(m_session, user.constData(), unsigned(user.size()),
                                          m_secret.constData(), unsigned(m_secret.size()),
                                          nullptr);
        break;
    case AUTH_KEYBOARD_INTERACTIVE:
        m_methodStarted = true;
        rc = libssh2_userauth_keyboard_interactive_ex(m_session, user.constData(),
                                                      unsigned(user.size()),
                                                      &Driver::keyboardInteractive);
        break;
    default:
        break;
    }
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return false;
    wipeSecret(m_secret);
    if (rc == 0) {
        wipeLoginSecrets();
        m_state = State::OpeningShell;
        return true;
    }
    if (m_closing)
        return false;
    if (m_cancelled) {
        fail(SSH_ERROR_AUTH_CANCELLED_BY_USER);
        return false;
    }
    const int code = sshErrorFromLibssh2(rc);
    if (code != SSH_ERROR_AUTHENTICATION_FAILED) {
        // The connection itself failed, not the login.
        fail(code);
        return false;
    }
    onAuthenticationFailed(m_method);
    if (m_closing)
        return false;
    if (m_pendingMethods.isEmpty()) {
        fail(SSH_ERROR_NO_MORE_AUTH_METHODS);
        return false;
    }
    nextMethod();
    return true;
}

void SshClient::nextMethod()
{
    m_method = m_pendingMethods.takeFirst();
    m_methodStarted = false;
}

void SshClient::answerPrompts(const QString& name, const QString& instruction, int count,
                              const void* promptData, void* responseData)
{
    const auto* prompts = static_cast<const LIBSSH2_USERAUTH_KBDINT_PROMPT*>(promptData);
    auto* responses = static_cast<LIBSSH2_USERAUTH_KBDINT_RESPONSE*>(responseData);
    // A round without prompts (servers send one to end the exchange) needs no answer.
    if (count <= 0 || m_cancelled || m_closing)
        return;
    QList<Prompt> list;
    for (int i = 0; i < count; ++i)
        list.append({QString::fromUtf8(reinterpret_cast<const char*>(prompts[i].text),
                                       qsizetype(prompts[i].length)),
                     prompts[i].echo != 0});
    QStringList answers;
    const bool answered = onKeyboardInteractive(name, instruction, list, answers);
    if (!answered || answers.size() < count) {
        m_cancelled = true;
    } else {
        for (int i = 0; i < count; ++i) {
            QByteArray text = answers[i].toUtf8();
            auto* copy = static_cast<char*>(sshlib::allocate(std::size_t(text.size()) + 1));
            if (copy) {
                std::memcpy(copy, text.constData(), std::size_t(text.size()) + 1);
                responses[i].text = copy;
                responses[i].length = unsigned(text.size());
            }
            wipeSecret(text);
        }
    }
    for (QString& answer : answers)
        wipeSecret(answer);
}

bool SshClient::stepOpenShell()
{
    int rc = 0;
    switch (m_shellStep) {
    case 0:
        m_channel = libssh2_channel_open_session(m_session);
        if (!m_channel)
            rc = libssh2_session_last_errno(m_session);
        break;
    case 1: {
        const QByteArray type = m_terminal.type.toLatin1();
        const QByteArray modes = m_terminal.encodedModes();
        rc = libssh2_channel_request_pty_ex(m_channel, type.constData(), unsigned(type.size()),
                                            modes.constData(), unsigned(modes.size()),
                                            m_terminal.columns, m_terminal.rows, 0, 0);
        break;
    }
    default:
        rc = libssh2_channel_shell(m_channel);
        break;
    }
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return false;
    if (rc != 0) {
        fail(sshErrorFromLibssh2(rc));
        return false;
    }
    if (++m_shellStep == 3)
        m_state = State::Running;
    return true;
}

bool SshClient::stepRunning()
{
    bool progress = false;
    if (m_sizePending) {
        const int rc = libssh2_channel_request_pty_size(m_channel, m_terminal.columns,
                                                        m_terminal.rows);
        if (rc != LIBSSH2_ERROR_EAGAIN) {
            m_sizePending = false;
            progress = true;
        }
    }
    while (!m_toSend.isEmpty()) {
        const ssize_t written =
            libssh2_channel_write(m_channel, m_toSend.constData(), std::size_t(m_toSend.size()));
        if (written == LIBSSH2_ERROR_EAGAIN)
            break;
        if (written < 0) {
            fail(sshErrorFromLibssh2(int(written)));
            return false;
        }
        m_toSend.remove(0, qsizetype(written));
        progress = true;
    }
    char buffer[kReadChunk];
    for (const int stream : {0, SSH_EXTENDED_DATA_STDERR}) {
        for (;;) {
            const ssize_t count =
                libssh2_channel_read_ex(m_channel, stream, buffer, sizeof buffer);
            if (count == LIBSSH2_ERROR_EAGAIN || count == 0)
                break;
            if (count < 0) {
                fail(sshErrorFromLibssh2(int(count)));
                return false;
            }
            const QByteArray bytes(buffer, qsizetype(count));
            if (!onData(bytes))
                m_received.append(bytes);
            progress = true;
            if (m_closing)
                return false;
        }
    }
    if (libssh2_channel_eof(m_channel)) {
        finish(true);
        return false;
    }
    return progress;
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
        libssh2_session_disconnect_ex(m_session, kDisconnectByApplication, "closed", "");
    flushOutgoing();
    releaseSession();
    wipeLoginSecrets();
    m_toSend.clear();
    m_incoming.clear();
    m_state = State::Closed;
    m_notifyClosed = byHost;
}

void SshClient::releaseSession()
{
    // From here on the connection counts as lost, so that nothing the library does while freeing
    // waits for an answer.
    m_released = true;
    if (m_channel) {
        // Without a connection the library frees a channel without a closing exchange.
        libssh2_channel_free(m_channel);
        m_channel = nullptr;
    }
    if (m_session) {
        libssh2_session_free(m_session);
        m_session = nullptr;
    }
    m_outgoing.clear();
    if (m_placeholderFd >= 0) {
        ::close(m_placeholderFd);
        m_placeholderFd = -1;
    }
}

void SshClient::wipeLoginSecrets()
{
    wipeSecret(m_password);
    wipeSecret(m_secret);
}

} // namespace platform
