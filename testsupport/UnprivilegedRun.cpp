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

} // namespace

bool UnprivilegedRun::RanAsNobody()
{
    return RanAsNobody(nullptr);
}

QString UnprivilegedRun::PreparedFolder()
{
    return ::geteuid() != 0 ? qEnvironmentVariable(kPreparedMark) : QString();
}

bool UnprivilegedRun::RanAsNobody(const std::function<void(const QString& folder)>& prepare)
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
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromStdString(std::string(test->test_suite_name()) + '.'
                                                + test->name());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    // Root's, and the child may enter it: what lies in it is as `prepare` made it.
    QTemporaryDir prepared(QStringLiteral("/tmp/as-nobody-XXXXXX"));
    if (prepare) {
        if (!prepared.isValid() || !QFile::setPermissions(prepared.path(), QFileDevice::Permissions(0x7755))) {
            ADD_FAILURE() << "no folder to prepare for the child";
            return true;
        }
        prepare(prepared.path());
        if (::testing::Test::HasFatalFailure())
            return true;
        environment.insert(QString::fromLatin1(kPreparedMark), prepared.path());
    }
    // Root's folders are not the child's: it makes its own where it needs them.
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(QStringLiteral("/"));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(setpriv, {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                          QStringLiteral("--clear-groups"),
                          QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForStarted() || !child.waitForFinished(kChildWaitMs)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the test did not run to its end as nobody: "
                      << child.errorString().toStdString() << "\n"
                      << child.readAll().toStdString();
        return true;
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    // The child ran the one test (a filter that found nothing passes as well).
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << "as nobody:\n"
        << output.toStdString();
    return true;
}

} // namespace testsupport
