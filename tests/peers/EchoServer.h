#pragma once
// A TCP echo server on the loopback address (127.0.0.1 or ::1), run by the test's own event
// loop: every byte a connection sends comes back to it. The target behind the proxies.

#include "platform/AsyncSocket.h"

#include <QByteArray>
#include <memory>
#include <vector>

class EchoServer : public platform::AsyncSocket
{
public:
    explicit EchoServer(bool ipv6 = false);
    ~EchoServer() override;

    // 0 when the server could not listen.
    unsigned port() const { return m_port; }
    // Connections accepted so far.
    int connectionCount() const { return m_accepted; }

protected:
    void onAccept(int error) override;

private:
    class Connection : public platform::AsyncSocket
    {
    protected:
        void onReceive(int error) override;
        void onSend(int error) override;

    private:
        void flush();
        QByteArray m_pending;
    };

    std::vector<std::unique_ptr<Connection>> m_connections;
    unsigned m_port = 0;
    int m_accepted = 0;
};
