#include "tests/peers/PureFtpdServer.h"

#include "tests/peers/PeerNetwork.h"
#include "tests/peers/UnpackedPeer.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const UnpackedPeer kUnpacked(QStringLiteral("pure-ftpd"));
const QString kProgram = QStringLiteral("usr/sbin/pure-ftpd");

} // namespace

QString PureFtpdServer::missing()
{
    if (const QString unpacked = kUnpacked.missing(kProgram); !unpacked.isEmpty())
        return unpacked;
    if (!SshTestAccount::possible())
        return QStringLiteral("pure-ftpd's test account needs root and useradd");
    return QString();
}

bool PureFtpdServer::start(QString& error)
{
    stop();
    error = m_folder.startBlocker(missing());
    if (!error.isEmpty())
        return false;
    if (!m_account.make(error))
        return false;
    // The account's home is the folder the test fills; the server locks the user in it.
    QDir().mkpath(root());
    const passwd* account = ::getpwnam(userName().toLocal8Bit().constData());
    if (!account || ::chmod(QFile::encodeName(m_folder.path(".")).constData(), 0755) != 0
        || ::chown(QFile::encodeName(root()).constData(), account->pw_uid, account->pw_gid) != 0
        || !PeerProcess::run(PeerProcess::find("usermod"), {"-d", root(), userName()})) {
        error = QStringLiteral("cannot give the test account its home");
        return false;
    }
    // -l unix: system accounts, -E: no anonymous users, -A: each user locked in the home,
    // -H: no name look-ups. It stays in the foreground.
    const auto launch = [this](unsigned port) {
        return kUnpacked.start(m_server, kProgram,
                               {"-S", QStringLiteral("127.0.0.1,%1").arg(port), "-l", "unix", "-E",
                                "-A", "-H"});
    };
    m_port = 0;
    return peers::startOnFreePort(m_server, m_port, launch, [this] { return describe(); }, error);
}
