#pragma once
// An FTP proxy of the "USER user@host" kind on 127.0.0.1 for the tests: it takes one control
// connection at a time, relays it to a fixed server, passes "USER name@host" on as "USER name",
// and records every command line a client sent it.

#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

class FtpRecordingProxy
{
public:
    explicit FtpRecordingProxy(unsigned serverPort);
    ~FtpRecordingProxy();
    FtpRecordingProxy(const FtpRecordingProxy&) = delete;
    FtpRecordingProxy& operator=(const FtpRecordingProxy&) = delete;

    // 0 when the proxy could not listen.
    unsigned port() const { return m_port; }
    QStringList commands() const;
    int connections() const { return m_connections; }

private:
    void Run();
    void Relay(int client);

    unsigned m_serverPort;
    unsigned m_port = 0;
    int m_listener = -1;
    int m_stopFd = -1;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QStringList m_commands;
    std::thread m_thread;
};
