#include "platform/SshPrivateKey.h"

#include "platform/SecretWipe.h"
#include "platform/SshError.h"
#include "platform/SshLibrary.h"

#include <QFile>

#include <cerrno>

namespace platform {

namespace {

// Key files are a few kilobytes; a larger file is no key.
constexpr qint64 kMaxKeyFile = 1 << 20;

constexpr char kOpenSshBegin[] = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr char kOpenSshEnd[] = "-----END OPENSSH PRIVATE KEY-----";
constexpr char kOpenSshMagic[] = "openssh-key-v1"; // followed by NUL

// Whether the key file is protected by a pass phrase: PEM marks it in its headers or its label;
// OpenSSH's form names a cipher other than "none" right after its magic.
bool isEncrypted(const QByteArray& key)
{
    if (key.contains("ENCRYPTED"))
        return true;
    const qsizetype begin = key.indexOf(kOpenSshBegin);
    const qsizetype end = key.indexOf(kOpenSshEnd);
    if (begin < 0 || end < begin)
        return false;
    const qsizetype from = begin + qsizetype(sizeof kOpenSshBegin) - 1;
    QByteArray body = QByteArray::fromBase64(key.mid(from, end - from));
    const qsizetype magic = qsizetype(sizeof kOpenSshMagic); // with its NUL
    bool encrypted = false;
    if (body.size() >= magic + 4 && body.startsWith(QByteArray(kOpenSshMagic, magic))) {
        const auto* p = reinterpret_cast<const unsigned char*>(body.constData()) + magic;
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16)
            | (quint32(p[2]) << 8) | quint32(p[3]);
        encrypted = body.mid(magic + 4, qsizetype(length)) != "none";
    }
    wipeSecret(body);
    return encrypted;
}

// Sends nothing: the check session below never reaches the network.
LIBSSH2_SEND_FUNC(refuseSend)
{
    (void)socket, (void)buffer, (void)length, (void)flags, (void)abstract;
    return -EAGAIN;
}

LIBSSH2_RECV_FUNC(refuseReceive)
{
    (void)socket, (void)buffer, (void)length, (void)flags, (void)abstract;
    return -EAGAIN;
}

// Whether the library opens the key with the pass phrase. It offers no call that only reads a
// key, but a public-key login first derives the public key from the private one; on a session
// without a connection that step either fails (the key does not open) or the login stops at its
// first packet, which cannot be sent.
int checkKeyOpens(const QByteArray& key, const QByteArray& passphrase)
{
    LIBSSH2_SESSION* session = sshlib::newSession(nullptr);
    if (!session)
        return SSH_ERROR_INTERNAL_ERROR;
    libssh2_session_callback_set(session, LIBSSH2_CALLBACK_SEND,
                                 reinterpret_cast<void*>(&refuseSend));
    libssh2_session_callback_set(session, LIBSSH2_CALLBACK_RECV,
                                 reinterpret_cast<void*>(&refuseReceive));
    libssh2_session_set_blocking(session, 0);
    const char user[] = "key-check";
    const int rc = libssh2_userauth_publickey_frommemory(
        session, user, sizeof user - 1, nullptr, 0, key.constData(), std::size_t(key.size()),
        passphrase.constData());
    libssh2_session_free(session);
    return rc == LIBSSH2_ERROR_EAGAIN ? 0 : rc;
}

} // namespace

SshPrivateKey::~SshPrivateKey()
{
    clear();
}

void SshPrivateKey::clear()
{
    wipeSecret(m_key);
    wipeSecret(m_passphrase);
    m_file.clear();
}

int SshPrivateKey::load(const QString& file, const QString& passphrase)
{
    clear();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly) || input.size() > kMaxKeyFile)
        return SSH_ERROR_FILE_READ_ERROR;
    QByteArray key = input.readAll();
    input.close();
    if (!key.contains("PRIVATE KEY-----")) {
        wipeSecret(key);
        return SSH_ERROR_NO_PRIVATE_KEY;
    }
    QByteArray phrase = passphrase.toUtf8();
    const int rc = checkKeyOpens(key, phrase);
    if (rc != 0) {
        const bool encrypted = isEncrypted(key);
        wipeSecret(key);
        wipeSecret(phrase);
        return encrypted ? SSH_ERROR_INVALID_PASSPHRASE : SSH_ERROR_INVALID_PRIVATE_KEY;
    }
    m_file = file;
    m_key = key;
    m_passphrase = phrase;
    return 0;
}

} // namespace platform
