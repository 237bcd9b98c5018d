/*
 * Prepares a folder tree, an optional system account and a configuration file, then runs vsftpd on
 * them in the foreground. start() goes from checks to folders, account, configuration text and
 * launch, and gives up at the first step that reports a failure, with the reason in `error`. The
 * launch step writes the configuration anew for the port it is given. The folder, the account and
 * the port belong to the object and survive stop(), so a later start() reuses them; describe()
 * joins the process state with the files vsftpd leaves in the folder.
 */
#include "tests/peers/VsftpdServer.h"

#include <QProcess>

#include "tests/peers/FtpPeerServerStart.h"
#include "tests/peers/PeerNetwork.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False for an unknown account as well as for a failed chown. getpwnam returns storage that its
// next call may overwrite, so the entry is used at once.
bool vsftpdChown(const QString& path, const QString& user)
{
    const QByteArray name = user.toLocal8Bit();
    const passwd* account = ::getpwnam(name.constData());
    return account
        && ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

// chmod sets the mode exactly, whereas the mode of a newly made folder is cut down by the
// process's umask.
bool vsftpdChmod(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// The checks run in order and the first failure is the one reported, so a machine lacking several
// things names them one run at a time.
QString VsftpdServer::missing()
{
    if (PeerProcess::find("vsftpd").isEmpty())
        return QStringLiteral("vsftpd (package vsftpd) is not installed");
    if (PeerProcess::find("openssl").isEmpty())
        return QStringLiteral("openssl (package openssl) is not installed");
    if (::geteuid() != 0)
        return QStringLiteral("vsftpd needs root");
    if (!::getpwnam("ftp"))
        return QStringLiteral("the ftp account of vsftpd's anonymous sessions is missing");
    return QString();
}

bool VsftpdServer::start(const Options& options, QString& error)
{
    // Ends the server of an earlier start before its folders and configuration are changed.
    stop();
    error = m_folder.startBlocker(missing());
    if (!error.isEmpty())
        return false;
    // The sessions run as other accounts and must reach their folders.
    vsftpdChmod(m_folder.path("."), 0755);

    if (!ftppeers::makeLoopbackCertificate(m_folder, error))
        return false;

    // mkpath accepts folders that already exist, so a second start passes here. The file below can
    // be rewritten then too, although its folder is already 0555: root is not held back by the
    // missing write bit.
    QDir folder(m_folder.path("."));
    folder.mkpath("anon/pub");
    folder.mkpath("empty");
    folder.mkpath("local");
    m_folder.write("anon/readme.txt", "anon file\n", 0644);
    // The anonymous root must not be writable; its upload folder must be, by the ftp account.
    if (!vsftpdChmod(anonymousRoot(), 0555) || !vsftpdChown(uploadFolder(), "ftp")
        || !vsftpdChmod(uploadFolder(), 0755)) {
        error = QStringLiteral("cannot prepare the anonymous folders");
        return false;
    }

    if (options.localUser) {
        // The account object is made once and kept for later starts; without a local user it stays
        // null, and userName() and password() return empty texts.
        if (!m_account)
            m_account = std::make_unique<SshTestAccount>();
        if (!m_account->make(error))
            return false;
        if (!vsftpdChown(localRoot(), m_account->name()) || !vsftpdChmod(localRoot(), 0755)) {
            error = QStringLiteral("cannot hand the local folder to the test account");
            return false;
        }
        // vsftpd changes into the user's home before it goes to local_root: the account (made
        // without a home) gets the local folder as its home.
        const QString usermod = PeerProcess::find(QStringLiteral("usermod"));
        // Without -m, usermod only changes the home recorded for the account and moves no files.
        // QProcess::execute gives a negative value when the program cannot start or crashes, so
        // the test against 0 covers those cases as well.
        if (usermod.isEmpty()
            || QProcess::execute(usermod, {QStringLiteral("-d"), localRoot(), m_account->name()})
                   != 0) {
            error = QStringLiteral("cannot give the test account its home folder");
            return false;
        }
    }

    const auto yesNo = [](bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); };
    const bool tls = options.tls != Tls::Plain;
    // background=NO keeps vsftpd the very process that m_server started. allow_writeable_chroot is
    // needed because the local user owns the folder it is locked into, which vsftpd otherwise
    // refuses. The five values go into one arg() call, which replaces all markers in a single
    // pass: a path containing something like %4 is not expanded again.
    QString config = QStringLiteral(
                         "listen=YES\n"
                         "listen_ipv6=NO\n"
                         "listen_address=127.0.0.1\n"
                         "background=NO\n"
                         "seccomp_sandbox=NO\n"
                         "secure_chroot_dir=%1\n"
                         "vsftpd_log_file=%2\n"
                         "xferlog_enable=YES\n"
                         "log_ftp_protocol=YES\n"
                         "pasv_enable=YES\n"
                         "pasv_address=127.0.0.1\n"
                         "port_enable=YES\n"
                         "connect_from_port_20=NO\n"
                         "write_enable=YES\n"
                         "anonymous_enable=YES\n"
                         "anon_root=%3\n"
                         "no_anon_password=YES\n"
                         "anon_upload_enable=YES\n"
                         "anon_mkdir_write_enable=YES\n"
                         "anon_other_write_enable=YES\n"
                         "anon_umask=022\n"
                         "local_enable=%4\n"
                         "local_root=%5\n"
                         "local_umask=022\n"
                         "chroot_local_user=YES\n"
                         "allow_writeable_chroot=YES\n"
                         "pam_service_name=vsftpd\n"
                         "delay_failed_login=0\n")
                         .arg(m_folder.path("empty"), m_folder.path("vsftpd.log"), anonymousRoot(),
                              yesNo(options.localUser), localRoot());
    config += QStringLiteral("ssl_enable=%1\n").arg(yesNo(tls));
    // Zero writes no line at all, which leaves vsftpd's own default in force; the same goes for
    // the idle time below.
    if (options.localMaxRate != 0)
        config += QStringLiteral("local_max_rate=%1\n").arg(options.localMaxRate);
    if (options.idleSeconds != 0)
        config += QStringLiteral("idle_session_timeout=%1\n").arg(options.idleSeconds);
    // These lines are left out for plain FTP. With TLS on, logins and data must be encrypted for
    // anonymous and local users alike, so a client that skips AUTH TLS in the explicit form cannot
    // log in.
    if (tls)
        config += QStringLiteral("rsa_cert_file=%1\n"
                                 "rsa_private_key_file=%2\n"
                                 "allow_anon_ssl=YES\n"
                                 "force_local_logins_ssl=YES\n"
                                 "force_local_data_ssl=YES\n"
                                 "force_anon_logins_ssl=YES\n"
                                 "force_anon_data_ssl=YES\n"
                                 "require_ssl_reuse=%3\n"
                                 "ssl_request_cert=NO\n"
                                 "ssl_ciphers=HIGH\n"
                                 "implicit_ssl=%4\n")
                      .arg(certificateFile(), m_folder.path("key.pem"),
                           yesNo(options.requireSslReuse),
                           yesNo(options.tls == Tls::Implicit));

    // vsftpd writes its start-up complaints to descriptor 0, where inetd would put the socket:
    // a read-write file there keeps them. Started again, it keeps its port: its clients know it.
    const QString startupErrors = m_folder.path("startup.err");
    // The port is added to a copy of the text, so each call writes a file with exactly one
    // listen_port line.
    const auto launch = [&](unsigned port) {
        const QString withPort = config + QStringLiteral("listen_port=%1\n").arg(port);
        if (!m_folder.write("vsftpd.conf", withPort.toLocal8Bit(), 0600)) {
            error = QStringLiteral("cannot write vsftpd.conf");
            return false;
        }
        // Drops the complaints of an earlier launch, so that describe() shows only those of the
        // latest one.
        QFile::remove(startupErrors);
        // The words after the script become $0, $1 and $2, so the paths need no quoting of their
        // own. The shell opens the file on descriptor 0, creating it if needed, and exec then puts
        // vsftpd in the shell's place, under the process m_server watches.
        return m_server.start("/bin/sh", {"-c", "exec \"$0\" \"$1\" 0<>\"$2\"",
                                          PeerProcess::find("vsftpd"),
                                          m_folder.path("vsftpd.conf"), startupErrors});
    };
    return peers::startOnFreePort(m_server, m_port, launch, [this] { return describe(); }, error);
}

// The port, the account and the files stay, so log() and describe() can still be read after the
// server has ended.
void VsftpdServer::stop()
{
    m_server.stop();
}

QString VsftpdServer::log() const
{
    QFile file(m_folder.path("vsftpd.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Takes the last 400 bytes of the start-up file and the last 1500 of the log, where the latest
// events stand. A file that cannot be opened, such as a log not yet written, is left out.
QString VsftpdServer::describe()
{
    QFile startup(m_folder.path("startup.err"));
    QFile log(m_folder.path("vsftpd.log"));
    QString text = m_server.describe();
    if (startup.open(QIODevice::ReadOnly))
        text += QStringLiteral("; start-up: ") + QString::fromLocal8Bit(startup.readAll().right(400));
    if (log.open(QIODevice::ReadOnly))
        text += QStringLiteral("; log: ") + QString::fromLocal8Bit(log.readAll().right(1500));
    return text;
}
