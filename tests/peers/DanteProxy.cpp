/*
 * Composes a danted configuration from the options and runs the server with it on a loopback port.
 * The text that does not depend on the port is built once; the launch callback puts the port line
 * in front of it for whatever port startOnFreePort passes in.
 */
#include "tests/peers/DanteProxy.h"

#include "tests/peers/PeerNetwork.h"

#include <unistd.h>

QString DanteProxy::program()
{
    return PeerProcess::find("danted");
}

bool DanteProxy::start(const Options& options)
{
    const QString danted = program();
    if (danted.isEmpty() || !m_folder.isValid())
        return false;
    const char* method = options.userPassword ? "username" : "none";
    QByteArray config = QStringLiteral("logoutput: stderr\n"
                                       "external: 127.0.0.1\n"
                                       "clientmethod: none\n"
                                       "socksmethod: %1\n")
                            .arg(QLatin1String(method))
                            .toUtf8();
    if (::geteuid() == 0) {
        // Checking passwords needs root; everything else runs unprivileged.
        if (options.userPassword)
            config += "user.privileged: root\n";
        config += "user.unprivileged: nobody\n";
    }
    // Client rules judge the TCP connection to danted itself; the socks rules further down judge
    // the request made over it.
    config += "client pass {\n"
              "    from: 127.0.0.0/8 to: 0.0.0.0/0\n"
              "}\n";
    // The first rule that matches decides.
    if (options.blockedPort != 0)
        config += QStringLiteral("socks block {\n"
                                 "    from: 127.0.0.0/8 to: 127.0.0.1/32 port = %1\n"
                                 "    command: connect\n"
                                 "}\n")
                      .arg(options.blockedPort)
                      .toUtf8();
    config += "socks pass {\n"
              "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
              "    command: connect\n"
              "    protocol: tcp\n";
    if (options.userPassword)
        config += "    socksmethod: username\n";
    config += "}\n";
    // Each call rewrites danted.conf for its port, and danted starts only if that write succeeded.
    const auto launch = [&](unsigned port) {
        return m_folder.write("danted.conf",
                              "internal: 127.0.0.1 port = " + QByteArray::number(port) + '\n'
                                  + config)
            && m_process.start(danted, {"-f", m_folder.path("danted.conf"), "-p",
                                        m_folder.path("danted.pid")});
    };
    m_port = 0;
    return peers::startOnFreePort(m_process, m_port, launch,
                                  [this] { return m_process.describe(); }, m_failure);
}
