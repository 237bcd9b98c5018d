// The SSH client's steps, in the order a connection takes them: key exchange and the server's host
// key, the login, the shell's channel, and the running shell. Each step calls the library without
// blocking: a call that waits for the server's answer returns SSH_AGAIN and is made again, with
// the same arguments, once more bytes have come.
#include "platform/SshClient.h"

#include "platform/LibsshLibrary.h"
#include "platform/SecretWipe.h"
#include "platform/SshKnownHosts.h"
#include "platform/SshPrivateKey.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

constexpr int kChannelReadChunk = 16384;
// The most of the typed bytes given to the channel at one step: the library writes a packet out
// whole, and what the descriptor does not take waits in the library's memory.
constexpr qsizetype kChannelWriteChunk = 32768;

// The pseudo-terminal request with the terminal modes (libssh 0.11 and later).
using PtyWithModes = int (*)(ssh_channel, const char*, int, int, const unsigned char*, size_t);

} // namespace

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
    const int rc = ssh_connect(m_session);
    if (m_serverName.isEmpty())
        if (const char* banner = ssh_get_serverbanner(m_session))
            m_serverName = QString::fromLatin1(banner).trimmed();
    if (rc == SSH_AGAIN)
        return false;
    if (rc != SSH_OK) {
        // Protocol 2 is "SSH-2.0-", or "SSH-1.99-" from a server that speaks both (RFC 4253,
        // section 5.1); any other line ends the connection before the key exchange.
        const bool version2 = m_serverName.startsWith(QLatin1String("SSH-2.0-"))
            || m_serverName.startsWith(QLatin1String("SSH-1.99-"));
        failAt(version2 ? SshStep::KeyExchange : SshStep::VersionExchange);
        return false;
    }
    m_handshaken = true;
    if (!checkHostKey()) {
        if (!m_closing)
            failAt(SshStep::HostKey);
        return false;
    }
    setState(State::Authenticating);
    return true;
}

bool SshClient::checkHostKey()
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session, &key) != SSH_OK || !key)
        return false;
    SshHostKey shown;
    if (const char* type = ssh_key_type_to_char(ssh_key_type(key)))
        shown.algorithm = QString::fromLatin1(type);
    char* base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK && base64)
        shown.blob = QByteArray::fromBase64(base64);
    ssh_string_free_char(base64);
    unsigned char* hash = nullptr;
    std::size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == SSH_OK && hash)
        shown.sha256 = QByteArray(reinterpret_cast<const char*>(hash), qsizetype(length));
    ssh_clean_pubkey_hash(&hash);

    const SshKnownHosts known(m_session, m_knownHostsFile, m_port);
    if (!m_knownHostsFile.isEmpty())
        shown.status = known.status();
    bool accepted = !shown.blob.isEmpty() && shown.sha256.size() == 32;
    if (accepted) {
        const SshHostKeyAnswer answer = [&] {
            const UserAnswer user(*this);
            return onServerKey(shown);
        }();
        accepted = answer != SshHostKeyAnswer::Reject && !m_closing;
        if (accepted && answer == SshHostKeyAnswer::AcceptAndSave
            && shown.status != SshHostKeyStatus::Known && !m_knownHostsFile.isEmpty())
            known.record(key);
    }
    ssh_key_free(key);
    return accepted;
}

// The login starts without a method: the server's answer lists the methods it takes (a server
// may also let the user in at once); then the methods of the mask that it takes, in order.
bool SshClient::stepAuthenticate()
{
    int rc = SSH_AUTH_DENIED;
    switch (m_method) {
    case 0:
        rc = ssh_userauth_none(m_session, nullptr);
        break;
    case AUTH_PUBLIC_KEY:
        rc = runPublicKey();
        break;
    case AUTH_PASSWORD:
        rc = runPassword();
        break;
    case AUTH_KEYBOARD_INTERACTIVE:
        rc = runKeyboardInteractive();
        break;
    default:
        break;
    }
    if (m_closing)
        return false;
    if (m_cancelled) {
        fail(SSH_ERROR_AUTH_CANCELLED_BY_USER);
        return false;
    }
    // The library may go on waiting for an answer on a session that has failed under it (a
    // message it refuses ends the session, not the call).
    if (rc == SSH_AUTH_AGAIN && !connectionLost())
        return false;
    // The method has ended: its secret and key are no longer needed.
    wipeSecret(m_secret);
    ssh_key_free(m_loginKey);
    m_loginKey = nullptr;
    if (rc == SSH_AUTH_SUCCESS) {
        wipeLoginSecrets();
        setState(State::OpeningShell);
        return true;
    }
    if (rc == SSH_AUTH_ERROR || rc == SSH_AUTH_AGAIN) {
        // The connection itself failed, not the login; or the server asks for a new password,
        // which the user must set on the host.
        if (m_method == AUTH_PASSWORD && passwordChangeRequested())
            fail(SSH_ERROR_PASSWORD_CHANGE_REQUIRED);
        else
            failAt(SshStep::Login);
        return false;
    }
    if (m_method == 0) {
        listMethods();
    } else if (rc == SSH_AUTH_DENIED) {
        // Not when let through in part: the server wants another method as well.
        {
            const UserAnswer user(*this);
            onAuthenticationFailed(m_method);
        }
        if (m_closing)
            return false;
    }
    if (m_pendingMethods.isEmpty()) {
        fail(SSH_ERROR_NO_MORE_AUTH_METHODS);
        return false;
    }
    nextMethod();
    return true;
}

