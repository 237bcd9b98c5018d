// The ddexec program puts a request's answer on the X clipboard of a virtual X server and exits
// with the result at once, while the answer stays on the clipboard until another program takes
// it; without a display there is no clipboard, and the exit status says so.
#include "platform/DdeCodes.h"
#include "platform/DdeServer.h"
#include "platform/MessagePump.h"
#include "tests/gui/XvfbServer.h"
#include "testsupport/Patience.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

namespace {

namespace dde = platform::dde;

class DdexecClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XvfbServer* server = XvfbServer::current();
        ASSERT_NE(server, nullptr) << "Xvfb (package xvfb) is not installed";
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
        ASSERT_TRUE(ddeServer.Register(QStringLiteral("Termora")));
    }

    // Only a failed run can leave a serving process; it must not outlive the test.
    void TearDown() override
    {
        if (HasFailure())
            EndRunningDdexecs();
    }

    // Runs ddexec to its end while this thread serves DDE; its exit status, -1 when it did not
    // end in time.
    int RunDdexec(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DDEXEC_PROGRAM), arguments);
        if (!process.waitForStarted(kPatience))
            return -1;
        const bool ended = platform::pumpUntil(
            [&] { return process.state() == QProcess::NotRunning; }, 2 * kPatience);
        if (!ended) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The ddexec processes still running on this test's display (tests on other displays may
    // run ddexec at the same time).
    static int RunningDdexecs()
    {
        const QString program = QFileInfo(QStringLiteral(DDEXEC_PROGRAM)).canonicalFilePath();
        const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
        int count = 0;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            bool number = false;
            entry.toInt(&number);
            if (!number
                || QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath()
                       != program)
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
            if (environment.open(QIODevice::ReadOnly)
                && environment.readAll().split('\0').contains(display))
                ++count;
        }
        return count;
    }

    // Ends the ddexec processes still running on this test's display.
    static void EndRunningDdexecs()
    {
        const QString program = QFileInfo(QStringLiteral(DDEXEC_PROGRAM)).canonicalFilePath();
        const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            bool number = false;
            const int pid = entry.toInt(&number);
            if (!number
                || QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath()
                       != program)
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
            if (environment.open(QIODevice::ReadOnly)
                && environment.readAll().split('\0').contains(display))
                ::kill(pid, SIGTERM);
        }
    }

    platform::DdeServer ddeServer {[](const platform::DdeTransaction& t) {
        platform::DdeAnswer a;
        if (t.type == dde::XTYP_CONNECT)
            a.value = t.topic == QStringLiteral("A");
        if (t.type == dde::XTYP_REQUEST && t.item == QStringLiteral("PS"))
            a.data = QByteArray("SCREEN TEXT\0", 12);
        if (t.type == dde::XTYP_REQUEST && t.item == QStringLiteral("OIA"))
            a.data = QByteArray("OIA TEXT\0", 9);
        return a;
    }};
};

TEST_F(DdexecClipboardTest, TheAnswerStaysOnTheClipboardUntilAnotherProgramTakesIt)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_EQ(RunDdexec({"A", "request", "PS"}, QProcessEnvironment::systemEnvironment()), 0);
    // The program has ended; its child serves the answer.
    EXPECT_TRUE(platform::pumpUntil(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("SCREEN TEXT"); },
        kPatience))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(RunningDdexecs(), 1);

    // This program takes the clipboard back, with the last time it saw: often the serving
    // process's own.
    QGuiApplication::clipboard()->setText(QStringLiteral("taken"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("taken"));
    EXPECT_TRUE(platform::pumpUntil([] { return RunningDdexecs() == 0; }, kPatience));
}

TEST_F(DdexecClipboardTest, TheServingProcessEndsWhenAnotherProgramTakesTheClipboard)
{
    // This program loses the clipboard to the serving process and takes it back at once, with the
    // last time it saw: the serving process's own, which the X server takes as not earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    ASSERT_EQ(RunDdexec({"A", "request", "PS"}, QProcessEnvironment::systemEnvironment()), 0);
    ASSERT_TRUE(
        platform::pumpUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, kPatience));
    QGuiApplication::clipboard()->setText(QStringLiteral("taken"));
    EXPECT_TRUE(platform::pumpUntil([] { return RunningDdexecs() == 0; }, kPatience));

    // A second request's answer takes the clipboard from the first one's serving process.
    ASSERT_EQ(RunDdexec({"A", "request", "PS"}, QProcessEnvironment::systemEnvironment()), 0);
    ASSERT_TRUE(platform::pumpUntil(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("SCREEN TEXT"); },
        kPatience));
    ASSERT_EQ(RunDdexec({"A", "request", "OIA"}, QProcessEnvironment::systemEnvironment()), 0);
    EXPECT_TRUE(platform::pumpUntil(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("OIA TEXT"); },
        kPatience))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(platform::pumpUntil([] { return RunningDdexecs() == 1; }, kPatience));

    QGuiApplication::clipboard()->setText(QStringLiteral("taken"));
    EXPECT_TRUE(platform::pumpUntil([] { return RunningDdexecs() == 0; }, kPatience));
}

TEST_F(DdexecClipboardTest, WithoutADisplayTheAnswerIsNotDeliveredAndTheStatusSaysSo)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    EXPECT_EQ(RunDdexec({"A", "request", "PS"}, environment), int(dde::DMLERR_SYS_ERROR & 0xFF));
    // A failed request keeps its own result.
    EXPECT_EQ(RunDdexec({"B", "request", "PS"}, environment),
              int(dde::DMLERR_NO_CONV_ESTABLISHED & 0xFF));
}

} // namespace
