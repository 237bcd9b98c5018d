/*
 * Creates and removes a system account by running useradd, chpasswd and userdel. loginUser()
 * chooses between that account and the current user, and calls make() when the account is first
 * needed. The destructor deletes only what make() really created, which m_made records.
 */
#include "tests/peers/SshTestAccount.h"

#include "tests/peers/PeerProcess.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

// useradd and userdel of tests running at the same time may find the account files locked.
constexpr int kAttempts = 20;
constexpr int kRetryMs = 100;

// Retries after any failure, not just a locked file, so a lasting error costs all 20 attempts and
// 20 x 100 ms = 2 s of pauses before it returns false.
bool runRetrying(const QString& program, const QStringList& arguments, QByteArray* errors)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (PeerProcess::run(program, arguments, errors))
            return true;
        QThread::msleep(kRetryMs);
    }
    return false;
}

} // namespace

SshTestAccount::~SshTestAccount()
{
    if (m_made)
        runRetrying(PeerProcess::find("userdel"), {m_name}, nullptr);
}

bool SshTestAccount::possible()
{
    return ::geteuid() == 0 && !PeerProcess::find("useradd").isEmpty()
        && !PeerProcess::find("chpasswd").isEmpty();
}

QString SshTestAccount::loginUser(bool needPassword, QString& error)
{
    if (possible())
        return m_name.isEmpty() && !make(error) ? QString() : m_name;
    if (needPassword)
        return QString();
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool SshTestAccount::make(QString& error)
{
    if (!possible()) {
        error = QStringLiteral("only root can make a test account");
        return false;
    }
    // Process 4321 gets "tmssh4321". Process ids come round again, so an account of that name may
    // be left from a run that died; userdel failing because there is none is the normal case.
    m_name = QStringLiteral("tmssh%1").arg(::getpid());
    QByteArray errors;
    PeerProcess::run(PeerProcess::find("userdel"), {m_name}); // a leftover of an earlier run
    if (!runRetrying(PeerProcess::find("useradd"), {"-M", "-s", "/bin/sh", m_name}, &errors)) {
        error = QString::fromLocal8Bit(errors);
        return false;
    }
    // Set before the password is, so the destructor also removes the account when chpasswd fails
    // below.
    m_made = true;
    // Up to 32 hexadecimal digits, fewer when a number has leading zeros. They cannot contain the
    // colon or line break that chpasswd's input format gives a meaning.
    m_password = QString::fromLatin1(
        QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The password goes through standard input, never on a command line.
        QProcess process;
        process.start(PeerProcess::find("chpasswd"), {});
        if (!process.waitForStarted(PeerProcess::kDeadlineMs)) {
            error = QStringLiteral("chpasswd does not start");
            return false;
        }
        process.write(m_name.toLatin1() + ':' + m_password.toLatin1() + '\n');
        // chpasswd reads until its input ends; with the channel left open it would wait until the
        // deadline.
        process.closeWriteChannel();
        if (process.waitForFinished(PeerProcess::kDeadlineMs) && process.exitCode() == 0)
            return true;
        // A later attempt may still succeed and leaves this text in place, so `error` means
        // something only when make() returns false.
        error = QString::fromLocal8Bit(process.readAllStandardError());
        QThread::msleep(kRetryMs);
    }
    return false;
}
