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
    for (const char* key : {"host_key", "client_key"}) {
        if (!PeerProcess::run(PeerProcess::find("ssh-keygen"),
                              {"-q", "-t", "ed25519", "-N", "", "-f", m_folder.path(key)},
                              &errors)) {
            error = QString::fromLocal8Bit(errors);
            return false;
        }
    }
    QFile::copy(m_folder.path("client_key.pub"), m_folder.path("authorized_keys"));

    const unsigned sshPort = peers::freePort();
    const QString user = currentUserName();
    if (user.isEmpty()) {
        error = QStringLiteral("no user name for the current user");
        return false;
    }
    const QByteArray config =
        QStringLiteral("Port %1\n"
                       "ListenAddress 127.0.0.1\n"
                       "HostKey %2\n"
                       "PidFile %3\n"
                       "AuthorizedKeysFile %4\n"
                       "StrictModes no\n"
                       "PubkeyAuthentication yes\n"
                       "PasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\n"
                       "UsePAM no\n"
                       "PermitRootLogin prohibit-password\n"
                       "AllowUsers %5\n"
                       "AllowTcpForwarding yes\n"
                       "LogLevel VERBOSE\n")
            .arg(sshPort)
            .arg(m_folder.path("host_key"), m_folder.path("sshd.pid"),
                 m_folder.path("authorized_keys"), user)
            .toUtf8();
    if (!m_folder.write("sshd_config", config)
        || !m_server.start(kSshd, {"-D", "-e", "-f", m_folder.path("sshd_config")})
        || !peers::waitListening(sshPort)) {
        error = m_server.describe();
        return false;
    }

    m_proxyPort = peers::freePort();
    if (!m_client.start(PeerProcess::find("ssh"),
                        {"-N", "-F", "/dev/null", "-D",
                         QStringLiteral("127.0.0.1:%1").arg(m_proxyPort), "-p",
                         QString::number(sshPort), "-i", m_folder.path("client_key"), "-o",
                         "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o",
                         "ExitOnForwardFailure=yes", "-o", "UserKnownHostsFile=/dev/null", "-o",
                         "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR",
                         user + "@127.0.0.1"})
        || !peers::waitListening(m_proxyPort)) {
        error = describe();
        return false;
    }
    return true;
}

void SshSocksForward::stop()
{
    m_client.stop();
    m_server.stop();
}
