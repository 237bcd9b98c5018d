// Scripts run as a user runs them, `orvaneftp /Session NAME /Script FILE`, against proftpd on
// loopback: a folder download goes past the files that fail (each skipped and logged) and ends
// failed, so the script's "if" sees it; after a "cd" a name is looked up in the new folder, by
// "get" (a folder there is fetched as a folder) and by "if exist" alike; and a parent's run whose
// login fails ends with exit code 99, the parent told why.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpParentSide.h"
#include "orvaneftp/engine/tests/FtpSessionLogLines.h"
#include "tests/peers/FtpDrivenProgram.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/ProftpdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The script's last lines: its exit code says whether the line before failed.
constexpr const char* kExitByResult = "if 400 failed\nexit 0\n:failed\nexit 7\n";

class FtpScriptRunPeerTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ProftpdServer::missing(), QString());
        QString error;
        ASSERT_TRUE(proftpd.start({}, error)) << error.toStdString();
        ASSERT_TRUE(app.InitInstance({}, 0));
        ASSERT_TRUE(QDir().mkpath(local()));
    }

    QString local() const { return work.filePath("local"); }

    // The session "nightly" on proftpd: sub-folders transferred, the password not kept (the run
    // is given it), the remote folder it opens in.
    void SaveSession(const QString& remoteFolder)
    {
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = "nightly";
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(proftpd.port());
        session.Profile().user = ProftpdServer::userName();
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | 0x100);
        session.SetRemoteFolder(remoteFolder);
        ASSERT_TRUE(session.Save());
    }

    // Runs the script as `orvaneftp /Session nightly /Script FILE /Localdir LOCAL`, given the
    // password in the environment (none when unset), and waits for the program's end; its exit
    // code, -1 when it did not end.
    int RunScript(const QByteArray& text, const std::optional<QString>& password = ProftpdServer::password())
    {
        const QString script = work.filePath("nightly.txt");
        testfiles::writeBytes(script, text);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("ORVANEFTP_PARENT_PID");
        environment.remove("ORVANEFTP_PASSWORD");
        if (password)
            environment.insert("ORVANEFTP_PASSWORD", *password);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ORVANEFTP_PROGRAM, {"/Session", "nightly", "/Script", script, "/Localdir", local()});
        if (!program.waitForStarted())
            return -1;
        const bool finished = program.waitForFinished(int(kPatience * 3));
        if (!finished) {
            program.kill();
            program.waitForFinished();
        }
        output = QString::fromLocal8Bit(program.readAll());
        return finished && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QStringList SessionLog() const { return FtpSessionLogLines(app.LogFolder()); }
    std::string Describe() const
    {
        return (SessionLog().join(u'\n') + "\n--- program:\n" + output).toStdString();
    }

    ProftpdServer proftpd;
    QTemporaryDir work;
    QString output;
};

// A folder whose files include a dangling link and a file the server may not read: each is
// skipped with a line in the log, every other file arrives, and the run ends failed.
TEST_F(FtpScriptRunPeerTest, AFolderDownloadGoesPastFilesThatFailAndEndsFailed)
{
    const QString tree = proftpd.root() + "/tree2";
    for (const char* folder : {"A", "B", "C"})
        ASSERT_TRUE(QDir().mkpath(tree + u'/' + folder));
    testfiles::writeBytes(tree + "/A/a.txt", "a");
    testfiles::writeBytes(tree + "/B/b.txt", "b");
    testfiles::writeBytes(tree + "/C/c.txt", "c");
    ASSERT_TRUE(QFile::link("nowhere", tree + "/A-dangling"));
    testfiles::writeBytes(tree + "/B-locked.txt", "not for the server's user");
    ASSERT_TRUE(QFile::setPermissions(tree + "/B-locked.txt", QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_NO_FATAL_FAILURE(SaveSession("/"));

    EXPECT_EQ(RunScript(QByteArray("get tree2\n") + kExitByResult), 7) << Describe();
    EXPECT_EQ(testfiles::filesBelow(local()), QStringList({"tree2/A/a.txt", "tree2/B/b.txt", "tree2/C/c.txt"}))
        << Describe();
    EXPECT_EQ(testfiles::readBytes(local() + "/tree2/C/c.txt"), "c");
    const QStringList log = SessionLog();
    for (const char* failed : {"A-dangling", "B-locked.txt"})
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("Could not open source file: %1$").arg(failed))).size(), 1)
            << failed << "\n" << Describe();
    EXPECT_EQ(log.filter("Skipping file").size(), 2) << Describe();
}

// A Log folder the run cannot make: said once on standard error, as the run starts; the run has no
// Log folder then (nothing is written for it anywhere, nor said again as the session's log would
// open) and goes on to its end by itself, with no box waiting for someone to answer it.
TEST_F(FtpScriptRunPeerTest, ARunWhoseLogFolderCannotBeMadeSaysSoAndEndsByItself)
{
    testfiles::writeBytes(proftpd.root() + "/one.txt", "one");
    ASSERT_NO_FATAL_FAILURE(SaveSession("/"));
    const QString blocker = work.filePath("not-a-folder");
    ASSERT_TRUE(testfiles::writeBytes(blocker, "a file"));
    app.WriteFtpString("Folders", "Log", blocker + "/Log/");

    EXPECT_EQ(RunScript(QByteArray("get one.txt\n") + kExitByResult), 0) << output.toStdString();
    EXPECT_EQ(testfiles::readBytes(local() + "/one.txt"), "one") << output.toStdString();
    const QString cannot = QRegularExpression::escape(blocker + "/Log/");
    EXPECT_EQ(output.count(QRegularExpression("Could not create folder " + cannot + ": Not a directory")), 1)
        << output.toStdString();
    EXPECT_EQ(output.count("Could not create file"), 0) << output.toStdString();
    EXPECT_EQ(testfiles::readBytes(blocker), "a file");
}

