/*
 * Runs proftpd as a child process whose configuration, user files and log all lie in one test
 * folder. start() ends an earlier run, writes the user and group files, then passes
 * peers::startOnFreePort a function that writes the configuration for a given port and launches
 * the server. killSessions() finds the sessions through the listener's process id, so stop() calls
 * it while the listener still runs.
 */
#include "tests/peers/ProftpdServer.h"

#include "tests/peers/PeerNetwork.h"
#include "tests/peers/UnpackedPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

const UnpackedPeer kUnpacked(QStringLiteral("proftpd"));
const QString kProgram = QStringLiteral("usr/sbin/proftpd");

} // namespace

QString ProftpdServer::missing()
{
    if (const QString unpacked = kUnpacked.missing(kProgram); !unpacked.isEmpty())
        return unpacked;
    if (::geteuid() != 0)
        return QStringLiteral("proftpd needs root");
    return QString();
}

bool ProftpdServer::start(const Options& options, QString& error)
{
    stop();
    error = m_folder.startBlocker(missing());
    if (!error.isEmpty())
        return false;
    // The folder must exist before a login: it is the home in the passwd line below, and
    // "DefaultRoot ~" locks the user into it.
    QDir().mkpath(root());
    // The user, nobody, reaches its files through the folders of the test.
    QFile::setPermissions(m_folder.path("."), QFileDevice::Permissions(0x7755));
    // The user's password as crypt(3) keeps it (SHA-512), made by openssl.
    QProcess hasher;
    hasher.start(PeerProcess::find("openssl"), {"passwd", "-6", "-salt", "peertest", password()});
    const bool hashedOk = hasher.waitForFinished(PeerProcess::kDeadlineMs) && hasher.exitCode() == 0;
    // openssl ends the hash with a newline, which would break the passwd line in two if it stayed.
    const QByteArray hashed = hasher.readAllStandardOutput().trimmed();
    // crypt(3) marks SHA-512 hashes with "$6$", so other output counts as a failure even after
    // exit code 0.
    if (!hashedOk || !hashed.startsWith("$6$")) {
        error = QStringLiteral("cannot hash the password: ") + QString::fromLocal8Bit(hasher.readAllStandardError());
        return false;
    }
    const passwd* account = ::getpwuid(::geteuid());
    const group* team = ::getgrgid(::getegid());
    if (!account || !team) {
        error = QStringLiteral("the server's own account is unknown");
        return false;
    }
    // The user is nobody's account, so that the server's file rights hold for it.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        error = QStringLiteral("the nobody account is missing");
        return false;
    }
    // The passwd(5) order is name, hash, uid, gid, an empty comment, home and shell. With uid and
    // gid 65534 it gives "tester:$6$...:65534:65534::<root()>:/bin/sh".
    const QString users = QStringLiteral("%1:%2:%3:%4::%5:/bin/sh\n")
                              .arg(userName(), QString::fromLatin1(hashed))
                              .arg(nobody->pw_uid)
                              .arg(nobody->pw_gid)
                              .arg(root());
    // AuthOrder names only mod_auth_file.c, so logins are looked up in these two files and not in
    // the system's. The second line gives the user's gid a name.
    const QString groups = QStringLiteral("%1:x:%2:\nnobodies:x:%3:\n")
                               .arg(QString::fromLocal8Bit(team->gr_name))
                               .arg(::getegid())
                               .arg(nobody->pw_gid);
    // proftpd refuses user and group files that others can read.
    if (!m_folder.write("passwd", users.toUtf8(), 0600) || !m_folder.write("group", groups.toUtf8(), 0600)) {
        error = QStringLiteral("cannot write the user files");
        return false;
    }
    // Holds start()'s locals by reference, so it must not be called after start() returns. Each
    // call writes proftpd.conf anew for its port.
    const auto launch = [&](unsigned port) {
        // The first arg() fills %1; the second fills %2 to %8 in one pass, so a percent sign in a
        // path is not taken for a marker.
        QByteArray config = QStringLiteral("ServerType standalone\n"
                                           "DefaultServer on\n"
                                           "Port %1\n"
                                           "DefaultAddress 127.0.0.1\n"
                                           "UseIPv6 off\n"
                                           "User %2\n"
                                           "Group %3\n"
                                           "PidFile %4\n"
                                           "ScoreboardFile %5\n"
                                           "SystemLog %6\n"
                                           "DelayTable none\n"
                                           "WtmpLog off\n"
                                           "TransferLog none\n"
                                           "UseReverseDNS off\n"
                                           "RequireValidShell off\n"
                                           "AuthOrder mod_auth_file.c\n"
                                           "AuthUserFile %7\n"
                                           "AuthGroupFile %8\n"
                                           "RootLogin on\n"
                                           "DefaultRoot ~\n"
                                           "ShowSymlinks on\n"
                                           "AllowOverwrite on\n")
                                .arg(port)
                                .arg(QString::fromLocal8Bit(account->pw_name),
                                     QString::fromLocal8Bit(team->gr_name), m_folder.path("proftpd.pid"),
                                     m_folder.path("scoreboard"), m_folder.path("proftpd.log"),
                                     m_folder.path("passwd"), m_folder.path("group"))
                                .toUtf8();
        // A rate of 0 leaves the directive out; 200 adds "TransferRate RETR 200".
        if (options.downloadRate != 0)
            config += "TransferRate RETR " + QByteArray::number(options.downloadRate) + "\n";
        if (options.uploadRate != 0)
            config += "TransferRate STOR,APPE " + QByteArray::number(options.uploadRate) + "\n";
        if (options.storeRestart)
            config += "AllowStoreRestart on\n";
        // -n: in the foreground, -q: no start-up chatter.
        return m_folder.write("proftpd.conf", config)
            && kUnpacked.start(m_server, kProgram, {"-n", "-q", "-c", m_folder.path("proftpd.conf")});
    };
    m_port = 0;
    // describe() is passed as a function so that the log is read when the text is needed, not
    // before the launch.
    return peers::startOnFreePort(m_server, m_port, launch, [this] { return describe(); }, error);
}

// Linux lists the listener's child processes, separated by blanks, in this file under /proc. With
// "4211 4215 " both are signalled and the result is 2 if both signals succeed.
int ProftpdServer::killSessions()
{
    const qint64 listener = m_server.processId();
    if (listener <= 0)
        return 0;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(listener));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    int killed = 0;
    // An empty list still splits into one empty item; its conversion fails, so number stays false
    // and nothing is killed.
    for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
        bool number = false;
        const pid_t session = pid_t(pid.toLongLong(&number));
        // kill() takes 0 or a negative pid for a whole process group, hence the check for a
        // positive one. A session already gone makes kill() fail and is not counted.
        if (number && session > 0 && ::kill(session, SIGKILL) == 0)
            ++killed;
    }
    return killed;
}

void ProftpdServer::stop()
{
    // This comes first because the sessions get another parent once the listener ends, and could
    // then no longer be found through it.
    killSessions();
    m_server.stop();
}

QString ProftpdServer::describe()
{
    QFile log(m_folder.path("proftpd.log"));
    // Only the last 3000 bytes are kept, to hold failure messages short; a log that cannot be
    // opened gives an empty text.
    const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll().right(3000) : QByteArray();
    return m_server.describe() + QStringLiteral("\nlog:\n") + QString::fromLocal8Bit(text);
}
