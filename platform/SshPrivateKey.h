#pragma once
// A private key for an SSH public-key login, loaded from a key file (OpenSSH's own form or PEM)
// with its pass phrase.
//
// Loading reads the file and checks that the key opens with the pass phrase, so that a wrong
// pass phrase is told at once (the login dialog asks again) rather than at the server. The key
// file's bytes and the pass phrase stay in memory for the login and are wiped when the key is
// cleared or destroyed. The client shares the key (std::shared_ptr<const SshPrivateKey>) the way
// the programs hand over their key storage.

#include <QByteArray>
#include <QString>

struct ssh_key_struct;

namespace platform {

class SshPrivateKey
{
public:
    SshPrivateKey() = default;
    ~SshPrivateKey();
    SshPrivateKey(const SshPrivateKey&) = delete;
    SshPrivateKey& operator=(const SshPrivateKey&) = delete;

    // 0 when the key is loaded, else an SshErrorCode: 3331 the file cannot be read, 3336 it holds
    // no private key, 3337 the key is encrypted and does not open with the pass phrase, 3330 it
    // cannot be read as a key. A failed load leaves no key.
    int load(const QString& file, const QString& passphrase);
    bool isLoaded() const { return !m_key.isEmpty(); }
    QString fileName() const { return m_file; }
    // Wipes the key and the pass phrase.
    void clear();

    // For the client's login: the key file's bytes and the pass phrase (UTF-8, NUL-terminated).
    const QByteArray& keyData() const { return m_key; }
    const QByteArray& passphrase() const { return m_passphrase; }
    // The library's key for a login, to be freed with ssh_key_free; null when the key does not
    // open with the pass phrase.
    ssh_key_struct* open() const { return open(m_key, m_passphrase); }

private:
    static ssh_key_struct* open(const QByteArray& key, const QByteArray& passphrase);

    QString m_file;
    QByteArray m_key;
    QByteArray m_passphrase;
};

} // namespace platform
