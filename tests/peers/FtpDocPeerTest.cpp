// The FTP client's document against real servers on loopback: a slot connects, lists, changes
// folder, makes a folder, deletes, and closes (pyftpdlib and vsftpd); and the orvaneftp program,
// started by this test as its parent through the parent channel, opens a session file, logs in,
// reports every line to the parent and into its log file, and exits when the parent ends.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/app/CFtpParentChannel.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpSessionLogLines.h"
#include "platform/MessagePump.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpDrivenProgram.h"
#include "tests/peers/FtpRecordingProxy.h"
#include "tests/peers/FtpSessionDriver.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

namespace {

class FtpDocPeerTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.InitInstance({}, 0));
        doc = std::make_unique<CFtpDoc>(app);
        window = std::make_unique<CFtpDocWindow>(app, *doc);
    }

    // A slot's session for the server, connected and listed.
    int Connect(unsigned port, const QString& user, const QString& password)
    {
        const int slot = doc->AllocateSessionSlot();
        CFtpPersistentSession& session = doc->Session(slot);
        session.ResetToDefaults();
        session.Profile().name = QStringLiteral("peer %1").arg(slot);
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(port);
        session.Profile().user = user;
        session.SetPassword(password);
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive
                                      | CFtpPersistentSession::kOptionAutoRefresh);
        doc->SetActiveSession(slot);
        doc->ConnectSession(session, false);
        EXPECT_TRUE(WaitForListing(slot)) << log.join(u'\n').toStdString();
        return slot;
    }

    // Waits for a new listing of the slot; true when one came.
    bool WaitForListing(int slot)
    {
        CSortedFileList* before = doc->GetSessionListing(slot);
        const bool listed = platform::pumpUntil(
            [&] {
                CSortedFileList* now = doc->GetSessionListing(slot);
                const bool changed = now != nullptr && now != before;
                if (now != nullptr)
                    now->Release();
                return changed && !doc->Session(slot).IsBusy();
            },
            kPatience);
        if (before != nullptr)
            before->Release();
        return listed;
    }

    QStringList Names(int slot)
    {
        QStringList names;
        CSortedFileList* listing = doc->GetSessionListing(slot);
        int position = 0;
        while (listing != nullptr && listing->GetNext(position) != nullptr)
            names << listing->GetAt(position - 1)->Name;
        if (listing != nullptr)
            listing->Release();
        return names;
    }

    void CloseAndExpectFree(int slot)
    {
        doc->CloseSession(slot, false);
        EXPECT_TRUE(platform::pumpUntil([&] { return !doc->InUse(slot); }, kPatience))
            << log.join(u'\n').toStdString();
    }

    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpDocWindow> window;
    // The log lines as the windows see them, "slot:text".
    QStringList& log = windows.logLines;
};

TEST_F(FtpDocPeerTest, SlotsOnPyftpdlibBrowseMakeDeleteAndClose)
{
    ASSERT_EQ(PyftpdlibServer::missing(), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(server.root() + "/pub/incoming"));
    testfiles::writeBytes(server.root() + "/pub/gone.txt", "x");

    const int first = Connect(server.port(), server.userName(), server.password());
    EXPECT_TRUE(Names(first).contains("pub"));
    EXPECT_TRUE(doc->Title().endsWith(" (connected)")) << doc->Title().toStdString();

    // A folder typed with backslashes is sent with slashes and a trailing one.
    doc->ChangeRemoteFolder("\\pub\\incoming");
    ASSERT_TRUE(WaitForListing(first));
    EXPECT_TRUE(log.filter("CWD /pub/incoming/").size() == 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(doc->Session(first).m_currentFolder, "/pub/incoming/");

    // Making a folder refreshes the listing (automatic refresh).
    doc->MakeRemoteFolder("made");
    ASSERT_TRUE(WaitForListing(first));
    EXPECT_EQ(Names(first), QStringList({"made"}));
    EXPECT_TRUE(QFileInfo(server.root() + "/pub/incoming/made").isDir());

    // A second slot on the same server, then a deletion list on it.
    const int second = Connect(server.port(), server.userName(), server.password());
    EXPECT_EQ(doc->SessionsMenuItems(), QStringList({"&1 peer 0", "&2 peer 1"}));
    doc->ChangeRemoteFolder("/pub");
    ASSERT_TRUE(WaitForListing(second));
    doc->DeleteRemoteFiles(second, {{"gone.txt", false}, {"incoming/made", true}});
    ASSERT_TRUE(platform::pumpUntil([&] { return !QFile::exists(server.root() + "/pub/incoming/made"); },
                                    kPatience))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(server.root() + "/pub/gone.txt"));
    ASSERT_TRUE(WaitForListing(second));
    EXPECT_EQ(Names(second), QStringList({"incoming"}));

    // Closing the active slot frees it and activates the other.
    CloseAndExpectFree(second);
    EXPECT_EQ(doc->ActiveSlot(), first);
    CloseAndExpectFree(first);
}

