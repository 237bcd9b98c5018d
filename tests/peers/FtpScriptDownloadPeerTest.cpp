// Downloads of unattended runs, `orvaneftp /Session NAME /Script FILE` as a user starts them,
// against pyftpdlib on loopback: two runs of two sessions that fetch the same file into the same
// folder at once (the first held part way by a relay that pauses its data connection, the second
// started meanwhile) never share a part: each ends with the whole file or says that it failed, and
// none reports a short file whole. And a run whose local folder lies on a small file system that
// fills during the download says why it failed ("No space left on device"), leaves the old file
// whole and leaves no part behind to keep the file system full.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpSessionLogLines.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpDataCutRelay.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/PyftpdlibServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The script of every run: the file fetched, and the exit code saying whether that failed.
constexpr const char* kFetchScript = "get data.bin\nif 400 failed\nexit 0\n:failed\nexit 7\n";
constexpr uint32_t kOverwriteLocal = 0x800;

class FtpScriptDownloadPeerTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        QString error;
        ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        ASSERT_TRUE(testfiles::writeBytes(server.root() + "/data.bin", serverBytes));
        ASSERT_TRUE(app.InitInstance({}, 0));
        ASSERT_TRUE(QDir().mkpath(local()));
        ASSERT_TRUE(testfiles::writeBytes(script(), kFetchScript));
    }

    QString local() const { return work.filePath("local"); }
    QString script() const { return work.filePath("fetch.txt"); }

    // The session NAME on the port (the server, or a relay in front of it), opening in "/", files
    // here replaced without a question.
    void SaveSession(const QString& name, unsigned port)
    {
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = name;
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(port);
        session.Profile().user = server.userName();
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | CFtpPersistentSession::kOptionTransferBinary
                                      | kOverwriteLocal);
        session.SetRemoteFolder("/");
        ASSERT_TRUE(session.Save());
    }

    // The program as the user starts it (its password in the environment), not waited for.
    void Start(QProcess& program, const QString& executable, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("ORVANEFTP_PARENT_PID");
        environment.insert("ORVANEFTP_PASSWORD", server.password());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(executable, arguments);
        ASSERT_TRUE(program.waitForStarted()) << executable.toStdString();
    }
    // Its exit code once it ended within the time, else -1.
    static int Ended(QProcess& program)
    {
        const bool ended = platform::pumpUntil([&] { return program.state() == QProcess::NotRunning; }, kPatience * 3);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        return ended && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QStringList SessionLog() const { return FtpSessionLogLines(app.LogFolder()); }
    std::string Describe()
    {
        return (SessionLog().join(u'\n') + "\n--- server:\n" + server.describe()).toStdString();
    }

    // A run that ended: with exit code 0 the target holds the whole file now; otherwise the log
    // says that the file failed.
    void ExpectWholeOrFailed(const char* run, int exitCode)
    {
        SCOPED_TRACE(run);
        if (exitCode == 0) {
            EXPECT_TRUE(testfiles::readBytes(local() + "/data.bin") == serverBytes)
                << "reported whole over a file of " << testfiles::readBytes(local() + "/data.bin").size() << " bytes\n"
                << Describe();
        } else {
            EXPECT_EQ(exitCode, 7) << Describe();
            EXPECT_FALSE(SessionLog().filter(QRegularExpression("Could not open target file|Error writing to")).isEmpty())
                << Describe();
        }
    }

    PyftpdlibServer server;
    QTemporaryDir work;
    const QByteArray serverBytes = [] {
        QByteArray bytes;
        for (int i = 0; bytes.size() < (3 << 20); ++i)
            bytes += QByteArray::number(i) + ' ';
        return bytes.left(3 << 20);
    }();
};

