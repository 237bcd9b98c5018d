#pragma once
// A TCP relay on 127.0.0.1 between a client and a host that holds back what the host sends until
// it is released: the client is connected, but hears nothing from the host before then. Run by the
// test's event loop; one connection.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

class HeldRelay
{
public:
    HeldRelay();
    ~HeldRelay();
    HeldRelay(const HeldRelay&) = delete;
    HeldRelay& operator=(const HeldRelay&) = delete;

    // Listens on a free port of 127.0.0.1 and relays to the host's port there.
    bool Listen(quint16 hostPort);
    quint16 Port() const { return m_server.serverPort(); }
    // Passes what the host sent so far, and from now on everything as it comes.
    void Release();
    // True once a client is connected to the host through the relay.
    bool Connected() const;

private:
    void ForwardHost();

    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_client;
    QTcpSocket m_host;
    QByteArray m_held;
    quint16 m_hostPort = 0;
    bool m_released = false;
};
