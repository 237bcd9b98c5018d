#pragma once
// stunnel as a TLS server on 127.0.0.1 for the tests: it echoes what the client sends (the
// service runs cat). The certificate and key are the caller's files; options limit the TLS
// versions and may require a client certificate.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class StunnelServer
{
public:
    struct Options
    {
        QString certificate;
        QString key;
        // "TLSv1.2", ...: the highest version the server accepts; empty: the library's highest.
        QString highestVersion;
        // Not empty: a client certificate is required and must be this one (a PEM file).
        QString clientCertificate;
    };

    // The program's path; empty when stunnel is not installed.
    static QString program();

    bool start(const Options& options);
    void stop() { m_process.stop(); }
    unsigned port() const { return m_port; }
    QString describe() { return m_process.describe(); }

private:
    PeerFolder m_folder;
    PeerProcess m_process;
    unsigned m_port = 0;
};
