#pragma once
// pure-ftpd on 127.0.0.1 for the FTP client's tests, run from its unpacked Debian package (its
// package conflicts with vsftpd's; tools/install-deps unpacks it under /opt/peer-servers). A
// system account made for the test (SshTestAccount) logs in by password to root(), its home,
// which the test fills.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/SshTestAccount.h"

#include <QString>

class PureFtpdServer
{
public:
    ~PureFtpdServer() { stop(); }

    // What is missing for pure-ftpd to run here, or an empty text.
    static QString missing();

    bool start(QString& error);
    void stop() { m_server.stop(); }

    unsigned port() const { return m_port; }
    QString root() const { return m_folder.path("root"); }
    QString userName() const { return m_account.name(); }
    QString password() const { return m_account.password(); }
    QString describe() { return m_server.describe(); }

private:
    PeerFolder m_folder;
    PeerProcess m_server;
    SshTestAccount m_account;
    unsigned m_port = 0;
};
