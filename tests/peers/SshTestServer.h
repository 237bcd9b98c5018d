#pragma once
// OpenSSH's server on 127.0.0.1 for the SSH client's tests: its own host key of a chosen type,
// public-key, password and keyboard-interactive logins (through PAM) for one user, and an
// encrypted client key in OpenSSH's format whose public half is authorised.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class SshTestServer
{
public:
    static constexpr char kPassphrase[] = "key pass phrase";

    ~SshTestServer() { stop(); }

    // Whether sshd and ssh-keygen are installed.
    static bool installed();
    // What sshd needs before it runs as root: its privilege separation folder.
    static void PrepareSshdRun();

    // Makes a host key of the type ("ed25519", "ecdsa", "rsa"), the client key and the
    // configuration for the user, and starts sshd; true once it listens, else the reason in
    // `error`. Called again, it starts over with a new host key on the same port.
    bool start(const QString& user, QString& error, const QString& hostKeyType = "ed25519");
    void stop();
    unsigned port() const { return m_port; }

    QString path(const QString& name) const { return m_folder.path(name); }
    QString hostPublicKeyFile() const { return path("host_key.pub"); }
    QString clientKeyFile() const { return path("client_key"); }
    // The host's fingerprint as `ssh-keygen -lf` prints it ("SHA256:...").
    QString hostFingerprint(QString& error) const;
    QString describe() { return m_server.describe(); }

private:
    PeerFolder m_folder;
    PeerProcess m_server;
    unsigned m_port = 0;
};
