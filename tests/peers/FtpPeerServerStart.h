#pragma once
// What the FTP servers of the peer tests (vsftpd, pyftpdlib) share: the server's certificate for
// 127.0.0.1.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ftppeers {

// A self-signed certificate for 127.0.0.1 and localhost, "cert.pem" with its key "key.pem" in the
// folder, made unless it is there already; false with openssl's complaint in `error`.
inline bool makeLoopbackCertificate(const PeerFolder& folder, QString& error)
{
    if (QFile::exists(folder.path("cert.pem")))
        return true;
    QByteArray errors;
    if (!folder.makeCertificate(PeerProcess::find("openssl"), "/CN=127.0.0.1",
                                "IP:127.0.0.1,DNS:localhost", &errors)) {
        error = QString::fromLocal8Bit(errors);
        return false;
    }
    return true;
}

} // namespace ftppeers