// RFC 4252 section 8: a server may answer a password with SSH_MSG_USERAUTH_PASSWD_CHANGEREQ (an
// expired password). The library takes no such request: it refuses the message, whose number (60)
// it takes only as an answer to other methods, and its error names that number.
bool SshClient::passwordChangeRequested() const
{
    const char* error = m_session ? ssh_get_error(m_session) : nullptr;
    return error && QByteArray(error).contains("(type 60)");
}

void SshClient::listMethods()
{
    const int offered = ssh_userauth_list(m_session, nullptr);
    const std::pair<int, int> order[] = {
        {AUTH_PUBLIC_KEY, SSH_AUTH_METHOD_PUBLICKEY},
        {AUTH_PASSWORD, SSH_AUTH_METHOD_PASSWORD},
        {AUTH_KEYBOARD_INTERACTIVE, SSH_AUTH_METHOD_INTERACTIVE},
    };
    m_pendingMethods.clear();
    for (const auto& [bit, method] : order)
        if ((m_methods & bit) && (offered & method))
            m_pendingMethods.append(bit);
}

void SshClient::nextMethod()
{
    m_method = m_pendingMethods.takeFirst();
    m_methodStarted = false;
}

int SshClient::runPublicKey()
{
    if (!m_methodStarted) {
        m_methodStarted = true;
        m_loginKey = m_key && m_key->isLoaded() ? m_key->open() : nullptr;
    }
    if (!m_loginKey)
        return SSH_AUTH_DENIED;
    return ssh_userauth_publickey(m_session, nullptr, m_loginKey);
}

int SshClient::runPassword()
{
    if (!m_methodStarted) {
        QString answer;
        const auto ask = [&] {
            const UserAnswer user(*this);
            return onPasswordPrompt(QStringLiteral("Password for %1@%2:").arg(m_user, m_host),
                                    answer);
        };
        if (m_password.isEmpty() && !ask()) {
            wipeSecret(answer);
            m_cancelled = !m_closing;
            return SSH_AUTH_DENIED;
        }
        wipeSecret(m_secret);
        m_secret = m_password.isEmpty() ? answer.toUtf8() : m_password.toUtf8();
        wipeSecret(answer);
        m_methodStarted = true;
    }
    return ssh_userauth_password(m_session, nullptr, m_secret.constData());
}

// The server's prompts are pulled from the library round by round and answered by the owner.
int SshClient::runKeyboardInteractive()
{
    m_methodStarted = true;
    for (;;) {
        const int rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
        if (rc != SSH_AUTH_INFO)
            return rc;
        const int count = ssh_userauth_kbdint_getnprompts(m_session);
        // A round without prompts (servers send one to end the exchange) needs no answer.
        if (count <= 0)
            continue;
        QList<Prompt> prompts;
        for (int i = 0; i < count; ++i) {
            char echo = 0;
            const char* text = ssh_userauth_kbdint_getprompt(m_session, unsigned(i), &echo);
            prompts.append({QString::fromUtf8(text ? text : ""), echo != 0});
        }
        const char* name = ssh_userauth_kbdint_getname(m_session);
        const char* instruction = ssh_userauth_kbdint_getinstruction(m_session);
        QStringList answers;
        bool answered = false;
        {
            const UserAnswer user(*this);
            answered = onKeyboardInteractive(QString::fromUtf8(name ? name : ""),
                                             QString::fromUtf8(instruction ? instruction : ""),
                                             prompts, answers);
        }
        const bool complete = answered && answers.size() >= count && !m_closing;
        for (int i = 0; complete && i < count; ++i) {
            QByteArray text = answers[i].toUtf8();
            ssh_userauth_kbdint_setanswer(m_session, unsigned(i), text.constData());
            wipeSecret(text);
        }
        for (QString& answer : answers)
            wipeSecret(answer);
        if (!complete) {
            m_cancelled = !m_closing;
            return SSH_AUTH_DENIED;
        }
    }
}

