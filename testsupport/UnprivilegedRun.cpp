/*
 * Runs the current GoogleTest test again in a child process that has given up root, so that file
 * permissions bind it as they bind an ordinary user. Called as root, it starts the same test
 * program through setpriv, filtered to the running test, waits for it and returns true, and the
 * caller then leaves its test body. In the child, or in a run that was never root, the same call
 * returns false and the body runs in place. Environment marks tell the child how it was started
 * and where its prepared folder lies.
 */
#include "testsupport/UnprivilegedRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace testsupport {

namespace {

// Set in the child's environment: a child that is still root must not start another child.
constexpr char kChildMark[] = "TERMORA_TEST_AS_NOBODY";
// Set in the child's environment: the folder the root process prepared for it.
constexpr char kPreparedMark[] = "TERMORA_TEST_PREPARED_FOLDER";
// A child that has not ended by then is taken for hung.
constexpr int kChildWaitMs = 10 * 60 * 1000;
// Set in the child's environment: it runs as the desktop user.
constexpr char kDesktopMark[] = "TERMORA_TEST_AS_DESKTOP_USER";

enum class Who { Nobody, Desktop };

// The user and group databases of the desktop user's run, for nss_wrapper.
constexpr char kPasswd[] = "root:x:0:0:root:/root:/bin/sh\n"
                           "_apt:x:42:65534::/nonexistent:/usr/sbin/nologin\n"
                           "other:x:4242:4242:Another user:/nonexistent:/bin/sh\n"
                           "desk:x:4711:4711:A desktop user:/nonexistent:/bin/sh\n"
                           "mate:x:4712:4712:A user sharing his group:/nonexistent:/bin/sh\n"
                           "matey:x:4715:4712:A user in another's group:/nonexistent:/bin/sh\n"
                           "pal:x:4716:4716:A user whose group lists another:/nonexistent:/bin/sh\n"
                           "staffer:x:4713:4803:A user of the staff:/nonexistent:/bin/sh\n"
                           "loner:x:4714:4805:A user of a group without entry:/nonexistent:/bin/sh\n"
                           "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n";
// The ids cover distinct cases: mate and matey share primary group 4712, pal's group lists other
// as a member, staffer's primary group is 4803 although the group named staffer is 4804, and
// loner's 4805 has no entry.
constexpr char kGroup[] = "root:x:0:\n"
                          "other:x:4242:\n"
                          "desk:x:4711:\n"
                          "mate:x:4712:\n"
                          "pal:x:4716:other\n"
                          "staff:x:4803:\n"
                          "staffer:x:4804:\n"
                          "team:x:4800:desk,other\n"
                          "empty:x:4801:\n"
                          "nogroup:x:65534:\n";

bool run(Who who, const std::function<void(const QString& folder)>& prepare,
         const QString& preload = QString());

// The preloaded library that lets a process see other user and group databases.
QString nssWrapper()
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64",
                               "/usr/lib"}) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/libnss_wrapper.so");
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

bool writeDatabase(const QString& path, const char* text)
{
    QFile file(path);
    // A short write counts as failure. Qt's hex digits stand for owner, user, group and other, so
    // 0x6444 is mode 0644: the child reads the file under another user id.
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text))
           && file.setPermissions(QFileDevice::Permissions(0x6444));
}

} // namespace

bool UnprivilegedRun::RanAsNobody()
{
    return RanAsNobody(nullptr);
}

bool UnprivilegedRun::RanAsNobody(const std::function<void(const QString& folder)>& prepare)
{
    return run(Who::Nobody, prepare);
}

bool UnprivilegedRun::RanAsDesktopUser(const std::function<void(const QString& folder)>& prepare,
                                       const QString& preload)
{
    return run(Who::Desktop, prepare, preload);
}

bool UnprivilegedRun::IsDesktopUser()
{
    return ::geteuid() == kDesk && qEnvironmentVariableIsSet(kDesktopMark);
}

QString UnprivilegedRun::PreparedFolder()
{
    // Empty for root, whatever the environment holds.
    return ::geteuid() != 0 ? qEnvironmentVariable(kPreparedMark) : QString();
}