// The session opens in /pub; the script changes to / and fetches the folder "tree" there, which
// /pub either lacks or holds as a file of that name.
TEST_F(FtpScriptRunPeerTest, AfterCdAGetLooksTheNameUpInTheNewFolder)
{
    ASSERT_TRUE(QDir().mkpath(proftpd.root() + "/tree/inner"));
    testfiles::writeBytes(proftpd.root() + "/tree/top.txt", "top");
    testfiles::writeBytes(proftpd.root() + "/tree/inner/deep.txt", "deep");
    ASSERT_NO_FATAL_FAILURE(SaveSession("/pub"));
    for (const bool fileInPub : {false, true}) {
        SCOPED_TRACE(fileInPub ? "/pub/tree is a file" : "/pub has no tree");
        QDir(proftpd.root() + "/pub").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(proftpd.root() + "/pub"));
        testfiles::writeBytes(proftpd.root() + "/pub/other.txt", "other");
        if (fileInPub)
            testfiles::writeBytes(proftpd.root() + "/pub/tree", "a file in the old folder");
        QDir(local()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(local()));

        EXPECT_EQ(RunScript(QByteArray("cd /\nget tree\n") + kExitByResult), 0) << Describe();
        EXPECT_EQ(testfiles::filesBelow(local()), QStringList({"tree/inner/deep.txt", "tree/top.txt"})) << Describe();
        EXPECT_TRUE(SessionLog().filter(QRegularExpression("^RETR /?tree$")).isEmpty()) << Describe();
        for (const QFileInfo& file : QDir(app.LogFolder()).entryInfoList({"*.log"}, QDir::Files))
            QFile::remove(file.filePath());
    }
}

// A parent's run whose login fails ends with exit code 99 before its script runs, and the parent
// is told why: the server refused the password the run was given, or the one the parent gave
// when the program asked it.
TEST_F(FtpScriptRunPeerTest, ALoginThatFailsEndsAParentsRunWithExitCode99)
{
    testfiles::writeBytes(proftpd.root() + "/marker.txt", "fetched only after a login");
    const QString script = work.filePath("nightly.txt");
    testfiles::writeBytes(script, "get marker.txt\nexit 0\n");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "the parent answers the password prompt" : "the run is given the password");
        FtpDrivenProgram driven;
        StartFtpDrivenProgram(app, proftpd.port(), "nightly", ProftpdServer::userName(),
                              asked ? QString() : QString("not the password"), driven,
                              {"/Script", script, "/Localdir", local()});
        ASSERT_FALSE(HasFatalFailure());
        FtpParentSide& parent = *driven.parent;
        QStringList lines;
        if (asked) {
            ASSERT_TRUE(parent.readUntil("331 ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
            ASSERT_TRUE(parent.readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
            parent.send("not the password");
        }
        // The parent takes every line until the program ends, and the last one it left.
        const auto take = [&] {
            for (QByteArray line = parent.take(0); line != "<nothing>"; line = parent.take(0))
                lines << QString::fromUtf8(line).trimmed();
        };
        const QDeadlineTimer deadline(int(kPatience * 3));
        while (!driven.program.waitForFinished(50) && !deadline.hasExpired())
            take();
        take();
        const std::string told = lines.join(u'\n').toStdString();
        ASSERT_EQ(driven.program.state(), QProcess::NotRunning) << told;
        EXPECT_EQ(driven.program.exitCode(), 99) << told;
        EXPECT_EQ(lines.filter(QRegularExpression("^530 ")).size(), 1) << told;
        EXPECT_EQ(lines.filter(QRegularExpression("^nightly did not log in, and nobody is there to answer")).size(), 1)
            << told;
        EXPECT_TRUE(lines.filter(QRegularExpression("^Running script file ")).isEmpty()) << told;
        EXPECT_EQ(testfiles::filesBelow(local()), QStringList()) << told;
    }
}

// After a "cd", "if exist" looks the name up in the new folder, not in the listing of the folder
// the session opened in.
TEST_F(FtpScriptRunPeerTest, AfterCdIfExistLooksTheNameUpInTheNewFolder)
{
    ASSERT_TRUE(QDir().mkpath(proftpd.root() + "/pub"));
    ASSERT_TRUE(QDir().mkpath(proftpd.root() + "/other"));
    testfiles::writeBytes(proftpd.root() + "/pub/only-in-pub.txt", "pub");
    testfiles::writeBytes(proftpd.root() + "/other/only-in-other.txt", "other");
    ASSERT_NO_FATAL_FAILURE(SaveSession("/pub"));
    struct Case
    {
        const char* name;
        int exitCode;
    };
    for (const Case& c : {Case{"only-in-other.txt", 3}, Case{"only-in-pub.txt", 4}}) {
        SCOPED_TRACE(c.name);
        const QByteArray script = QByteArray("cd /other\nif exist ") + c.name
                                  + " there\nexit 4\n:there\nexit 3\n";
        EXPECT_EQ(RunScript(script), c.exitCode) << Describe();
    }
}

} // namespace