TEST_F(FtpDocPeerTest, AnonymousSlotOnVsftpdListsAndChangesToTheParent)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer server;
    QString error;
    ASSERT_TRUE(server.start({}, error)) << error.toStdString();
    const int slot = Connect(server.port(), "anonymous", "guest@localhost");
    EXPECT_TRUE(Names(slot).contains("readme.txt")) << Names(slot).join(u',').toStdString();
    doc->ChangeRemoteFolder("pub");
    ASSERT_TRUE(WaitForListing(slot));
    EXPECT_EQ(doc->Session(slot).m_currentFolder, "pub");
    doc->ChangeToParentFolder();
    ASSERT_TRUE(WaitForListing(slot));
    EXPECT_EQ(doc->Session(slot).m_currentFolder, "/");
    CloseAndExpectFree(slot);
}

// A Unix server tells names apart by case: each row's name finds its own entry, never its
// namesake in other letters, so that a download, Properties or a move acts on the chosen file.
TEST_F(FtpDocPeerTest, NamesDifferingOnlyInCaseFindTheirOwnEntryOnAUnixServer)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer server;
    QString error;
    ASSERT_TRUE(server.start({.localUser = true}, error)) << error.toStdString();
    ASSERT_TRUE(testfiles::writeBytes(server.localRoot() + "/notes.txt", "lower"));
    ASSERT_TRUE(testfiles::writeBytes(server.localRoot() + "/NOTES.txt", "UPPER CASE"));
    const int slot = Connect(server.port(), server.userName(), server.password());
    EXPECT_EQ(doc->Session(slot).Profile().hostType, CHostTypeTable::kUnix);

    CSortedFileList* listing = doc->GetSessionListing(slot);
    ASSERT_NE(listing, nullptr);
    for (const char* name : {"notes.txt", "NOTES.txt"}) {
        QString found = QString::fromLatin1(name);
        CFileListItem entry;
        EXPECT_GE(listing->Find(found, &entry), 0) << name;
        EXPECT_EQ(found, QString::fromLatin1(name));
        EXPECT_EQ(entry.Size, QFileInfo(server.localRoot() + u'/' + name).size()) << name;
    }
    QString other = QStringLiteral("Notes.txt");
    EXPECT_LT(listing->Find(other), 0);
    listing->Release();
    CloseAndExpectFree(slot);
}

// Option 0x4 (on by default) takes the desktop's FTP proxy: the login goes to the proxy as
// "user@host"; a host that no_proxy names is reached directly.
TEST_F(FtpDocPeerTest, DesktopFtpProxyCarriesTheSessionUnlessNoProxyNamesTheHost)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer server;
    QString error;
    ASSERT_TRUE(server.start({}, error)) << error.toStdString();
    FtpRecordingProxy proxy(server.port());
    ASSERT_NE(proxy.port(), 0u);
    EnvironmentGuard upper("FTP_PROXY", std::nullopt);
    EnvironmentGuard lower("ftp_proxy", QStringLiteral("ftp://127.0.0.1:%1/").arg(proxy.port()));
    EnvironmentGuard noProxy("no_proxy", QByteArray("example.org,.example.net"));
    EnvironmentGuard noProxyUpper("NO_PROXY", std::nullopt);

    const int slot = Connect(server.port(), "anonymous", "guest@localhost");
    ASSERT_TRUE(doc->Session(slot).Profile().optionFlags & CFtpPersistentSession::kOptionSystemProxy);
    EXPECT_TRUE(Names(slot).contains("readme.txt")) << log.join(u'\n').toStdString();
    EXPECT_EQ(proxy.connections(), 1);
    EXPECT_TRUE(proxy.commands().contains("USER anonymous@127.0.0.1"))
        << proxy.commands().join(u'|').toStdString();
    CloseAndExpectFree(slot);

    EnvironmentGuard bypass("no_proxy", QByteArray("example.org, 127.0.0.1"));
    const int direct = Connect(server.port(), "anonymous", "guest@localhost");
    EXPECT_TRUE(Names(direct).contains("readme.txt")) << log.join(u'\n').toStdString();
    EXPECT_EQ(proxy.connections(), 1);
    // The direct login names no host.
    EXPECT_EQ(log.filter(QRegularExpression(":USER anonymous$")).size(), 1)
        << log.join(u'\n').toStdString();
    CloseAndExpectFree(direct);
}

