#pragma once
// pyftpdlib on 127.0.0.1 (or on ::1) for the FTP client's tests: a second, unrelated FTP server, plain or with
// explicit TLS (AUTH TLS, data connections protected). One user with a random password owns the
// folder root() with full rights; passive and active data connections are both allowed.
//
// pyftpdlib converts line ends in ASCII mode (CR LF on the wire, LF in its files), so ASCII
// transfers show whether TYPE A really went out. It runs as the current user; the system
// interpreter /usr/bin/python3 is used, the one the Debian package is installed for.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QString>

class PyftpdlibServer
{
public:
    enum class Tls { Plain, Explicit };
    // A fault the server plays on purpose.
    enum class Fault {
        None,
        StoreFull,        // an upload keeps its first 5 bytes and ends with 552
        RetrieveAborted,  // a download stops after 1000 bytes with 426
        RetrieveCut,      // a download stops after 1000 bytes, yet says 226
        SelfListing,      // every folder holds a folder "loop" that is that folder again
        Branching,        // every folder holds the folders "a" and "b" and a file named by its depth
        CloseOnThirdList, // the third listing, and every one after it, closes the connection
    };

    ~PyftpdlibServer() { stop(); }

    // What is missing for pyftpdlib to run here (TLS needs pyOpenSSL too), or an empty text.
    static QString missing(Tls tls = Tls::Plain);

    // Writes the server script and the certificate and starts the server; true once it listens,
    // else the reason in `error`. With refuseProtection (explicit TLS only) the server answers
    // PROT P with 534, as a server that cannot protect its data connections would. With
    // hostileNames its listings show the files "HOSTILE-1" to "HOSTILE-4" under names that try
    // to leave the client's folder ("../escaped.txt", an absolute name, "inner/../../up.txt",
    // "back\\slash.txt"). A fault other than None is played on every transfer or listing.
    bool start(Tls tls, QString& error, bool refuseProtection = false, bool hostileNames = false,
               Fault fault = Fault::None);
    void stop();
    // The address the next start listens on: "127.0.0.1" (the default) or "::1".
    void setAddress(const QString& address) { m_address = address; }
    // The next start makes the folder of the root a drop folder: the user may enter it and store
    // files there (permission "ew"), but not list it (LIST answers 550) nor make folders in it.
    void setDropFolder(const QString& name) { m_dropFolder = name; }

    unsigned port() const { return m_port; }
    QString root() const { return m_folder.path("root"); }
    QString certificateFile() const { return m_folder.path("cert.pem"); }
    QString userName() const { return QStringLiteral("peertest"); }
    QString password() const { return m_password; }
    // The server's log so far (what it wrote to its error output), whole.
    QString log() { return QString::fromLocal8Bit(m_server.errors()); }
    // The server's state and the end of its output, for failure messages.
    QString describe();

private:
    PeerFolder m_folder;
    PeerProcess m_server;
    QString m_password;
    QString m_address = QStringLiteral("127.0.0.1");
    QString m_dropFolder;
    unsigned m_port = 0;
};
