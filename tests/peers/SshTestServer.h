#pragma once
// OpenSSH's server on 127.0.0.1 for the SSH client's tests, with OpenSSH's default algorithms
// (SHA-1 "ssh-rsa" refused): its own host key of a chosen type, public-key, password and
// keyboard-interactive logins (through PAM) for one user, and client keys of the kinds users hold,
// whose public halves are authorised. Its log (LogLevel DEBUG3) shows each message a client sends
// and how each connection ended.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class SshTestServer
{
public:
    static constexpr char kPassphrase[] = "key pass phrase";

    // The client keys, each in its own file.
    enum class ClientKey {
        Ed25519,    // OpenSSH's form, with the pass phrase
        RsaOpenSsh, // OpenSSH's form, without a pass phrase
        RsaPem,     // PEM ("BEGIN RSA PRIVATE KEY"), with the pass phrase
        Ecdsa,      // P-256, OpenSSH's form, with the pass phrase
    };

    ~SshTestServer() { stop(); }

    // Whether sshd and ssh-keygen are installed.
    static bool installed();
    // What sshd needs before it runs as root: its privilege separation folder.
    static void PrepareSshdRun();

    // Makes a host key of the type ("ed25519", "ecdsa", "rsa"), the client keys and the
    // configuration for the user, and starts sshd; true once it listens, else the reason in
    // `error`. Called again, it starts over with a new host key on the same port. `extraConfig`
    // lines go at the configuration's end.
    bool start(const QString& user, QString& error, const QString& hostKeyType = "ed25519",
               const QByteArray& extraConfig = QByteArray());
    void stop();
    unsigned port() const { return m_port; }

    QString path(const QString& name) const { return m_folder.path(name); }
    QString hostPublicKeyFile() const { return path("host_key.pub"); }
    QString clientKeyFile(ClientKey kind = ClientKey::Ed25519) const;
    // The host's fingerprint as `ssh-keygen -lf` prints it ("SHA256:...").
    QString hostFingerprint(QString& error) const;
    QString describe() { return m_server.describe(); }
    // sshd's log so far.
    QByteArray log() { return m_server.errors(); }
    // Waits (pumping messages) until the log holds the text `count` times.
    bool waitForLog(const QByteArray& text, int count = 1);

private:
    bool makeClientKeys(QString& error);

    PeerFolder m_folder;
    PeerProcess m_server;
    unsigned m_port = 0;
};
