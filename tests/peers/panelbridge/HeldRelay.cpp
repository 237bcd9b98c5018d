/*
 * Client bytes go straight to the host socket, while host bytes gather in m_held, which
 * ForwardHost passes on only once released.
 */
#include "tests/peers/panelbridge/HeldRelay.h"

#include <QHostAddress>

HeldRelay::HeldRelay() = default;

HeldRelay::~HeldRelay()
{
    // Both connections drop at once, unsent bytes included, while the members the handlers use
    // still exist.
    m_host.abort();
    if (m_client)
        m_client->abort();
}

bool HeldRelay::Listen(quint16 hostPort)
{
    m_hostPort = hostPort;
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        QTcpSocket* client = m_server.nextPendingConnection();
        // A second client is dropped, so the first keeps the relay.
        if (!client || m_client) {
            delete client;
            return;
        }
        // Detached from the server, its parent, so that m_client alone owns it.
        client->setParent(nullptr);
        m_client.reset(client);
        QObject::connect(client, &QTcpSocket::readyRead, client,
                         [this] { m_host.write(m_client->readAll()); });
        QObject::connect(&m_host, &QTcpSocket::readyRead, &m_host, [this] { ForwardHost(); });
        m_host.connectToHost(QHostAddress::LocalHost, m_hostPort);
    });
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void HeldRelay::Release()
{
    m_released = true;
    // Without this, bytes already held would wait for the host's next readyRead.
    ForwardHost();
}

bool HeldRelay::Connected() const
{
    return m_client && m_host.state() == QAbstractSocket::ConnectedState;
}

void HeldRelay::ForwardHost()
{
    m_held += m_host.readAll();
    if (m_released && m_client && !m_held.isEmpty()) {
        m_client->write(m_held);
        m_held.clear();
    }
}
