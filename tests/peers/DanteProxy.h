#pragma once
// danted, the SOCKS server, on 127.0.0.1 for the tests: SOCKS4 and SOCKS5 without
// authentication (optionally refusing connections to one port by a rule), or SOCKS5 with user
// name and password checked against the system's accounts (which needs root: danted must read
// the shadow file).

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class DanteProxy
{
public:
    struct Options
    {
        // Connections to this port of 127.0.0.1 are refused (0: none).
        unsigned blockedPort = 0;
        // SOCKS5 user name and password instead of no authentication.
        bool userPassword = false;
    };

    // The program's path; empty when dante-server is not installed.
    static QString program();

    // Writes the configuration and starts danted; true once it listens.
    bool start(const Options& options);
    void stop() { m_process.stop(); }
    unsigned port() const { return m_port; }
    // For failure messages.
    // A failed start's last port and the program's error; else the program's state.
    QString describe() { return m_failure.isEmpty() ? m_process.describe() : m_failure; }

private:
    PeerFolder m_folder;
    PeerProcess m_process;
    unsigned m_port = 0;
    QString m_failure;
};
