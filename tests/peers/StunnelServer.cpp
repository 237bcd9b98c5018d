/*
 * Runs stunnel in the foreground with a single service that passes decrypted data to cat and sends
 * its output back over TLS. start() turns the Options into a configuration file and launches
 * stunnel on a free port.
 */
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
    const auto launch = [&](unsigned port) {
        // Built inside the launcher because the accept line holds the port. execArgs begins with
        // the program's own name, so "cat" alone means no arguments.
        QByteArray config = QStringLiteral("foreground = yes\n"
                                           "pid =\n"
                                           "debug = info\n"
                                           "[echo]\n"
                                           "accept = 127.0.0.1:%1\n"
                                           "cert = %2\n"
                                           "key = %3\n"
                                           "exec = %4\n"
                                           "execArgs = cat\n")
                                .arg(port)
                                .arg(options.certificate, options.key, cat)
                                .toUtf8();
        if (!options.highestVersion.isEmpty())
            config += "sslVersionMax = " + options.highestVersion.toUtf8() + '\n';
        // These lines land in the [echo] section, the last one opened. verifyPeer compares the
        // client's certificate itself with CAfile, so sharing an issuer is not enough.
        if (!options.clientCertificate.isEmpty())
            config += "requireCert = yes\nverifyPeer = yes\nCAfile = "
                + options.clientCertificate.toUtf8() + '\n';
        return m_folder.write("stunnel.conf", config)
            && m_process.start(stunnel, {m_folder.path("stunnel.conf")});
    };
    m_port = 0;
    QString error;
    return peers::startOnFreePort(m_process, m_port, launch, [this] { return m_process.describe(); },
                                  error);
}
