/*
 * Runs an sshd on loopback and an ssh client logged in to it, whose dynamic forwarding port serves
 * as the proxy. start() makes two key pairs in the temporary folder, writes the sshd configuration
 * and then brings up each process through peers::startOnFreePort with a launcher that takes the
 * port. The server has to come first, because the client's command line carries the port sshd
 * ended up on.
 */
#include "tests/peers/SshSocksForward.h"

#include "tests/peers/PeerNetwork.h"
#include "tests/peers/SshTestServer.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// sshd re-executes itself and needs its full path.
const char kSshd[] = "/usr/sbin/sshd";

QString currentUserName()
{
    // getpwuid gives null for a user id without an account entry; the empty name then makes
    // start() fail before it writes AllowUsers.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

bool SshSocksForward::installed()
{
    return !PeerProcess::find(kSshd).isEmpty() && !PeerProcess::find("ssh").isEmpty()
        && !PeerProcess::find("ssh-keygen").isEmpty();
}

bool SshSocksForward::start(QString& error)
{
    if (!installed()) {
        error = QStringLiteral("OpenSSH is not installed");
        return false;
    }
    if (!m_folder.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    SshTestServer::PrepareSshdRun();
    QByteArray errors;
    // The empty -N makes keys without a pass phrase: the client runs in BatchMode and could not
    // ask for one.
    for (const char* key : {"host_key", "client_key"}) {
        if (!PeerProcess::run(PeerProcess::find("ssh-keygen"),
                              {"-q", "-t", "ed25519", "-N", "", "-f", m_folder.path(key)},
                              &errors)) {
            error = QString::fromLocal8Bit(errors);
            return false;
        }
    }
    QFile::copy(m_folder.path("client_key.pub"), m_folder.path("authorized_keys"));

    const QString user = currentUserName();
    if (user.isEmpty()) {
        error = QStringLiteral("no user name for the current user");
        return false;
    }
    // No Port line here: launchServer puts it in front. StrictModes is off because sshd would
    // otherwise check the owner and modes of the key file and the folders above it, and this one
    // lies in a temporary folder.
    const QByteArray config =
        QStringLiteral("ListenAddress 127.0.0.1\n"
                       "HostKey %1\n"
                       "PidFile %2\n"
                       "AuthorizedKeysFile %3\n"
                       "StrictModes no\n"
                       "PubkeyAuthentication yes\n"
                       "PasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\n"
                       "UsePAM no\n"
                       "PermitRootLogin prohibit-password\n"
                       "AllowUsers %4\n"
                       "AllowTcpForwarding yes\n"
                       "LogLevel VERBOSE\n")
            .arg(m_folder.path("host_key"), m_folder.path("sshd.pid"),
                 m_folder.path("authorized_keys"), user)
            .toUtf8();
    unsigned sshPort = 0;
    const auto launchServer = [&](unsigned port) {
        return m_folder.write("sshd_config", "Port " + QByteArray::number(port) + '\n' + config)
            && m_server.start(kSshd, {"-D", "-e", "-f", m_folder.path("sshd_config")});
    };
    if (!peers::startOnFreePort(m_server, sshPort, launchServer,
                                [this] { return m_server.describe(); }, error))
        return false;

    // With ExitOnForwardFailure, ssh ends when it cannot listen on the port.
    const auto launchClient = [&](unsigned port) {
        // -F /dev/null keeps the user's own ssh configuration out, and IdentitiesOnly keeps an
        // agent's keys from being offered. The host key is new for each test, so it is accepted
        // unseen and not remembered.
        return m_client.start(PeerProcess::find("ssh"),
                              {"-N", "-F", "/dev/null", "-D",
                               QStringLiteral("127.0.0.1:%1").arg(port), "-p",
                               QString::number(sshPort), "-i", m_folder.path("client_key"), "-o",
                               "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o",
                               "ExitOnForwardFailure=yes", "-o", "UserKnownHostsFile=/dev/null",
                               "-o", "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR",
                               user + "@127.0.0.1"});
    };
    // Cleared so that an earlier port is not kept; SshTestServer::start leaves its m_port alone
    // for the opposite effect.
    m_proxyPort = 0;
    return peers::startOnFreePort(m_client, m_proxyPort, launchClient,
                                  [this] { return describe(); }, error);
}

void SshSocksForward::stop()
{
    m_client.stop();
    m_server.stop();
}
