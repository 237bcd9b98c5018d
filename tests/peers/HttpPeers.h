#pragma once
// HTTP peers on 127.0.0.1 for the web client and the news check: a test CA with a server
// certificate for 127.0.0.1 and localhost signed by it, Python's http.server over HTTPS and plain
// HTTP serving root(), a silent listener (connections complete, nothing is ever answered) and a
// recording proxy that logs each request line, tunnels CONNECT and forwards plain GETs.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

#include <memory>

class HttpPeers
{
public:
    enum Peer { Https = 1, Plain = 2, Silent = 4, Proxy = 8 };

    ~HttpPeers();

    // What is missing (python3, openssl), or an empty text.
    static QString missing();

    // Makes the CA and certificate and starts the peers asked for; false with the reason.
    bool start(int peers, QString& error);

    QString root() const { return m_folder.path(QStringLiteral("www")); }
    bool writeFile(const QString& name, const QByteArray& bytes) const;
    QString caFile() const { return m_folder.path(QStringLiteral("ca.pem")); }
    unsigned httpsPort() const { return m_ports[0]; }
    unsigned plainPort() const { return m_ports[1]; }
    unsigned silentPort() const { return m_ports[2]; }
    unsigned proxyPort() const { return m_ports[3]; }
    // The request lines the proxy saw, one a line.
    QByteArray proxyLog() const;

private:
    bool makeCertificates(QString& error);
    bool startPeer(int index, const QStringList& arguments, QString& error);

    PeerFolder m_folder;
    std::unique_ptr<PeerProcess> m_processes[4];
    unsigned m_ports[4] = {0, 0, 0, 0};
};
