#include "tests/peers/TinyProxy.h"

#include "tests/peers/PeerNetwork.h"

QString TinyProxy::program()
{
    return PeerProcess::find("tinyproxy");
}

bool TinyProxy::start(const Options& options)
{
    const QString tinyproxy = program();
    if (tinyproxy.isEmpty() || !m_folder.isValid())
        return false;
    QByteArray config = QStringLiteral("Listen 127.0.0.1\n"
                                       "Timeout 30\n"
                                       "MaxClients 20\n"
                                       "Allow 127.0.0.1\n"
                                       "LogLevel Info\n"
                                       "PidFile \"%1\"\n")
                            .arg(m_folder.path("tinyproxy.pid"))
                            .toUtf8();
    // With no ports given there is no ConnectPort line, and tinyproxy then allows CONNECT to any
    // port.
    for (const unsigned port : options.connectPorts)
        config += "ConnectPort " + QByteArray::number(port) + '\n';
    // A user without a password, or the reverse, leaves the proxy open without a login.
    if (!options.user.isEmpty() && !options.password.isEmpty())
        config += "BasicAuth " + options.user.toUtf8() + ' ' + options.password.toUtf8() + '\n';
    // -d: in the foreground, logging to its output.
    const auto launch = [&](unsigned port) {
        // The file is written anew for each launch, because the port is part of it.
        return m_folder.write("tinyproxy.conf", "Port " + QByteArray::number(port) + '\n' + config)
            && m_process.start(tinyproxy, {"-d", "-c", m_folder.path("tinyproxy.conf")});
    };
    m_port = 0;
    return peers::startOnFreePort(m_process, m_port, launch,
                                  [this] { return m_process.describe(); }, m_failure);
}
