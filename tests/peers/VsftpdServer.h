#pragma once
// vsftpd on 127.0.0.1 for the FTP client's tests, in a folder of its own: plain FTP, explicit
// FTPS (AUTH TLS) or implicit FTPS (TLS from the first byte), with a self-signed certificate made
// for the test and, when asked, the rule that data connections must resume the control
// connection's TLS session.
//
// Anonymous users see the folder anonymousRoot() (not writable, as vsftpd insists) holding
// "readme.txt" and the writable upload folder "pub". With a local user, a system account made
// for the test logs in by password into localRoot(), which it owns. Passive and active data
// connections are both allowed.
//
// vsftpd needs root (it changes to the ftp account for anonymous sessions). Each session is a
// process of its own that outlives the listener until its client quits; stop() ends them all.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/SshTestAccount.h"

#include <QString>

#include <memory>

class VsftpdServer
{
public:
    enum class Tls { Plain, Explicit, Implicit };

    struct Options
    {
        Tls tls = Tls::Plain;
        // Data connections that do not resume the control connection's TLS session are refused.
        bool requireSslReuse = false;
        // Also a local user with a password (a system account made for the test).
        bool localUser = false;
        // The most bytes a second one transfer of the local user moves; 0 without a limit.
        unsigned localMaxRate = 0;
        // Seconds an idle session is kept before the server ends it ("421 Timeout."); 0 for
        // vsftpd's own time.
        unsigned idleSeconds = 0;
    };

    ~VsftpdServer() { stop(); }

    // What is missing for vsftpd to run here, or an empty text.
    static QString missing();

    // Makes the folders, the certificate and the configuration and starts vsftpd; true once it
    // listens, else the reason in `error`.
    bool start(const Options& options, QString& error);
    void stop();

    unsigned port() const { return m_port; }
    QString anonymousRoot() const { return m_folder.path("anon"); }
    QString uploadFolder() const { return m_folder.path("anon/pub"); }
    QString localRoot() const { return m_folder.path("local"); }
    // The certificate the server presents (subject and names 127.0.0.1 / localhost).
    QString certificateFile() const { return m_folder.path("cert.pem"); }
    QString userName() const { return m_account ? m_account->name() : QString(); }
    QString password() const { return m_account ? m_account->password() : QString(); }
    // The server's log as it is now, whole.
    QString log() const;
    // The server's state and the end of its log, for failure messages.
    QString describe();

private:
    PeerFolder m_folder;
    PeerProcess m_server;
    std::unique_ptr<SshTestAccount> m_account;
    unsigned m_port = 0;
};