namespace {

bool run(Who who, const std::function<void(const QString& folder)>& prepare, const QString& preload)
{
    if (::geteuid() != 0)
        return false;
    if (qEnvironmentVariableIsSet(kChildMark)) {
        ADD_FAILURE() << "the test's child still runs as root";
        return true;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        ADD_FAILURE() << "setpriv is not installed (tools/install-deps installs util-linux)";
        return true;
    }
    // GoogleTest gives null here outside a running test, so the call must come from within one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromStdString(std::string(test->test_suite_name()) + '.'
                                                + test->name());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    // Root's, and the child may enter it: what lies in it is as `prepare` made it.
    QTemporaryDir prepared(QStringLiteral("/tmp/as-nobody-XXXXXX"));
    if (prepare) {
        // QTemporaryDir creates the folder with mode 0700; 0x7755 is 0755, which lets the child
        // in. Setting it before `prepare` runs leaves `prepare` free to choose another mode.
        if (!prepared.isValid() || !QFile::setPermissions(prepared.path(), QFileDevice::Permissions(0x7755))) {
            ADD_FAILURE() << "no folder to prepare for the child";
            return true;
        }
        prepare(prepared.path());
        // An ASSERT that fails in `prepare` only leaves `prepare`, so the failure is looked up
        // here before a child starts on a half-made folder.
        if (::testing::Test::HasFatalFailure())
            return true;
        environment.insert(QString::fromLatin1(kPreparedMark), prepared.path());
    }
    // Root's folders are not the child's: it makes its own where it needs them.
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    QStringList arguments;
    QString program = setpriv;
    // Declared outside the branch so that the files outlast the child: the folder goes when the
    // function returns.
    QTemporaryDir databases(QStringLiteral("/tmp/desk-nss-XXXXXX"));
    if (who == Who::Desktop) {
        const QString wrapper = nssWrapper();
        if (wrapper.isEmpty() || !databases.isValid()
            || !QFile::setPermissions(databases.path(), QFileDevice::Permissions(0x7755))
            || !writeDatabase(databases.filePath(QStringLiteral("passwd")), kPasswd)
            || !writeDatabase(databases.filePath(QStringLiteral("group")), kGroup)) {
            ADD_FAILURE() << "no user databases for the desktop user (tools/install-deps installs "
                             "libnss-wrapper)";
            return true;
        }
        // The dynamic loader only warns about a preload library it cannot find and carries on, so
        // the test would run without it.
        if (!preload.isEmpty() && !QFile::exists(preload)) {
            ADD_FAILURE() << "no library " << preload.toStdString() << " to preload";
            return true;
        }
        // Symbols are looked up in list order, so the caller's library comes before the wrapper.
        environment.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? wrapper : preload + u':' + wrapper);
        environment.insert(QStringLiteral("NSS_WRAPPER_PASSWD"),
                           databases.filePath(QStringLiteral("passwd")));
        environment.insert(QStringLiteral("NSS_WRAPPER_GROUP"),
                           databases.filePath(QStringLiteral("group")));
        environment.insert(QString::fromLatin1(kDesktopMark), QStringLiteral("1"));
        // The desktop's umask, set by a shell that then becomes the user's program.
        program = QStringLiteral("/bin/sh");
        // The argument after the script becomes $0, so "$@" starts at setpriv and holds the whole
        // command, including what is appended below. The umask survives exec: a file created with
        // 0666 gets 0664.
        arguments = {QStringLiteral("-c"), QStringLiteral("umask 002 && exec \"$@\""),
                     QStringLiteral("sh"), setpriv,
                     QStringLiteral("--reuid=%1").arg(UnprivilegedRun::kDesk),
                     QStringLiteral("--regid=%1").arg(UnprivilegedRun::kDeskGroup)};
    } else {
        arguments = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup")};
    }
    // Without --clear-groups the child would keep root's supplementary groups. It also means that
    // desk's process does not hold team's 4800, though the database lists him there.
    arguments << QStringLiteral("--clear-groups") << QCoreApplication::applicationFilePath()
              << QStringLiteral("--gtest_filter=") + name;
    QProcess child;
    child.setProcessEnvironment(environment);
    // Any user can enter the root folder, which need not hold for the folder the tests were
    // started in.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(program, arguments);
    // The shell and setpriv each exec the next program, so the process killed here is the test
    // itself. The second wait reaps it and lets its last output be read.
    if (!child.waitForStarted() || !child.waitForFinished(kChildWaitMs)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the test did not run to its end as nobody: "
                      << child.errorString().toStdString() << "\n"
                      << child.readAll().toStdString();
        return true;
    }
    // The exit code alone would not do: a filter without a match, or a skipped test, also exits
    // with 0 but prints "0 tests" as passed.
    const QString output = QString::fromLocal8Bit(child.readAll());
    // The child ran the one test (a filter that found nothing passes as well).
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << (who == Who::Desktop ? "as the desktop user:\n" : "as nobody:\n")
        << output.toStdString();
    // True even if the child failed: the failure is already recorded in this process, and the body
    // must not run as root.
    return true;
}

} // namespace

} // namespace testsupport
