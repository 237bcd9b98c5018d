#pragma once
// OpenSSH's dynamic forwarding as a SOCKS proxy (SOCKS4, SOCKS4a and SOCKS5 without
// authentication) on 127.0.0.1: a private sshd that lets the current user in with a key made for
// the test, and an ssh client whose -D port is the proxy.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class SshSocksForward
{
public:
    ~SshSocksForward() { stop(); }

    // Whether sshd, ssh and ssh-keygen are installed.
    static bool installed();

    // Makes the keys and the configuration, starts sshd and the client; true once the proxy
    // listens. The failure, if any, is in `error`.
    bool start(QString& error);
    // The client first: sshd's session processes end with their connection.
    void stop();
    unsigned port() const { return m_proxyPort; }
    QString describe() { return m_client.describe() + u'\n' + m_server.describe(); }

private:
    PeerFolder m_folder;
    PeerProcess m_server;
    PeerProcess m_client;
    unsigned m_proxyPort = 0;
};