// Only an ftp:// or scheme-less ftp_proxy names an FTP proxy; the usual http:// setting names a web
// proxy, which the session does not try to log in through: it connects directly and says why.
TEST_F(FtpDocPeerTest, DesktopFtpProxyOnlyWhenTheSettingNamesAnFtpProxy)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer server;
    QString error;
    ASSERT_TRUE(server.start({}, error)) << error.toStdString();
    FtpRecordingProxy proxy(server.port());
    ASSERT_NE(proxy.port(), 0u);
    EnvironmentGuard upper("FTP_PROXY", std::nullopt);
    EnvironmentGuard noProxy("no_proxy", std::nullopt);
    EnvironmentGuard noProxyUpper("NO_PROXY", std::nullopt);
    const struct
    {
        const char* scheme;
        int proxyConnections;
        bool noted;
    } cases[] = {{"http://who:secret@", 0, true}, {"", 1, false}, {"FTP://", 2, false}};
    for (const auto& c : cases) {
        EnvironmentGuard lower("ftp_proxy", QString::fromLatin1(c.scheme) + QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
        log.clear();
        const int slot = Connect(server.port(), "anonymous", "guest@localhost");
        EXPECT_TRUE(Names(slot).contains("readme.txt")) << c.scheme << log.join(u'\n').toStdString();
        EXPECT_EQ(proxy.connections(), c.proxyConnections) << c.scheme;
        EXPECT_EQ(log.filter("is not an FTP proxy: connecting directly").size(), c.noted ? 1 : 0)
            << c.scheme << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter("secret").isEmpty()) << log.join(u'\n').toStdString();
        CloseAndExpectFree(slot);
    }
}

// Help opens the manual the build puts beside the program.
TEST(FtpProgramManualTest, TheBuildPutsTheManualBesideTheProgram)
{
    const QString manual = QFileInfo(ORVANEFTP_PROGRAM).absolutePath() + "/orvaneftp.md";
    EXPECT_TRUE(FtpSessionDriver::FileBytes(manual).startsWith("# Orvaneftp")) << manual.toStdString();
}