TEST_F(FtpScriptDownloadPeerTest, TwoRunsOfOneNameAtOnceEachEndWholeOrSayTheyFailed)
{
    FtpDataCutRelay first(server.port()), second(server.port());
    ASSERT_NE(first.port(), 0u);
    ASSERT_NE(second.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(SaveSession("first", first.port()));
    ASSERT_NO_FATAL_FAILURE(SaveSession("second", second.port()));
    const QString part = CFtpQueue::PartialPath(local() + "/data.bin");

    // The first run fetches a part of the file, and is held there.
    first.PauseNextDataAfter(1 << 20);
    QProcess one, two;
    ASSERT_NO_FATAL_FAILURE(
        Start(one, ORVANEFTP_PROGRAM, {"/Session", "first", "/Script", script(), "/Localdir", local()}));
    ASSERT_TRUE(platform::pumpUntil([&] { return first.DataPaused() && QFileInfo(part).size() > 0; }, kPatience))
        << Describe();

    // The second run of the same name starts meanwhile; held part way too, should it fetch.
    second.PauseNextDataAfter(512 << 10);
    ASSERT_NO_FATAL_FAILURE(
        Start(two, ORVANEFTP_PROGRAM, {"/Session", "second", "/Script", script(), "/Localdir", local()}));
    ASSERT_TRUE(platform::pumpUntil([&] { return two.state() == QProcess::NotRunning || second.DataPaused(); },
                                    kPatience * 3))
        << Describe();

    // Whichever ends first is judged as it ends: the first, let go on, while the second is held,
    // or the second, which did not wait for the first.
    if (two.state() != QProcess::NotRunning) {
        first.ResumeData();
        ExpectWholeOrFailed("the first run", Ended(one));
        second.ResumeData();
        ExpectWholeOrFailed("the second run", Ended(two));
    } else {
        ExpectWholeOrFailed("the second run", Ended(two));
        first.ResumeData();
        ExpectWholeOrFailed("the first run", Ended(one));
    }
    EXPECT_EQ(one.exitCode(), 0) << "the run that began first did not end whole\n" << Describe();
    EXPECT_TRUE(testfiles::readBytes(local() + "/data.bin") == serverBytes) << Describe();
    EXPECT_EQ(testfiles::filesBelow(local()), QStringList({"data.bin"})) << Describe();
    // The second run could not take the part the first held: it said so.
    if (two.exitCode() != 0) {
        EXPECT_EQ(SessionLog().filter("its part file is in use by another transfer").size(), 1) << Describe();
    }
}

// The local folder is a file system of 512 KB of the run's own (a mount namespace, its files read
// back once the run ended), holding the old data.bin of 100 KB; the server's file is larger than
// the room left.
TEST_F(FtpScriptDownloadPeerTest, AFileSystemThatFillsSaysWhyAndKeepsTheOldFileAndNoPart)
{
    ASSERT_EQ(PeerProcess::find("unshare").isEmpty(), false) << "unshare (package util-linux) is not installed";
    ASSERT_NO_FATAL_FAILURE(SaveSession("nightly", server.port()));
    const QByteArray old = QByteArray(100 << 10, 'o');
    const QString oldFile = work.filePath("old.bin");
    ASSERT_TRUE(testfiles::writeBytes(oldFile, old));
    const QString disk = work.filePath("disk");
    const QString seen = work.filePath("seen");
    ASSERT_TRUE(QDir().mkpath(disk));
    ASSERT_TRUE(QDir().mkpath(seen));

    // What the disk holds after the run, and the room left on it, are copied out before the
    // namespace (and the file system with it) goes.
    const QString runOnSmallDisk = QStringLiteral(
        "mount -t tmpfs -o size=512k tmpfs \"$1\" && cp \"$2\" \"$1/data.bin\" || exit 90\n"
        "\"$3\" /Session nightly /Script \"$4\" /Localdir \"$1\"; code=$?\n"
        "ls -A \"$1\" > \"$5/listing\"; cp \"$1/data.bin\" \"$5/data.bin\"\n"
        "df -k --output=avail \"$1\" | tail -n 1 > \"$5/free\"\n"
        "exit $code\n");
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(Start(program, "unshare",
                                  {"--map-root-user", "--mount", "sh", "-c", runOnSmallDisk, "sh", disk, oldFile,
                                   ORVANEFTP_PROGRAM, script(), seen}));
    EXPECT_EQ(Ended(program), 7) << program.readAll().toStdString() << "\n" << Describe();

    EXPECT_EQ(SessionLog().filter(QRegularExpression("^Error writing to .*: No space left on device$")).size(), 1)
        << Describe();
    EXPECT_TRUE(testfiles::readBytes(seen + "/data.bin") == old) << Describe();
    EXPECT_EQ(testfiles::readBytes(seen + "/listing"), "data.bin\n") << Describe();
    // The room the part took is free again: the disk holds the old file alone.
    EXPECT_GT(testfiles::readBytes(seen + "/free").trimmed().toInt(), 300) << testfiles::readBytes(seen + "/free").toStdString();
}

} // namespace
