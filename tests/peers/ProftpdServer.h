#pragma once
// proftpd on 127.0.0.1 for the FTP client's tests, run from its unpacked Debian package (its
// package conflicts with vsftpd's; tools/install-deps unpacks it under /opt/peer-servers). One
// user, with a password of the test, logs in to root(), which the test fills; its files are
// nobody's, so the test's files are read by the rights of others. Downloads can be
// slowed to a rate, and the sessions (one process each) killed as a server that dies would.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class ProftpdServer
{
public:
    struct Options
    {
        // The most kilobytes a second one download moves; 0 without a limit.
        unsigned downloadRate = 0;
        // The same for one upload (STOR or APPE).
        unsigned uploadRate = 0;
        // Whether an upload may go on from a restart point (REST before STOR, or APPE); proftpd
        // refuses both unless told.
        bool storeRestart = false;
    };

    ~ProftpdServer() { stop(); }

    // What is missing for proftpd to run here, or an empty text.
    static QString missing();

    bool start(const Options& options, QString& error);
    void stop();
    // Kills every session process at once (SIGKILL); the listener stays. The number killed.
    int killSessions();

    unsigned port() const { return m_port; }
    QString root() const { return m_folder.path("root"); }
    static QString userName() { return QStringLiteral("tester"); }
    static QString password() { return QStringLiteral("proftpd-secret"); }
    // The server's state and its log, for failure messages.
    QString describe();

private:
    PeerFolder m_folder;
    PeerProcess m_server;
    unsigned m_port = 0;
};
