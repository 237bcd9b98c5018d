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
    m_port = peers::freePort();
    QByteArray config = QStringLiteral("Port %1\n"
                                       "Listen 127.0.0.1\n"
                                       "Timeout 30\n"
                                       "MaxClients 20\n"
                                       "Allow 127.0.0.1\n"
                                       "LogLevel Info\n"
                                       "PidFile \"%2\"\n")
                            .arg(m_port)
                            .arg(m_folder.path("tinyproxy.pid"))
                            .toUtf8();
    for (const unsigned port : options.connectPorts)
        config += "ConnectPort " + QByteArray::number(port) + '\n';
    if (!options.user.isEmpty() && !options.password.isEmpty())
        config += "BasicAuth " + options.user.toUtf8() + ' ' + options.password.toUtf8() + '\n';
    if (!m_folder.write("tinyproxy.conf", config))
        return false;
    // -d: in the foreground, logging to its output.
    if (!m_process.start(tinyproxy, {"-d", "-c", m_folder.path("tinyproxy.conf")}))
        return false;
    return peers::waitListening(m_port);
}
