/*
 * Runs a private sshd that admits one user and makes the keys for both sides. start() ends an
 * earlier process, replaces the host key, makes the client keys if the Ed25519 one is absent, then
 * writes the configuration and launches sshd. A restart therefore changes the host's identity
 * while clients keep their keys and port. The kClientKeys table drives both the making of key
 * files and their lookup, and sshd's error output is the log that waitForLog() searches.
 */
#include "tests/peers/SshTestServer.h"

#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerPatience.h"

#include "platform/MessagePump.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// sshd re-executes itself and needs its full path.
const char kSshdProgram[] = "/usr/sbin/sshd";

struct ClientKeyKind
{
    SshTestServer::ClientKey kind;
    // A name within the server's folder; ssh-keygen puts the public half beside it with ".pub"
    // added.
    const char* file;
    QStringList keygenArguments; // beside -q, -N and -f
    // True makes the key with kPassphrase, false with an empty one.
    bool encrypted;
};

// A new ClientKey value needs a row here: without one no key is made for it and clientKeyFile()
// returns an empty string.
const ClientKeyKind kClientKeys[] = {
    {SshTestServer::ClientKey::Ed25519, "client_key", {"-t", "ed25519"}, true},
    {SshTestServer::ClientKey::RsaOpenSsh, "client_rsa", {"-t", "rsa", "-b", "2048"}, false},
    {SshTestServer::ClientKey::RsaPem, "client_rsa.pem", {"-t", "rsa", "-b", "2048", "-m", "PEM"},
     true},
    {SshTestServer::ClientKey::Ecdsa, "client_ecdsa", {"-t", "ecdsa", "-b", "256"}, true},
};

} // namespace

bool SshTestServer::installed()
{
    return !PeerProcess::find(kSshdProgram).isEmpty()
        && !PeerProcess::find("ssh-keygen").isEmpty();
}

void SshTestServer::PrepareSshdRun()
{
    // sshd run as root refuses to start without its privilege separation folder.
    if (::geteuid() == 0 && !QDir("/run/sshd").exists()) {
        // The mode mkpath gives depends on the umask, so chmod sets it outright: sshd also refuses
        // this folder when group or others can write to it.
        QDir().mkpath("/run/sshd");
        ::chmod("/run/sshd", 0755);
    }
}

bool SshTestServer::start(const QString& user, QString& error, const QString& hostKeyType,
                          const QByteArray& extraConfig)
{
    // The old process has to release the port before sshd can listen on it again, and its host key
    // files are about to be replaced.
    stop();
    if (!installed()) {
        error = QStringLiteral("OpenSSH's server is not installed");
        return false;
    }
    if (!m_folder.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    PrepareSshdRun();
    const QString keygen = PeerProcess::find("ssh-keygen");
    QByteArray errors;
    // ssh-keygen asks before it overwrites a key file, and nobody is there to answer.
    QFile::remove(path("host_key"));
    QFile::remove(path("host_key.pub"));
    QStringList hostKey{"-q", "-t", hostKeyType, "-N", "", "-f", path("host_key")};
    if (hostKeyType == QLatin1String("rsa"))
        hostKey << "-b" << "2048"; // the smallest size OpenSSH still likes, and quick to make
    if (!PeerProcess::run(keygen, hostKey, &errors)) {
        error = QString::fromLocal8Bit(errors);
        return false;
    }
    if (!QFile::exists(clientKeyFile()) && !makeClientKeys(error))
        return false;

    QByteArray config =
        QStringLiteral("ListenAddress 127.0.0.1\n"
                       "HostKey %1\n"
                       "PidFile %2\n"
                       "AuthorizedKeysFile %3\n"
                       "StrictModes no\n"
                       "PubkeyAuthentication yes\n"
                       "PasswordAuthentication yes\n"
                       "KbdInteractiveAuthentication yes\n"
                       "UsePAM yes\n"
                       "PermitRootLogin prohibit-password\n"
                       "AllowUsers %4\n"
                       "PrintMotd no\n"
                       "LogLevel DEBUG3\n")
            .arg(path("host_key"), path("sshd.pid"), path("authorized_keys"), user)
            .toUtf8();
    // For most keywords sshd keeps the first value it reads, so these lines can add settings but
    // rarely change one from above: a second "PasswordAuthentication no" would have no effect.
    // Being last, they may also open a Match block.
    config += extraConfig;
    // Started again, it keeps its port: its clients know it.
    const auto launch = [&](unsigned port) {
        // The file is written anew for the port at hand. -D keeps sshd in the foreground as
        // m_server's own process, and -e sends its log to standard error, where log() reads it.
        return m_folder.write("sshd_config", "Port " + QByteArray::number(port) + '\n' + config)
            && m_server.start(kSshdProgram, {"-D", "-e", "-f", path("sshd_config")});
    };
    return peers::startOnFreePort(m_server, m_port, launch, [this] { return describe(); },
                                  error);
}

void SshTestServer::stop()
{
    m_server.stop();
}

QString SshTestServer::hostFingerprint(QString& error) const
{
    QProcess keygen;
    keygen.start(PeerProcess::find("ssh-keygen"),
                 {"-l", "-E", "sha256", "-f", hostPublicKeyFile()});
    // waitForFinished also returns false when the program never started, so this one test covers
    // that, a timeout and an error exit.
    if (!keygen.waitForFinished(PeerProcess::kDeadlineMs) || keygen.exitCode() != 0) {
        error = QString::fromLocal8Bit(keygen.readAllStandardError());
        return QString();
    }
    // "256 SHA256:... comment (ED25519)"
    const QList<QByteArray> fields = keygen.readAllStandardOutput().simplified().split(' ');
    // Field 1 of that line is "SHA256:...". Output with fewer than two fields gives an empty
    // string and leaves `error` as it was.
    return fields.size() > 1 ? QString::fromLatin1(fields[1]) : QString();
}

QString SshTestServer::clientKeyFile(ClientKey kind) const
{
    for (const ClientKeyKind& key : kClientKeys)
        if (key.kind == kind)
            return path(QString::fromLatin1(key.file));
    return QString();
}

// Every kind of client key, each authorised.
bool SshTestServer::makeClientKeys(QString& error)
{
    const QString keygen = PeerProcess::find("ssh-keygen");
    QByteArray authorized;
    for (const ClientKeyKind& key : kClientKeys) {
        const QString file = path(QString::fromLatin1(key.file));
        QByteArray errors;
        if (!PeerProcess::run(keygen,
                              QStringList{"-q", "-N", key.encrypted ? kPassphrase : ""}
                                  + key.keygenArguments + QStringList{"-f", file},
                              &errors)) {
            error = QString::fromLocal8Bit(errors);
            return false;
        }
        QFile publicHalf(file + ".pub");
        if (!publicHalf.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("no public key ") + publicHalf.fileName();
            return false;
        }
        // Each .pub file ends with a line break, so joining them gives one authorised key per
        // line.
        authorized += publicHalf.readAll();
    }
    // sshd reads the authorised keys as the user.
    if (!m_folder.write("authorized_keys", authorized, 0644)) {
        error = QStringLiteral("cannot write the authorised keys");
        return false;
    }
    ::chmod(QFile::encodeName(path(".")).constData(), 0755);
    return true;
}

bool SshTestServer::waitForLog(const QByteArray& text, int count)
{
    // Counts over the whole log on each check, not from the moment of the call: if the text is
    // already there once, waiting for its next appearance takes a `count` of 2. False after
    // kWaitMs.
    return platform::pumpUntil([&] { return log().count(text) >= count; }, kWaitMs);
}
