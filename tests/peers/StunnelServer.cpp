#include "tests/peers/StunnelServer.h"

#include "tests/peers/PeerNetwork.h"

QString StunnelServer::program()
{
    return PeerProcess::find("stunnel4");
}

bool StunnelServer::start(const Options& options)
{
    const QString stunnel = program();
    const QString cat = PeerProcess::find("cat");
    if (stunnel.isEmpty() || cat.isEmpty() || !m_folder.isValid())
        return false;
    m_port = peers::freePort();
    QByteArray config = QStringLiteral("foreground = yes\n"
                                       "pid =\n"
                                       "debug = info\n"
                                       "[echo]\n"
                                       "accept = 127.0.0.1:%1\n"
                                       "cert = %2\n"
                                       "key = %3\n"
                                       "exec = %4\n"
                                       "execArgs = cat\n")
                            .arg(m_port)
                            .arg(options.certificate, options.key, cat)
                            .toUtf8();
    if (!options.highestVersion.isEmpty())
        config += "sslVersionMax = " + options.highestVersion.toUtf8() + '\n';
    if (!options.clientCertificate.isEmpty())
        config += "requireCert = yes\nverifyPeer = yes\nCAfile = "
            + options.clientCertificate.toUtf8() + '\n';
    if (!m_folder.write("stunnel.conf", config))
        return false;
    if (!m_process.start(stunnel, {m_folder.path("stunnel.conf")}))
        return false;
    return peers::waitListening(m_port);
}
