#pragma once
// An FTP proxy of the "USER user@host" kind on 127.0.0.1 for the tests: it takes one control
// connection at a time, relays it to a fixed server, passes "USER name@host" on as "USER name",
// and records every command line a client sent it.

#include "tests/peers/LoopbackAcceptor.h"

#include <QStringList>

#include <atomic>
#include <mutex>

class FtpRecordingProxy
{
public:
    explicit FtpRecordingProxy(unsigned serverPort);
    ~FtpRecordingProxy();
    FtpRecordingProxy(const FtpRecordingProxy&) = delete;
    FtpRecordingProxy& operator=(const FtpRecordingProxy&) = delete;

    // 0 when the proxy could not listen.
    unsigned port() const { return m_acceptor.port(); }
    QStringList commands() const;
    int connections() const { return m_connections; }

private:
    void Relay(int client);

    unsigned m_serverPort;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QStringList m_commands;
    // Last: it stops (and with it the relay under way) before the rest goes.
    LoopbackAcceptor m_acceptor;
};