TEST_F(FtpDocPeerTest, ProgramDrivenByAParentOpensTheSessionAndReportsEveryLine)
{
    ASSERT_EQ(PyftpdlibServer::missing(), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    FtpDrivenProgram driven;
    StartFtpDrivenProgram(app, server.port(), "driven", server.userName(), server.password(), driven);
    ASSERT_FALSE(HasFatalFailure());

    QStringList lines;
    FtpParentSide& parent = *driven.parent;
    EXPECT_TRUE(parent.readUntil("Orvane FTP release 4.0.8 built", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(parent.readUntil("230", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(parent.readUntil("226", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(server.password())) << line.toStdString();

    // The parent ends: the program exits at its next idle pass.
    driven.parentProcess.kill();
    ASSERT_TRUE(driven.parentProcess.waitForFinished());
    EXPECT_TRUE(driven.program.waitForFinished(int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(driven.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driven.program.exitCode(), 0);

    // The run kept its log as a run in a window does: the session's file in the Log folder.
    const QStringList logged = FtpSessionLogLines(app.LogFolder());
    EXPECT_EQ(logged.value(0), "Session driven") << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.filter(QRegularExpression("^230")).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.filter(QRegularExpression("^226")).size(), 1) << logged.join(u'\n').toStdString();
}

// A parent's run whose Log folder cannot be made (a file stands where the folder goes) says so on
// the parent channel as it starts, once, and goes on without a Log folder: no box waits for a
// person who is not there, and no log file is tried anywhere.
TEST_F(FtpDocPeerTest, AParentsRunSaysItsLogFolderCannotBeWrittenAndGoesOn)
{
    ASSERT_EQ(PyftpdlibServer::missing(), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    const QString blocker = dataHome.path() + "/not-a-folder";
    ASSERT_TRUE(testfiles::writeBytes(blocker, "a file"));
    app.WriteFtpString("Folders", "Log", blocker + "/Log/");
    FtpDrivenProgram driven;
    StartFtpDrivenProgram(app, server.port(), "unlogged", server.userName(), server.password(), driven);
    ASSERT_FALSE(HasFatalFailure());

    QStringList lines;
    FtpParentSide& parent = *driven.parent;
    const QString refused = "Could not create folder " + blocker + "/Log/: Not a directory";
    EXPECT_TRUE(parent.readUntil(refused, lines, int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(parent.readUntil("226", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter("Could not create").size(), 1) << lines.join(u'\n').toStdString();

    driven.parentProcess.kill();
    ASSERT_TRUE(driven.parentProcess.waitForFinished());
    EXPECT_TRUE(driven.program.waitForFinished(int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(driven.program.exitCode(), 0);
    EXPECT_EQ(testfiles::readBytes(blocker), "a file");
}

// A session without a user name asks the parent for it: the question reaches the parent before
// the program waits for the answer, and the answer logs the session in.
TEST_F(FtpDocPeerTest, AParentIsAskedForTheUserNameBeforeTheProgramWaits)
{
    ASSERT_EQ(PyftpdlibServer::missing(), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    FtpDrivenProgram driven;
    StartFtpDrivenProgram(app, server.port(), "asking", QString(), server.password(), driven);
    ASSERT_FALSE(HasFatalFailure());

    QStringList lines;
    FtpParentSide& parent = *driven.parent;
    EXPECT_TRUE(parent.readUntil("Enter Username:", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(parent.readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    parent.send(server.userName().toUtf8().constData());
    EXPECT_TRUE(parent.readUntil("230", lines, int(kPatience))) << lines.join(u'\n').toStdString();

    driven.parentProcess.kill();
    ASSERT_TRUE(driven.parentProcess.waitForFinished());
    EXPECT_TRUE(driven.program.waitForFinished(int(kPatience))) << lines.join(u'\n').toStdString();
}

// A password the server refuses ends the login: the title says the session is no longer on its
// way in.
TEST_F(FtpDocPeerTest, ARefusedPasswordLeavesTheTitleDisconnected)
{
    ASSERT_EQ(PyftpdlibServer::missing(), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "refused";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(server.port());
    session.Profile().user = server.userName();
    session.SetPassword("not the password");
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
    doc->SetActiveSession(slot);
    doc->ConnectSession(session, false);
    EXPECT_TRUE(platform::pumpUntil([&] { return !log.filter(QRegularExpression(":530 ")).isEmpty(); }, kPatience))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return doc->Title() == "refused (disconnected)"; }, kPatience))
        << doc->Title().toStdString() << "\n" << log.join(u'\n').toStdString();
}

// A run given a session and a script on the command line, with nobody at the window: no question
// stops it (no offer to become the ftp: handler, no Connect dialog, no save question for the local
// folder the command line set, no Skip/Retry question for a failed download); the script goes on
// past its first download, its "if" sees the failed one, and "exit 3" is the program's exit code.
TEST_F(FtpDocPeerTest, SessionAndScriptOnTheCommandLineRunUnattendedToTheScriptsExitCode)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer server;
    QString error;
    ASSERT_TRUE(server.start({}, error)) << error.toStdString();

    CFtpPersistentSession session(&app);
    session.ResetToDefaults();
    session.Profile().name = "nightly";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(server.port());
    session.Profile().user = "anonymous";
    ASSERT_TRUE(session.Save());
    // The program offers its Connect dialog and its ftp: handler question at start by default:
    // the settings say so outright.
    app.SetOption(COrvaneftpApp::kShowConnectionDialog, "1");
    app.SetOption(COrvaneftpApp::kShowDefaultClientDialog, "1");
    app.SaveOptions();

    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString script = target.filePath("nightly.txt");
    testfiles::writeBytes(script, "get readme.txt\n"
                                  "get absent.txt\n"
                                  "if 400 failed\n"
                                  "exit 5\n"
                                  ":failed\n"
                                  "bye\n"
                                  "exit 3\n");
    const QString local = target.filePath("in");
    ASSERT_TRUE(QDir().mkpath(local));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("ORVANEFTP_PARENT_PID");
    environment.insert("ORVANEFTP_PASSWORD", "guest@localhost");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ORVANEFTP_PROGRAM,
                  {"/Session", "nightly", "/Script", script, "/Localdir", local});
    ASSERT_TRUE(program.waitForStarted());
    const bool finished = program.waitForFinished(int(kPatience));
    if (!finished) {
        program.kill();
        program.waitForFinished();
    }
    const std::string output = program.readAll().toStdString();
    ASSERT_TRUE(finished) << "the unattended run did not end\n" << output;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 3) << output;
    EXPECT_EQ(FtpSessionDriver::FileBytes(local + "/readme.txt"),
              FtpSessionDriver::FileBytes(server.anonymousRoot() + "/readme.txt"));
    EXPECT_FALSE(QFile::exists(local + "/absent.txt"));
}

} // namespace
