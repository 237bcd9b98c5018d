#pragma once
// tinyproxy, the HTTP proxy, on 127.0.0.1 for the tests: CONNECT to the listed ports only
// (others get 403), optionally with Basic authentication.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>
#include <vector>

class TinyProxy
{
public:
    struct Options
    {
        std::vector<unsigned> connectPorts;
        // Both set: Basic authentication with these credentials.
        QString user;
        QString password;
    };

    // The program's path; empty when tinyproxy is not installed.
    static QString program();

    bool start(const Options& options);
    void stop() { m_process.stop(); }
    unsigned port() const { return m_port; }
    // A failed start's last port and the program's error; else the program's state.
    QString describe() { return m_failure.isEmpty() ? m_process.describe() : m_failure; }

private:
    PeerFolder m_folder;
    PeerProcess m_process;
    unsigned m_port = 0;
    QString m_failure;
};