bool SshClient::stepOpenShell()
{
    int rc = SSH_OK;
    switch (m_shellStep) {
    case 0:
        if (!m_channel)
            m_channel = ssh_channel_new(m_session);
        rc = m_channel ? ssh_channel_open_session(m_channel) : SSH_ERROR;
        break;
    case 1:
        rc = requestPty();
        break;
    default:
        rc = ssh_channel_request_shell(m_channel);
        break;
    }
    if (rc == SSH_AGAIN)
        return false;
    if (rc != SSH_OK) {
        failAt(SshStep::Channel);
        return false;
    }
    if (++m_shellStep == 3)
        setState(State::Running);
    return true;
}

// The terminal modes go with the request where the library can send them (0.11 on); 0.10 sends
// none.
int SshClient::requestPty()
{
    static const auto withModes =
        reinterpret_cast<PtyWithModes>(libsshFunction("ssh_channel_request_pty_size_modes"));
    const QByteArray type = m_terminal.type.toLatin1();
    if (!withModes)
        return ssh_channel_request_pty_size(m_channel, type.constData(), m_terminal.columns,
                                            m_terminal.rows);
    const QByteArray modes = m_terminal.encodedModes();
    return withModes(m_channel, type.constData(), m_terminal.columns, m_terminal.rows,
                     reinterpret_cast<const unsigned char*>(modes.constData()),
                     std::size_t(modes.size()));
}

bool SshClient::stepRunning()
{
    bool progress = false;
    if (m_sizePending
        && ssh_channel_change_pty_size(m_channel, m_terminal.columns, m_terminal.rows)
            != SSH_AGAIN) {
        m_sizePending = false;
        progress = true;
    }
    if (std::exchange(m_keepAliveWanted, false)) {
        sendKeepAliveMessage();
        progress = true;
    }
    if (std::exchange(m_rekeyWanted, false)) {
        startKeyReexchange();
        progress = true;
    }
    if (!m_toSend.isEmpty()) {
        // A short count when the channel's window is full.
        const qsizetype chunk = std::min(m_toSend.size(), kChannelWriteChunk);
        const int written = ssh_channel_write(m_channel, m_toSend.constData(), uint32_t(chunk));
        if (written < 0 && written != SSH_AGAIN) {
            failAt(SshStep::Transfer);
            return false;
        }
        if (written > 0) {
            m_toSend.remove(0, written);
            progress = true;
        }
    }
    char buffer[kChannelReadChunk];
    for (const int stderrStream : {0, 1}) {
        for (;;) {
            const int count = ssh_channel_read_nonblocking(m_channel, buffer, sizeof buffer,
                                                           stderrStream);
            if (count == 0 || count == SSH_AGAIN || count == SSH_EOF)
                break;
            if (count < 0) {
                failAt(SshStep::Transfer);
                return false;
            }
            const QByteArray bytes(buffer, count);
            if (!onData(bytes))
                m_received.append(bytes);
            progress = true;
            if (m_closing)
                return false;
        }
    }
    if (ssh_channel_is_eof(m_channel) || ssh_channel_is_closed(m_channel)) {
        finish(true);
        return false;
    }
    if (connectionLost()) {
        failAt(SshStep::Transfer);
        return false;
    }
    return progress;
}

// A message the server takes and needs not answer. The library's keep-alive request would not do:
// without blocking it goes out only every second call (the call after one that sent it only
// collects the answer, and tells neither).
void SshClient::sendKeepAliveMessage()
{
    ssh_send_ignore(m_session, "");
}

// The library (0.10) has no call that starts a key re-exchange: it starts one itself when a packet
// goes out or comes in after its re-key time has run out. That time is set to its least (one
// second; keys are older) for the one message sent here, which so goes out behind the client's
// KEXINIT, and turned off again at once, before the exchange ends: the library's own clock then
// never re-keys, the owner's interval does. What the shell sends meanwhile waits in the library
// until the new keys are in use.
void SshClient::startKeyReexchange()
{
    const std::uint32_t leastSeconds = 1;
    const std::uint32_t off = 0;
    ssh_options_set(m_session, SSH_OPTIONS_REKEY_TIME, &leastSeconds);
    ssh_send_ignore(m_session, "");
    ssh_options_set(m_session, SSH_OPTIONS_REKEY_TIME, &off);
}

} // namespace platform
