#include "platform/SshPrivateKey.h"

#include "platform/SecretWipe.h"
#include "platform/SshError.h"

#include <QFile>

#include <libssh/libssh.h>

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

} // namespace

// The library reads the key and opens it with the pass phrase (never without one: given none, the
// key reader of the library underneath would ask on the terminal).
ssh_key SshPrivateKey::open(const QByteArray& key, const QByteArray& passphrase)
{
    ssh_key opened = nullptr;
    if (ssh_pki_import_privkey_base64(key.constData(), passphrase.constData(), nullptr, nullptr,
                                      &opened)
        != SSH_OK) {
        ssh_key_free(opened);
        return nullptr;
    }
    return opened;
}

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
    ssh_key opened = open(key, phrase);
    ssh_key_free(opened);
    if (!opened) {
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
