// The FTP client's command language and transfer queue against real servers on loopback: a
// parent drives the orvaneftp program through the parent channel (connect, cd, get, exit) on
// pyftpdlib and vsftpd; a script logs in, lists, changes folder, fetches, sends, makes, renames
// and deletes, jumps and tests results; a hostile server's names cannot place a file outside the
// target folder; a queue of 200 files is stopped and taken up again from its queue file; and a
// download resumes past 4 GB into a sparse file.

#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/synchronise/CSynchroniser.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/transfer/CIndexFile.h"
#include "orvaneftp/engine/listing/FolderDescent.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpParentSide.h"
#include "tests/peers/FtpDrivenProgram.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpPeerWindows.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/PureFtpdServer.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A server for these tests: where its files lie, the folder the client works in, the login.
struct FtpServerSide
{
    QString root;
    QString folder;
    unsigned port = 0;
    QString user;
    QString password;
};

bool StartServer(bool vsftpd, PyftpdlibServer& pyftpdlib, VsftpdServer& vsftpdServer,
                 FtpServerSide& side, QString& error, bool hostile = false,
                 PyftpdlibServer::Fault fault = PyftpdlibServer::Fault::None)
{
    if (vsftpd) {
        if (!VsftpdServer::missing().isEmpty()) {
            error = VsftpdServer::missing();
            return false;
        }
        if (!vsftpdServer.start({}, error))
            return false;
        side = {vsftpdServer.uploadFolder(), "/pub", vsftpdServer.port(), "anonymous", "guest@localhost"};
        return true;
    }
    if (!PyftpdlibServer::missing().isEmpty()) {
        error = PyftpdlibServer::missing();
        return false;
    }
    if (!pyftpdlib.start(PyftpdlibServer::Tls::Plain, error, false, hostile, fault))
        return false;
    QDir().mkpath(pyftpdlib.root() + "/pub");
    side = {pyftpdlib.root() + "/pub", "/pub", pyftpdlib.port(), pyftpdlib.userName(), pyftpdlib.password()};
    return true;
}

// Starts the plain pyftpdlib server (with its "pub" folder) that most of these tests use; `side`
// then says where its files lie and how to log in.
void StartPyftpdlib(PyftpdlibServer& pyftpdlib, FtpServerSide& side, bool hostile = false,
                    PyftpdlibServer::Fault fault = PyftpdlibServer::Fault::None)
{
    VsftpdServer unused;
    QString error;
    ASSERT_TRUE(StartServer(false, pyftpdlib, unused, side, error, hostile, fault)) << error.toStdString();
}

class FtpParentDrivenTest : public ::testing::TestWithParam<bool>, protected FtpAppSandbox
{
};

TEST_P(FtpParentDrivenTest, ParentConnectsChangesFolderGetsAndExits)
{
    PyftpdlibServer pyftpdlib;
    VsftpdServer vsftpd;
    FtpServerSide side;
    QString error;
    ASSERT_TRUE(StartServer(GetParam(), pyftpdlib, vsftpd, side, error)) << error.toStdString();
    const QByteArray payload = QByteArray(70000, 'p') + "end";
    testfiles::writeBytes(side.root + "/wanted file.bin", payload);
    if (GetParam()) {
        ASSERT_TRUE(QFile::setPermissions(side.root + "/wanted file.bin", QFile::ReadOwner | QFile::WriteOwner
                                                                          | QFile::ReadOther | QFile::ReadGroup));
    }

    ASSERT_TRUE(app.InitInstance({}, 0));
    QTemporaryDir local;
    FtpDrivenProgram driven;
    StartFtpDrivenProgram(app, side.port, "driven", side.user, side.password, driven,
                          {"/Localdir", local.path()});
    ASSERT_FALSE(HasFatalFailure());
    FtpParentSide& parent = *driven.parent;
    QProcess& program = driven.program;

    QStringList lines;
    ASSERT_TRUE(parent.readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    parent.send("cd pub");
    ASSERT_TRUE(parent.readUntil("226", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    ASSERT_TRUE(parent.readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    parent.send("get \"wanted file.bin\"");
    ASSERT_TRUE(parent.readUntil("bytes transferred in", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    ASSERT_TRUE(parent.readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(testfiles::readBytes(local.filePath("wanted file.bin")), payload) << lines.join(u'\n').toStdString();
    parent.send("frobnicate");
    ASSERT_TRUE(parent.readUntil("Invalid command.", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    ASSERT_TRUE(parent.readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
    parent.send("exit 3");
    EXPECT_TRUE(program.waitForFinished(int(kPatience))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 3);
    driven.parentProcess.kill();
    driven.parentProcess.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpParentDrivenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "vsftpd" : "pyftpdlib"; });

// The document with its command side in this process, on a server; a transfer that is not quiet
// runs under the windows' progress dialog.
class FtpCommandPeerTest : public ::testing::TestWithParam<bool>,
                           protected FtpAppSandbox,
                           public platform::CommandTarget
{
protected:
    // The commands posted to the document's window.
    bool onCommand(std::uint32_t id, int, void*) override
    {
        posted << id;
        return true;
    }

    void SetUp() override
    {
        ASSERT_TRUE(app.InitInstance({}, 0));
        app.SetUserInterface(&progressWindows);
        doc = std::make_unique<CFtpDoc>(app);
        window = std::make_unique<CFtpDocWindow>(app, *doc);
        commands = std::make_unique<CFtpCommandRunner>(*doc);
        window->SetCommandTarget(this);
        ASSERT_TRUE(doc->SetLocalFolder(local.path()));
    }

    // Connects a slot to the server and waits for its first listing.
    int Connect(const FtpServerSide& side, uint32_t extraOptions)
    {
        return ConnectPeerSlot(*doc, side.port, side.user, side.password,
                               CFtpPersistentSession::kOptionPassive
                                   | CFtpPersistentSession::kOptionAutoRefresh | extraOptions,
                               [this] { return Log(); });
    }

    std::string Log() const { return log.join(u'\n').toStdString(); }

    FtpPeerWindows progressWindows;

    // Runs one script line on the slot until the script ends.
    void RunScriptLine(int slot, const QByteArray& line)
    {
        const QString script = local.filePath("line.scp");
        testfiles::writeBytes(script, line + "\n");
        ASSERT_TRUE(commands->StartScript(script, slot));
        ASSERT_TRUE(platform::pumpUntil([&] { return !commands->ScriptRunning(slot); }, kPatience)) << Log();
        platform::pumpUntil([] { return false; }, 100);
    }

    QTemporaryDir local;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpDocWindow> window;
    std::unique_ptr<CFtpCommandRunner> commands;
    QStringList& log = progressWindows.logLines;
    QList<uint32_t> posted;
};

TEST_P(FtpCommandPeerTest, ScriptListsTransfersMakesRenamesDeletesAndJumps)
{
    PyftpdlibServer pyftpdlib;
    VsftpdServer vsftpd;
    FtpServerSide side;
    QString error;
    ASSERT_TRUE(StartServer(GetParam(), pyftpdlib, vsftpd, side, error)) << error.toStdString();
    testfiles::writeBytes(side.root + "/in file.txt", "from the server\n");
    testfiles::writeBytes(side.root + "/gone.txt", "x");
    testfiles::writeBytes(local.filePath("up.txt"), QByteArray(20000, 'u'));
    // vsftpd's run is quiet (queued); pyftpdlib's runs under the progress dialog.
    const int slot = Connect(side, GetParam() ? 0x20200 : 0);
    const QString script = local.filePath("job.scp");
    testfiles::writeBytes(script,
                          "* the whole road\n"
                          "cd " + side.folder.toUtf8() + "\n"
                          "ls\n"
                          "binary\n"
                          "get \"in file.txt\"\n"
                          "put up.txt\n"
                          "mkdir made\n"
                          "rename up.txt moved.txt\n"
                          "delete gone.txt\n"
                          "if exist moved.txt renamed\n"
                          "mkdir not-renamed\n"
                          ":renamed\n"
                          "cd no-such-folder\n"
                          "if 500 failed\n"
                          "mkdir not-failed\n"
                          ":failed\n"
                          "exit 4\n");
    ASSERT_TRUE(commands->StartScript(script, slot));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !commands->ScriptRunning(slot) && !posted.isEmpty() && log.contains("Script ended"); },
        kPatience))
        << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("in file.txt")), "from the server\n");
    EXPECT_EQ(testfiles::readBytes(side.root + "/moved.txt"), QByteArray(20000, 'u'));
    EXPECT_FALSE(QFile::exists(side.root + "/up.txt"));
    EXPECT_FALSE(QFile::exists(side.root + "/gone.txt"));
    EXPECT_TRUE(QFileInfo(side.root + "/made").isDir());
    EXPECT_FALSE(QFile::exists(side.root + "/not-renamed"));
    EXPECT_FALSE(QFile::exists(side.root + "/not-failed"));
    EXPECT_EQ(posted, QList<uint32_t>({CFtpDoc::kCommandExit}));
    EXPECT_EQ(app.ExitCode(), 4);
    EXPECT_TRUE(log.contains("Transfer mode set to BINARY")) << Log();
}

// A script's line starts only once the request of the line before has ended: when the end of the
// slot's last request is still to be taken up as the script starts, the script goes on by one
// line, and the upload after "cd" waits for the server's answer to the change of folder.
TEST_P(FtpCommandPeerTest, AScriptLineWaitsForTheRequestOfTheLineBefore)
{
    PyftpdlibServer pyftpdlib;
    VsftpdServer vsftpd;
    FtpServerSide side;
    QString error;
    ASSERT_TRUE(StartServer(GetParam(), pyftpdlib, vsftpd, side, error)) << error.toStdString();
    testfiles::writeBytes(local.filePath("up.bin"), "uploaded\n");
    const int slot = Connect(side, 0);
    const QString script = local.filePath("job.scp");
    testfiles::writeBytes(script, "cd " + side.folder.toUtf8() + "\nput up.bin\n");
    // The end of the slot's last request, not yet taken up.
    doc->CommandSide().Continue(slot, FtpResultCode::kSuccess);
    ASSERT_TRUE(commands->StartScript(script, slot));
    // The script's last line reaches the log a turn of the event loop after the script ended.
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            return !commands->ScriptRunning(slot) && !commands->Queue(slot).IsRunning()
                   && log.contains("Script ended");
        },
        kPatience))
        << Log();
    EXPECT_EQ(testfiles::readBytes(side.root + "/up.bin"), "uploaded\n") << Log();
    EXPECT_TRUE(log.filter("Could not open target file").isEmpty()) << Log();
}

// The folder descriptions of index.txt (option 0x400000): read after a listing and shown with
// their entries, written back after an upload with the uploaded file, refused when the server's
// file is larger than a description file can sensibly be.
TEST_P(FtpCommandPeerTest, FolderDescriptionsAreReadAfterAListingAndWrittenAfterAnUpload)
{
    PyftpdlibServer pyftpdlib;
    VsftpdServer vsftpd;
    FtpServerSide side;
    QString error;
    ASSERT_TRUE(StartServer(GetParam(), pyftpdlib, vsftpd, side, error)) << error.toStdString();
    const auto line = [](const QString& name, uint64_t size, const QString& description) {
        QString text = name.leftJustified(14, u' ') + CIndexFile::FormatSize(size);
        return (text.leftJustified(28, u' ') + "03/05/24  14:30").leftJustified(45, u' ')
               + description;
    };
    const QByteArray header = "Produced by somebody\r\nDirectory listing of /pub/\r\n\r\n"
                              "Filename              Size     Date/Time     Description\r\n"
                              "============  ============  ===============  ====\r\n";
    testfiles::writeBytes(side.root + "/notes.txt", "0123456789");
    testfiles::writeBytes(side.root + "/data.bin", "12345");
    testfiles::writeBytes(side.root + "/index.txt",
                          header + line("notes.txt", 10, "The release notes").toUtf8() + "\r\n"
                              + line("data.bin", 6, "A size that differs").toUtf8() + "\r\n");
    // The anonymous user of vsftpd writes them again.
    for (const char* name : {"/index.txt", "/data.bin"})
        ASSERT_TRUE(QFile::setPermissions(side.root + name, QFile::Permissions(0x6666)));
    testfiles::writeBytes(local.filePath("up.bin"), "uploaded\n");

    const int slot = Connect(side, CFtpPersistentSession::kOptionFolderDescriptions);
    CFtpPersistentSession& session = doc->Session(slot);
    const auto describedAs = [&](const QString& name) {
        CSortedFileList* listing = doc->GetSessionListing(slot);
        QString found = name;
        CFileListItem item;
        const bool known = listing != nullptr && listing->Find(found, &item) >= 0;
        if (listing != nullptr)
            listing->Release();
        return known ? item.AttributeText : QStringLiteral("<absent>");
    };
    const auto listAgain = [&] {
        CSortedFileList* before = doc->GetSessionListing(slot);
        doc->ListRemoteFolder(side.folder, 0);
        EXPECT_TRUE(platform::pumpUntil(
            [&] {
                CSortedFileList* now = doc->GetSessionListing(slot);
                if (now != nullptr)
                    now->Release();
                return now != before && !session.IsBusy();
            },
            kPatience))
            << Log();
        if (before != nullptr)
            before->Release();
    };
    listAgain();
    EXPECT_EQ(describedAs("notes.txt"), "The release notes") << Log();
    // A line whose size differs from the entry's describes nothing.
    EXPECT_NE(describedAs("data.bin"), "A size that differs");

    // After an upload the folder's index.txt is written again, with the described entries only:
    // a new file brings no description, nor does one it replaced that had none (whose listing
    // text is its permissions).
    const auto uploadAndReadIndex = [&](const QByteArray& lines) {
        testfiles::writeBytes(side.root + "/index.txt", "not written yet\r\n");
        RunScriptLine(slot, lines);
        // The queue writes the folder's index.txt as its run ends.
        EXPECT_TRUE(platform::pumpUntil(
            [&] { return testfiles::readBytes(side.root + "/index.txt").startsWith("Produced by"); },
            kPatience))
            << Log();
        // Sent as text: a server may keep it with its own line ends.
        return QString::fromUtf8(testfiles::readBytes(side.root + "/index.txt"))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    const QString written = uploadAndReadIndex("cd " + side.folder.toUtf8() + "\nput up.bin");
    EXPECT_TRUE(written.startsWith("Produced by Orvane FTP 4.0.8\n")) << written.toStdString();
    EXPECT_FALSE(written.contains("up.bin")) << written.toStdString();
    EXPECT_TRUE(written.contains(QRegularExpression("\nnotes\\.txt .*The release notes\n")))
        << written.toStdString();
    EXPECT_EQ(testfiles::readBytes(side.root + "/up.bin"), "uploaded\n");
    testfiles::writeBytes(local.filePath("data.bin"), "replaced\n");
    const QString replaced = uploadAndReadIndex("set REPLACE_REMOTE ON\nput data.bin");
    EXPECT_EQ(testfiles::readBytes(side.root + "/data.bin"), "replaced\n") << Log();
    EXPECT_FALSE(replaced.contains("data.bin")) << replaced.toStdString();
    EXPECT_TRUE(replaced.contains(QRegularExpression("\nnotes\\.txt .*The release notes\n")))
        << replaced.toStdString();

    // A server's index.txt past the limit is refused: no description, and the listing still ends.
    QByteArray huge = header;
    while (huge.size() <= CFtpPersistentSession::kIndexFileLimit)
        huge += line("notes.txt", 10, "Too far").toUtf8() + "\r\n";
    testfiles::writeBytes(side.root + "/index.txt", huge);
    log.clear();
    listAgain();
    EXPECT_NE(describedAs("notes.txt"), "Too far") << Log();
    EXPECT_TRUE(log.filter("index.txt is larger than").size() == 1) << Log();
    EXPECT_EQ(session.Result(), 200);

    // An index.txt that was not read whole (too large, or unreadable) is never written again
    // from what little was known of it.
    const auto uploadKeepsIndex = [&](const QByteArray& name) {
        testfiles::writeBytes(local.filePath(QString::fromLatin1(name)), "more\n");
        log.clear();
        RunScriptLine(slot, "put " + name);
        EXPECT_TRUE(platform::pumpUntil([&] { return !log.filter("index.txt was not read whole").isEmpty(); },
                                        kPatience))
            << Log();
        EXPECT_TRUE(QFile::exists(side.root + u'/' + QString::fromLatin1(name)));
    };
    uploadKeepsIndex("big-index.bin");
    EXPECT_EQ(testfiles::readBytes(side.root + "/index.txt"), huge);
    if (!GetParam())
        return; // pyftpdlib runs as this test's user, who may read any file
    testfiles::writeBytes(side.root + "/index.txt", header + line("notes.txt", 10, "Unread").toUtf8() + "\r\n");
    ASSERT_TRUE(QFile::setPermissions(side.root + "/index.txt", QFile::WriteOwner | QFile::WriteUser
                                                                    | QFile::WriteGroup | QFile::WriteOther));
    listAgain();
    uploadKeepsIndex("unread-index.bin");
    ASSERT_TRUE(QFile::setPermissions(side.root + "/index.txt", QFile::Permissions(0x6666)));
    EXPECT_TRUE(testfiles::readBytes(side.root + "/index.txt").contains("Unread"));
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpCommandPeerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "vsftpd" : "pyftpdlib"; });

class FtpQueuePeerTest : public FtpCommandPeerTest
{
protected:
    // Runs the list through the slot's queue, quietly, until the run ends; its worst result.
    int32_t RunQueue(int slot, const CFtpDataSource& list, bool upload, const QString& target,
                     bool move = false, int openMode = CFtpQueue::kOpenNone)
    {
        CFtpQueue& queue = commands->Queue(slot);
        int32_t worst = 0;
        queue.onRunEnded = [&worst](int32_t result) { worst = result; };
        const CFtpDataSource::Format format = upload ? CFtpDataSource::kHdrop : CFtpDataSource::kFtpDropFiles;
        queue.Start({.list = list.RenderData(format),
                     .format = format,
                     .target = target,
                     .upload = upload,
                     .move = move,
                     .openMode = openMode},
                    nullptr);
        EXPECT_TRUE(platform::pumpUntil([&] { return worst != 0; }, kPatience * 2)) << Log();
        queue.onRunEnded = nullptr;
        return worst;
    }
};

class FtpScriptPeerTest : public FtpCommandPeerTest
{
protected:
    // Runs the script on the slot until it ends.
    void RunScript(int slot, const QByteArray& text)
    {
        const QString script = local.filePath("job.scp");
        testfiles::writeBytes(script, text);
        ASSERT_TRUE(commands->StartScript(script, slot));
        ASSERT_TRUE(platform::pumpUntil([&] { return !commands->ScriptRunning(slot); }, kPatience)) << Log();
        // What the last command posted (its log lines, an exit) arrives.
        platform::pumpUntil([] { return false; }, 50);
    }
};

// "bye" ends the session, not the script: its later lines run, "exit" ends the program with its
// code, and nothing of the script is left on the freed slot for the next session there.
TEST_F(FtpScriptPeerTest, LinesAfterByeRunAndTheScriptEndsWithThem)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    ASSERT_TRUE(QDir().mkpath(local.filePath("after")));
    const int slot = Connect(side, 0);
    RunScript(slot, "cd /pub\nbye\nlcd after\nexit 7\n");
    EXPECT_EQ(posted, QList<uint32_t>({CFtpDoc::kCommandExit})) << Log();
    EXPECT_EQ(app.ExitCode(), 7);
    EXPECT_EQ(doc->GetLocalFolder(), local.filePath("after") + u'/');
    EXPECT_FALSE(doc->InUse(slot));

    posted.clear();
    EXPECT_EQ(Connect(side, 0), slot);
    EXPECT_TRUE(posted.isEmpty()) << Log();
    EXPECT_FALSE(commands->ScriptRunning(slot));
}

// The session's own script (its Folders page) runs once after the login, and says so in the log.
TEST_F(FtpScriptPeerTest, TheSessionsOwnScriptRunsAfterTheLogin)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    const QString script = local.filePath("own.scp");
    testfiles::writeBytes(script, "mkdir by-own-script\n");
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "own";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(side.port);
    session.Profile().user = side.user;
    session.SetPassword(side.password);
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
    session.SetFolderOptions(script, QStringLiteral("*.*"), QString());
    doc->SetActiveSession(slot);
    doc->ConnectSession(session, false);
    ASSERT_TRUE(platform::pumpUntil([&] { return log.contains("Script ended"); }, kPatience)) << Log();
    EXPECT_EQ(log.count("Running script file " + script), 1) << Log();
    EXPECT_EQ(log.count("MKD by-own-script"), 1) << Log();
    // A refresh lists again; the script has had its turn.
    doc->RefreshRemoteList();
    platform::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(log.count("Running script file " + script), 1) << Log();
    EXPECT_EQ(log.count("MKD by-own-script"), 1) << Log();
}

// A script deletes on its own slot's session, whichever slot is active; a slot whose settings
// forbid deletion says so in the log.
TEST_F(FtpScriptPeerTest, DeletionsGoToTheScriptsOwnSlot)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    for (const char* path : {"/a/x.txt", "/b/x.txt", "/b/y.txt"}) {
        QDir().mkpath(QFileInfo(side.root + path).path());
        testfiles::writeBytes(side.root + path, path);
    }
    const int scripted = Connect(side, 0);
    const int active = Connect(side, 0);
    doc->SetActiveSession(active);
    RunScript(active, "cd /pub/a\n");
    RunScript(scripted, "cd /pub/b\ndelete x.txt\n");
    EXPECT_FALSE(QFile::exists(side.root + "/b/x.txt")) << Log();
    EXPECT_TRUE(QFile::exists(side.root + "/a/x.txt")) << Log();

    doc->Session(scripted).SetOptionWord(CFtpDoc::kDeleteConfirm | CFtpDoc::kDeleteOff, CFtpDoc::kDeleteOff);
    RunScript(scripted, "delete y.txt\n");
    EXPECT_TRUE(QFile::exists(side.root + "/b/y.txt"));
    EXPECT_TRUE(log.contains("Current settings do not allow deletion")) << Log();
}

TEST_F(FtpQueuePeerTest, HostileNamesNeverLeaveTheTargetFolder)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side, true));
    QDir().mkpath(side.root + "/tree/inner");
    for (const char* name : {"HOSTILE-1", "HOSTILE-2", "HOSTILE-3", "HOSTILE-4", "ok.txt", "inner/deep.txt"})
        testfiles::writeBytes(side.root + "/tree/" + name, name);
    QDir().mkpath(local.filePath("target"));
    ASSERT_TRUE(doc->SetLocalFolder(local.filePath("target")));
    const int slot = Connect(side, 0x100 | 0x200); // sub-folders, quiet
    CFtpPersistentSession& session = doc->Session(slot);

    // A folder whose listing holds names that climb out; and names given to "get" directly.
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/tree", 0, 0, 0x10, 0, false, 1));
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/tree/..", 0, 0, 0, 0, false, 1));
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/tree/", 0, 0, 0, 0, false, 1));
    int32_t worst = 0;
    commands->Queue(slot).onRunEnded = [&worst](int32_t result) { worst = result; };
    commands->Queue(slot).Start({.list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                                 .format = CFtpDataSource::kFtpDropFiles,
                                 .target = local.filePath("target")},
                                nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return worst != 0; }, kPatience)) << Log();
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"target/tree/inner/deep.txt", "target/tree/ok.txt"}))
        << Log();
    EXPECT_FALSE(QFile::exists("/tmp/orvaneftp-absolute.txt"));
    EXPECT_EQ(worst, 550);
    EXPECT_GE(log.filter("it would leave the target folder").size(), 2) << Log();
    (void)session;
}

// A move deletes its source only after the transfer completed whole: a server that keeps part of
// an upload (552), or ends a download early, with 426 or even with 226, leaves the source where
// it was and the log says what failed.
TEST_F(FtpQueuePeerTest, MoveKeepsItsSourceUnlessTheTransferCompletedWhole)
{
    using Fault = PyftpdlibServer::Fault;
    struct Case
    {
        const char* what;
        Fault fault;
        bool upload;
        bool sourceGoes;
        const char* logged;
    };
    const Case cases[] = {
        {"upload refused with 552", Fault::StoreFull, true, false, "552"},
        {"download aborted with 426", Fault::RetrieveAborted, false, false, "426"},
        {"download cut short, 226 all the same", Fault::RetrieveCut, false, false, "1000 of 20000 bytes"},
        {"upload whole", Fault::None, true, true, nullptr},
        {"download whole", Fault::None, false, true, nullptr},
    };
    const QByteArray upBytes = QByteArray("thirty-eight bytes of the only copy..");
    const QByteArray downBytes = QByteArray(20000, 'd');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyftpdlibServer pyftpdlib;
        FtpServerSide side;
        ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side, false, c.fault));
        testfiles::writeBytes(local.filePath("only.bin"), upBytes);
        testfiles::writeBytes(side.root + "/remote.bin", downBytes);
        QFile::remove(local.filePath("remote.bin"));
        log.clear();
        const int slot = Connect(side, 0x200 | 0x20000);
        doc->Session(slot).SetOptionWord(0xFF, 0);
        CFtpDataSource list;
        if (c.upload)
            ASSERT_TRUE(list.AddLocalFile(local.filePath("only.bin"), CFtpDataSource::kDropMove));
        else
            ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/remote.bin", uint32_t(downBytes.size()), 0,
                                           0, 0, false, CFtpDataSource::kDropMove));
        const int32_t worst = RunQueue(slot, list, c.upload, c.upload ? "/pub/" : local.path(), true);
        const QString source = c.upload ? local.filePath("only.bin") : side.root + "/remote.bin";
        EXPECT_EQ(QFile::exists(source), !c.sourceGoes) << Log();
        if (c.sourceGoes) {
            EXPECT_TRUE(worst >= 200 && worst < 300) << worst << "\n" << Log();
            EXPECT_EQ(c.upload ? testfiles::readBytes(side.root + "/only.bin")
                               : testfiles::readBytes(local.filePath("remote.bin")),
                      c.upload ? upBytes : downBytes);
        } else {
            EXPECT_EQ(testfiles::readBytes(source), c.upload ? upBytes : downBytes);
            EXPECT_FALSE(worst >= 200 && worst < 300) << worst << "\n" << Log();
            EXPECT_FALSE(log.filter("the source is kept").isEmpty()) << Log();
            EXPECT_FALSE(log.filter(c.logged).isEmpty()) << Log();
        }
    }
}

// A server whose folder lists itself: the walk into sub-folders does not enter that folder a
// second time, so a download of the tree and the synchroniser's comparison both end, with the
// refusal in the log.
TEST_F(FtpQueuePeerTest, AFolderThatListsItselfIsNotEnteredAgain)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side, false, PyftpdlibServer::Fault::SelfListing));
    QDir().mkpath(side.root + "/tree");
    testfiles::writeBytes(side.root + "/tree/f.txt", "the one file");
    const int slot = Connect(side, 0x100 | 0x200); // sub-folders, quiet
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/tree", 0, 0, 0x10, 0, false, 1));
    RunQueue(slot, list, false, local.path());
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"tree/f.txt"})) << Log();
    EXPECT_EQ(log.filter("lists the same entries as a folder above it").size(), 1) << Log();
    EXPECT_LE(log.filter(QRegularExpression("^LIST")).size(), 3) << Log();

    CSynchroniser sync(doc->Session(slot), app.HostTypes(), app.UserInterface());
    sync.LoadFolders(local.filePath("tree"), "*.*", "/pub/tree/", QString());
    sync.direction = CSynchroniser::kDownload;
    sync.includeSubfolders = true;
    log.clear();
    sync.Compare();
    platform::pumpUntil([] { return false; }, 50); // the log lines posted by the comparison
    EXPECT_LE(sync.rows.size(), 4u);
    EXPECT_EQ(log.filter("lists the same entries as a folder above it").size(), 1) << Log();
}

// A server whose every folder lists two new folders: the comparison's walk stops at its bound of
// folders listed and says where, instead of listing for ever.
TEST_F(FtpQueuePeerTest, AWalkIntoEndlessFoldersStopsAtItsBoundAndSaysWhere)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side, false, PyftpdlibServer::Fault::Branching));
    testfiles::writeBytes(pyftpdlib.root() + "/depth", "marks a depth");
    const int slot = Connect(side, 0);
    CSynchroniser sync(doc->Session(slot), app.HostTypes(), app.UserInterface());
    sync.LoadFolders(local.path(), "*.*", "/pub/", QString());
    sync.direction = CSynchroniser::kDownload;
    sync.includeSubfolders = true;
    sync.walkLimits.folders = 20;
    log.clear();
    sync.Compare();
    platform::pumpUntil([] { return false; }, 50); // the log lines posted by the comparison
    const int lists = int(log.filter(QRegularExpression("^LIST")).size());
    EXPECT_GE(lists, 20) << Log();
    EXPECT_LE(lists, 22) << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^Stopped the walk into sub-folders at folder /pub/\\S+: it "
                                            "reached its bound of 20 folders listed"))
                  .size(),
              1)
        << Log();
}

// The server closes the connection in the middle of a comparison's walk: the comparison ends at
// once with the error, without connecting again for each folder left.
TEST_F(FtpQueuePeerTest, AComparisonEndsAtOnceWhenTheServerClosesDuringItsWalk)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side, false, PyftpdlibServer::Fault::CloseOnThirdList));
    for (int folder = 1; folder <= 10; ++folder) {
        const QString path = side.root + QStringLiteral("/t%1").arg(folder, 2, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        testfiles::writeBytes(path + "/f.txt", "one file");
    }
    const int slot = Connect(side, 0);
    CSynchroniser sync(doc->Session(slot), app.HostTypes(), app.UserInterface());
    sync.LoadFolders(local.path(), "*.*", "/pub/", QString());
    sync.direction = CSynchroniser::kDownload;
    sync.includeSubfolders = true;
    log.clear();
    sync.Compare();
    platform::pumpUntil([] { return false; }, 50); // the log lines posted by the comparison
    // The session's own listing was the first: the comparison lists /pub/ and /pub/t01/.
    EXPECT_EQ(log.filter(QRegularExpression("^LIST")).size(), 2) << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^USER")).size(), 0) << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^Comparison stopped at folder /pub/t01/: the connection to the "
                                            "server was closed"))
                  .size(),
              1)
        << Log();
}

// Sub-folders are followed 64 levels deep at most, and a local folder that leads back to a folder
// above it (a symbolic link) is not entered again.
TEST_F(FtpQueuePeerTest, SubFoldersAreFollowedToALimitedDepth)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    QString folder = local.filePath("deep");
    for (int level = 1; level <= 70; ++level) {
        QDir().mkpath(folder);
        testfiles::writeBytes(folder + QStringLiteral("/level%1.txt").arg(level), QByteArray::number(level));
        folder += "/d";
    }
    ASSERT_TRUE(QFile::link(".", local.filePath("deep/back")));
    const int slot = Connect(side, 0x10000 | 0x20000); // sub-folders and quiet, uploading
    doc->Session(slot).SetOptionWord(0xFF, 0);
    CFtpDataSource list;
    ASSERT_TRUE(list.AddLocalFile(local.filePath("deep"), CFtpDataSource::kDropCopy));
    RunQueue(slot, list, true, "/pub/");
    int deepest = 0, count = 0;
    for (const QString& file : testfiles::filesBelow(side.root)) {
        ++count;
        deepest = std::max(deepest, QFileInfo(file).completeBaseName().mid(5).toInt());
    }
    EXPECT_EQ(count, FolderDescent::kMaxDepth) << Log();
    EXPECT_EQ(deepest, FolderDescent::kMaxDepth);
    EXPECT_EQ(log.filter("levels deep at most").size(), 1) << Log();
    EXPECT_EQ(log.filter("lists the same entries as a folder above it").size(), 1) << Log();
}

// Two slots opened from one session file download at the same time: each keeps its own queue
// file, so neither cuts the other's queue short, and every file of both arrives whole.
TEST_F(FtpQueuePeerTest, TwoSlotsOnOneSessionFileKeepTheirOwnQueues)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    const int count = 30;
    auto name = [](char group, int i) { return QStringLiteral("%1%2.bin").arg(group).arg(i, 2, 10, QChar(u'0')); };
    auto content = [](char group, int i) { return QByteArray(20000 + i, group) + QByteArray::number(i); };
    for (char group : {'a', 'b'})
        for (int i = 0; i < count; ++i)
            testfiles::writeBytes(side.root + u'/' + name(group, i), content(group, i));
    const int slotOf[] = {Connect(side, 0x200), Connect(side, 0x200)};
    int32_t worst[] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const char group = "ab"[k];
        CFtpPersistentSession& session = doc->Session(slotOf[k]);
        session.SetFilePath(app.SessionsFolder() + "shared.fps");
        session.SetOptionWord(0xFF, 0);
        QDir().mkpath(local.filePath(QString(group)));
        CFtpDataSource list;
        for (int i = 0; i < count; ++i)
            list.AddRemoteFile("peer", "127.0.0.1", "/pub/" + name(group, i), uint32_t(content(group, i).size()),
                               0, 0, 0, false, 1);
        CFtpQueue& queue = commands->Queue(slotOf[k]);
        queue.onRunEnded = [&worst, k](int32_t result) { worst[k] = result; };
        queue.Start({.list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                     .format = CFtpDataSource::kFtpDropFiles,
                     .target = local.filePath(QString(group))},
                    nullptr);
    }
    EXPECT_NE(commands->Queue(slotOf[0]).QueueFileName(), commands->Queue(slotOf[1]).QueueFileName());
    ASSERT_TRUE(platform::pumpUntil([&] { return worst[0] != 0 && worst[1] != 0; }, kPatience * 2)) << Log();
    for (int k = 0; k < 2; ++k) {
        const char group = "ab"[k];
        EXPECT_TRUE(worst[k] >= 200 && worst[k] < 300) << worst[k] << "\n" << Log();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(testfiles::readBytes(local.filePath(QString(group) + u'/' + name(group, i))), content(group, i))
                << name(group, i).toStdString();
        EXPECT_FALSE(QFile::exists(commands->Queue(slotOf[k]).QueueFileName()));
    }
}

// Text transfers use this system's line end in the file and CR LF on the wire: pyftpdlib sends a
// text file with CR LF, which arrives with LF; vsftpd stores a text upload as it comes, so what it
// keeps shows the CR LF that went out.
// Text transfers: a download gives local line ends; an upload to a Unix server (vsftpd, which
// stores what it gets) sends the bytes as they are, and to another kind of host CR LF.
TEST_F(FtpQueuePeerTest, TextTransfersGiveLocalLineEndsAndSendCrLfToHostsThatAreNotUnix)
{
    struct Case
    {
        const char* what;
        bool vsftpd;
        bool upload;
        int hostType; // -1: as the server says
        bool crLf;    // what the server's file holds
    };
    for (const Case& c : {Case{"download from pyftpdlib", false, false, -1, false},
                          Case{"upload to vsftpd", true, true, -1, false},
                          Case{"upload to vsftpd taken for a Windows host", true, true, 2, true}}) {
        SCOPED_TRACE(c.what);
        PyftpdlibServer pyftpdlib;
        VsftpdServer vsftpd;
        FtpServerSide side;
        QString error;
        ASSERT_TRUE(StartServer(c.vsftpd, pyftpdlib, vsftpd, side, error)) << error.toStdString();
        const QByteArray lines = "first line\nsecond line\n\nlast\n";
        const QByteArray wire = "first line\r\nsecond line\r\n\r\nlast\r\n";
        const int slot = Connect(side, 0x200 | 0x20000);
        CFtpPersistentSession& session = doc->Session(slot);
        EXPECT_EQ(session.Profile().hostType, CHostTypeTable::kUnix);
        if (c.hostType >= 0)
            session.Profile().hostType = c.hostType;
        session.SetOptionFlags(CFtpDoc::kModeAuto | CFtpDoc::kModeBinary | CFtpDoc::kModeText, CFtpDoc::kModeText);
        session.SetOptionWord(0xFF, 0);
        CFtpDataSource list;
        if (c.upload) {
            testfiles::writeBytes(local.filePath("sent.txt"), lines);
            ASSERT_TRUE(list.AddLocalFile(local.filePath("sent.txt"), CFtpDataSource::kDropCopy));
        } else {
            testfiles::writeBytes(side.root + "/fetched.txt", lines);
            ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/fetched.txt", 0, 0, 0, 0, false, 1));
        }
        const int32_t worst = RunQueue(slot, list, c.upload, c.upload ? side.folder + u'/' : local.path());
        EXPECT_TRUE(worst >= 200 && worst < 300) << worst << "\n" << Log();
        EXPECT_TRUE(log.filter("TYPE A").size() >= 1) << Log();
        if (c.upload)
            EXPECT_EQ(testfiles::readBytes(side.root + "/sent.txt"), c.crLf ? wire : lines);
        else
            EXPECT_EQ(testfiles::readBytes(local.filePath("fetched.txt")), lines);
        doc->CloseSession(slot, false);
        ASSERT_TRUE(platform::pumpUntil([&] { return !doc->InUse(slot); }, kPatience));
    }
}

// A file fetched to be viewed waits in the Temp folder while the program runs, and goes with it.
TEST_F(FtpQueuePeerTest, FilesFetchedForViewingGoWhenTheProgramEnds)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    testfiles::writeBytes(side.root + "/notes.txt", "to be read\n");
    app.SetOption(COrvaneftpApp::kViewApp, "true");
    const int slot = Connect(side, 0x200);
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/notes.txt", 11, 0, 0, 0, false, 1));
    EXPECT_TRUE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.path(), false, CFtpQueue::kOpenView)));
    const QString fetched = WithTrailingSlash(app.TempFolder()) + "notes.txt";
    ASSERT_TRUE(QFile::exists(fetched)) << Log();
    // The windows open it with the view application, in the Temp folder.
    ASSERT_TRUE(platform::pumpUntil([&] { return !progressWindows.opened.isEmpty(); }, kPatience));
    EXPECT_EQ(progressWindows.opened,
              QList<QStringList>({{fetched, "true", app.TempFolder()}}));
    EXPECT_FALSE(QFile::exists(local.filePath("notes.txt")));
    app.ExitInstance();
    EXPECT_FALSE(QFile::exists(fetched));
}

// A run without a Temp and a Queues folder (each could not be made at start, which was said then)
// fetches nothing: a file to be viewed and a file to be downloaded are each refused in the
// session's log with the folder the run lacks, the run ends failed, and nothing is written for them
// anywhere, the folder the program was started in included.
TEST_F(FtpQueuePeerTest, WithoutItsWorkingFoldersARunFetchesNothing)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    testfiles::writeBytes(side.root + "/notes.txt", "to be read\n");
    const QString blocker = local.filePath("not-a-folder");
    ASSERT_TRUE(testfiles::writeBytes(blocker, "a file"));
    app.WriteFtpString("Folders", "Temp", blocker + "/Temp/");
    app.WriteFtpString("Folders", "Queues", blocker + "/Queues/");
    QTemporaryDir startedIn;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedIn.path()));
    ASSERT_TRUE(app.InitInstance({}, 0));
    ASSERT_EQ(app.TempFolder(), QString());
    ASSERT_EQ(app.QueuesFolder(), QString());
    const int slot = Connect(side, 0x200);
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/notes.txt", 11, 0, 0, 0, false, 1));

    EXPECT_FALSE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.path(), false, CFtpQueue::kOpenView)));
    EXPECT_FALSE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.path())));
    ASSERT_TRUE(QDir::setCurrent(before));
    for (const char* folder : {"Temp", "Queues"})
        EXPECT_EQ(log.filter(QStringLiteral("There is no %1 folder in this run").arg(folder)).size(), 1)
            << folder << "\n" << Log();
    EXPECT_TRUE(progressWindows.opened.isEmpty());
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList{"not-a-folder"}) << Log();
    EXPECT_EQ(testfiles::filesBelow(startedIn.path()), QStringList()) << Log();
}

// A second program on the same session file runs its transfer queue: this run cannot have the
// queue file, fetches nothing and ends failed, the log saying why; once the other run is over the
// same transfer goes through.
TEST_F(FtpQueuePeerTest, ARunWhoseQueueFileAnotherRunHoldsEndsFailed)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    testfiles::writeBytes(side.root + "/notes.txt", "to be read\n");
    const int slot = Connect(side, 0x200);
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/notes.txt", 11, 0, 0, 0, false, 1));
    const QString queueFile = commands->Queue(slot).QueueFileName();
    ASSERT_FALSE(queueFile.isEmpty());
    const int other = ::open(QFile::encodeName(queueFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    EXPECT_FALSE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.path())));
    EXPECT_EQ(log.filter("Could not create file '" + queueFile + "': another transfer queue uses it").size(), 1)
        << Log();
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList()) << Log();

    ::close(other);
    EXPECT_TRUE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.path()))) << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("notes.txt")), QByteArray("to be read\n"));
}

// A file fetched to be run is downloaded code: it is opened (as a document, by the desktop's
// handler) only after a question that names it and the server it came from.
TEST_F(FtpQueuePeerTest, FileFetchedToRunOpensOnlyAfterAQuestionNamingTheServer)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    testfiles::writeBytes(side.root + "/setup.sh", "echo hello\n");
    const int slot = Connect(side, 0x200);
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/setup.sh", 11, 0, 0, 0, false, 1));
    const QString fetched = WithTrailingSlash(app.TempFolder()) + "setup.sh";
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        testsupport::ScriptedMessageBoxes boxes({answer});
        EXPECT_TRUE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.path(), false, CFtpQueue::kOpenRun)));
        ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kPatience)) << Log();
        EXPECT_EQ(boxes.requests()[0].text, fetched + " was fetched from the server 127.0.0.1. Open it with the "
                                                      "program the desktop chooses for it?");
        platform::pumpUntil([&] { return !progressWindows.opened.isEmpty(); }, answer == platform::IDYES ? kPatience : 0);
        EXPECT_EQ(progressWindows.opened.size(), answer == platform::IDYES ? 1 : 0);
    }
    EXPECT_FALSE(QFileInfo(fetched).isExecutable());
}

TEST_F(FtpQueuePeerTest, TwoHundredFilesStoppedAndTakenUpFromTheQueueFile)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    const int count = 200;
    auto content = [](int i) { return QByteArray(10240 + i, char('a' + i % 26)); };
    for (int i = 0; i < count; ++i)
        testfiles::writeBytes(side.root + QStringLiteral("/f%1.bin").arg(i, 3, 10, QChar(u'0')), content(i));
    const int slot = Connect(side, 0x200);
    CFtpPersistentSession& session = doc->Session(slot);
    // Replace questions on (quietly: refused): a file queued twice would show.
    session.SetOptionWord(0xFF, CFtpQueue::kConfirmLocal);
    CFtpQueue& queue = commands->Queue(slot);
    int runs = 0;
    queue.onRunEnded = [&runs](int32_t) { ++runs; };
    auto listFrom = [&](int first) {
        CFtpDataSource list;
        for (int i = first; i < count; ++i)
            list.AddRemoteFile("peer", "127.0.0.1", QStringLiteral("/pub/f%1.bin").arg(i, 3, 10, QChar(u'0')),
                               uint32_t(content(i).size()), 0, 0, 0, false, 1);
        return list.RenderData(CFtpDataSource::kFtpDropFiles);
    };
    queue.Start({.list = listFrom(0), .format = CFtpDataSource::kFtpDropFiles, .target = local.path()},
                nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return QDir(local.path()).entryList(QDir::Files).size() >= 40; },
                                    kPatience))
        << Log();
    queue.Stop();
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
    EXPECT_EQ(queue.WorstResult(), CFtpQueue::kStopped);

    // The queue file names the first file not completed; the same list from there resumes it.
    CFtpQueueFile file;
    ASSERT_TRUE(file.Open(queue.QueueFileName())) << queue.QueueFileName().toStdString();
    CFtpQueueFile::Record record;
    ASSERT_TRUE(file.Read(record, false));
    const int next = record.name.mid(1, 3).toInt();
    const uint32_t left = file.header.recordCount;
    file.Close();
    EXPECT_GE(next, 39);
    EXPECT_EQ(int(left), count - next);
    queue.Start({.list = listFrom(next), .format = CFtpDataSource::kFtpDropFiles, .target = local.path()},
                nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience * 2)) << Log();
    EXPECT_TRUE(queue.WorstResult() >= 200 && queue.WorstResult() < 300) << Log();
    EXPECT_TRUE(log.filter("Cannot restart").isEmpty()) << Log();
    EXPECT_TRUE(log.filter("not overwriting").isEmpty()) << Log();
    // Every file whole, none empty: a download whose end reply comes before its first read still
    // delivers its bytes.
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = testfiles::readBytes(local.filePath(QStringLiteral("f%1.bin").arg(i, 3, 10, QChar(u'0'))));
        ASSERT_EQ(bytes, content(i)) << i << "\n" << Log();
    }
    EXPECT_FALSE(QFile::exists(queue.QueueFileName()));
}

// A queue download over the user's file leaves that file as it was until the new one arrived
// whole: a transfer the server breaks or cuts short changes nothing.
TEST_F(FtpQueuePeerTest, DownloadThatFailsLeavesTheUsersFileAsItWas)
{
    for (const auto fault : {PyftpdlibServer::Fault::RetrieveAborted, PyftpdlibServer::Fault::RetrieveCut}) {
        SCOPED_TRACE(int(fault));
        PyftpdlibServer pyftpdlib;
        FtpServerSide side;
        ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side, false, fault));
        const QByteArray remote(200000, 'r');
        testfiles::writeBytes(side.root + "/report.bin", remote);
        const QByteArray old = "the user's own report";
        testfiles::writeBytes(local.filePath("report.bin"), old);
        const int slot = Connect(side, 0x200);
        doc->Session(slot).SetOptionWord(0xFF, 0); // replace without asking
        CFtpDataSource list;
        ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/report.bin", uint32_t(remote.size()), 0, 0,
                                       0, false, 1));
        const int32_t worst = RunQueue(slot, list, false, local.path());
        EXPECT_FALSE(worst >= 200 && worst < 300) << worst << "\n" << Log();
        EXPECT_EQ(testfiles::readBytes(local.filePath("report.bin")), old) << Log();
        // Beside it at most the part that a restart of the run would go on from.
        QStringList files = testfiles::filesBelow(local.path());
        files.removeAll(QFileInfo(CFtpQueue::PartialPath(local.filePath("report.bin"))).fileName());
        EXPECT_EQ(files, QStringList({"report.bin"}));
        doc->CloseSession(slot, false);
        ASSERT_TRUE(platform::pumpUntil([&] { return !doc->InUse(slot); }, kPatience));
    }
}

// A download stopped inside the file keeps the user's file and its bytes so far beside it; taken
// up again from the queue file it goes on from there, and the whole file takes the user's place.
TEST_F(FtpQueuePeerTest, StoppedDownloadResumesBesideTheUsersFile)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer vsftpd;
    QString error;
    // Slow enough that the stop comes inside the file.
    ASSERT_TRUE(vsftpd.start({.localUser = true, .localMaxRate = 256 * 1024}, error)) << error.toStdString();
    const FtpServerSide side{vsftpd.localRoot(), "/", vsftpd.port(), vsftpd.userName(), vsftpd.password()};
    QByteArray remote;
    for (int i = 0; remote.size() < 1500000; ++i)
        remote += QByteArray::number(i) + ' ';
    testfiles::writeBytes(side.root + "/report.bin", remote);
    const QString mine = local.filePath("report.bin");
    const QByteArray old = "the user's own report";
    testfiles::writeBytes(mine, old);
    const int slot = Connect(side, 0x200);
    doc->Session(slot).SetOptionWord(0xFF, 0);
    CFtpQueue& queue = commands->Queue(slot);
    int runs = 0;
    queue.onRunEnded = [&runs](int32_t) { ++runs; };
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/report.bin", uint32_t(remote.size()), 0, 0, 0, false, 1));
    const FtpTransferRequest request{.list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                                     .format = CFtpDataSource::kFtpDropFiles,
                                     .target = local.path()};
    queue.Start(request, nullptr);
    const QString partial = CFtpQueue::PartialPath(mine);
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return QFileInfo(partial).size() > 100000 || QFileInfo(mine).size() != old.size(); }, kPatience))
        << Log();
    queue.Stop();
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
    EXPECT_EQ(queue.WorstResult(), CFtpQueue::kStopped);
    EXPECT_EQ(testfiles::readBytes(mine), old);
    const qint64 kept = QFileInfo(partial).size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, remote.size());

    queue.Start(request, nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience * 3)) << Log();
    EXPECT_TRUE(queue.WorstResult() >= 200 && queue.WorstResult() < 300) << Log();
    EXPECT_TRUE(log.filter("Cannot restart").isEmpty()) << Log();
    EXPECT_FALSE(log.filter(QRegularExpression("REST [1-9]")).isEmpty()) << Log();
    EXPECT_EQ(testfiles::readBytes(mine), remote);
    EXPECT_FALSE(QFile::exists(partial));
}

// An upload added while the queue runs cannot look for its target at once (the session is busy
// with the running transfer); the run looks when it comes to the file, and an existing target is
// not replaced without the question (quietly: refused).
TEST_F(FtpQueuePeerTest, UploadAddedToARunningQueueKeepsTheConfirmRule)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer vsftpd;
    QString error;
    ASSERT_TRUE(vsftpd.start({.localUser = true, .localMaxRate = 256 * 1024}, error)) << error.toStdString();
    const FtpServerSide side{vsftpd.localRoot(), "/", vsftpd.port(), vsftpd.userName(), vsftpd.password()};
    testfiles::writeBytes(side.root + "/big.bin", QByteArray(1000000, 'b'));
    const QString theirs = side.root + "/existing.txt";
    testfiles::writeBytes(theirs, "the server's original");
    ASSERT_TRUE(QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                  | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    testfiles::writeBytes(local.filePath("existing.txt"), "a local replacement");
    const int slot = Connect(side, 0x200);
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmRemote);
    CFtpQueue& queue = commands->Queue(slot);
    int runs = 0;
    queue.onRunEnded = [&runs](int32_t) { ++runs; };
    CFtpDataSource download;
    ASSERT_TRUE(download.AddRemoteFile("peer", "127.0.0.1", "/big.bin", 1000000, 0, 0, 0, false, 1));
    queue.Start({.list = download.RenderData(CFtpDataSource::kFtpDropFiles),
                 .format = CFtpDataSource::kFtpDropFiles,
                 .target = local.path()},
                nullptr);
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            uint64_t done = 0, total = 0;
            int64_t seconds = 0;
            queue.GetAmounts(done, total, seconds);
            return done > 0;
        },
        kPatience))
        << Log();
    ASSERT_TRUE(queue.IsRunning());
    CFtpDataSource upload;
    ASSERT_TRUE(upload.AddLocalFile(local.filePath("existing.txt"), CFtpDataSource::kDropCopy));
    queue.Start({.list = upload.RenderData(CFtpDataSource::kHdrop),
                 .format = CFtpDataSource::kHdrop,
                 .target = "/",
                 .upload = true},
                nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience * 2)) << Log();
    EXPECT_EQ(testfiles::readBytes(theirs), "the server's original") << Log();
    EXPECT_FALSE(log.filter("not overwriting").isEmpty()) << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("big.bin")), QByteArray(1000000, 'b'));
}

TEST_F(FtpQueuePeerTest, DownloadResumesPastFourGigabytesIntoASparseFile)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    const uint64_t fourGigabytes = uint64_t(1) << 32;
    const QByteArray tail = QByteArray(40000, 't') + "the end";
    const uint64_t size = fourGigabytes + 16384 + uint64_t(tail.size());
    auto writeSparse = [&](const QString& path, uint64_t length) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "head", 4, off_t(fourGigabytes)), 4);
        const QByteArray full = QByteArray(16384 - 4, 'h') + tail;
        const uint64_t rest = length - fourGigabytes - 4;
        ASSERT_EQ(::pwrite(fd, full.constData(), size_t(rest), off_t(fourGigabytes + 4)), ssize_t(rest));
        ::close(fd);
    };
    writeSparse(side.root + "/big.bin", size);
    // The bytes so far wait beside the target.
    writeSparse(CFtpQueue::PartialPath(local.filePath("big.bin")), fourGigabytes + 8192);
    const int slot = Connect(side, 0x200);
    CFtpPersistentSession& session = doc->Session(slot);
    session.SetOptionFlags(0x100, 0); // no sub-folders: the list's flags are the download's alone
    session.SetOptionWord(0xFF, 0);
    CFtpQueue& queue = commands->Queue(slot);

    // A queue file that stopped inside the file, beyond 4 GB.
    CFtpQueueFile file;
    ASSERT_TRUE(file.Create(queue.QueueFileName()));
    CFtpQueueFile::Record record;
    record.sourceFolder = "/pub/";
    record.name = "big.bin";
    record.size = size;
    record.targetFolder = local.path() + u'/';
    record.flags = CFtpQueue::TF_DOWNLOAD;
    ASSERT_TRUE(file.Append(record));
    file.header.restartOffset = fourGigabytes + 4096;
    ASSERT_TRUE(file.WriteHeader());
    file.Close();

    int32_t worst = 0;
    queue.onRunEnded = [&worst](int32_t result) { worst = result; };
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/pub/big.bin", uint32_t(size & 0xFFFFFFFF),
                                   uint32_t(size >> 32), 0, 0, false, 1));
    queue.Start({.list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                 .format = CFtpDataSource::kFtpDropFiles,
                 .target = local.path()},
                nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return worst != 0; }, kPatience)) << Log();
    EXPECT_TRUE(worst >= 200 && worst < 300) << worst << "\n" << Log();
    EXPECT_TRUE(log.filter("REST 4294975488").size() == 1) << Log();
    // The run's figures count what moved in it (the 48,199 bytes after the restart point), not
    // the 4 GB that were already there.
    EXPECT_EQ(log.filter(QRegularExpression("^47\\.0 Kbytes transferred in ")).size(), 1) << Log();
    EXPECT_EQ(QFileInfo(local.filePath("big.bin")).size(), qint64(size));
    QFile result(local.filePath("big.bin"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    ASSERT_TRUE(result.seek(qint64(size) - tail.size()));
    EXPECT_EQ(result.readAll(), tail);
    EXPECT_FALSE(QFile::exists(queue.QueueFileName()));
}

} // namespace

namespace {

TEST_F(FtpQueuePeerTest, SynchronisationBothWaysOfATree)
{
    PyftpdlibServer pyftpdlib;
    FtpServerSide side;
    ASSERT_NO_FATAL_FAILURE(StartPyftpdlib(pyftpdlib, side));
    const QString mine = local.filePath("mine");
    for (const auto& [path, bytes] : std::vector<std::pair<QString, QByteArray>>{
             {mine + "/same.txt", "same"},
             {mine + "/changed.txt", "0123456789"},
             {mine + "/new-here.txt", "new here"},
             {mine + "/sub/inner.txt", "inner"},
             {side.root + "/same.txt", "same"},
             {side.root + "/changed.txt", "01234567890123456789"},
             {side.root + "/new-there.txt", "new there"},
             {side.root + "/rsub/deep.txt", "deep"}}) {
        QDir().mkpath(QFileInfo(path).path());
        testfiles::writeBytes(path, bytes);
    }
    const int slot = Connect(side, 0);
    CFtpPersistentSession& session = doc->Session(slot);
    CSynchroniser sync(session, app.HostTypes(), app.UserInterface());
    sync.LoadFolders(mine, "*.*", "/pub/", QString());
    sync.direction = CSynchroniser::kUpload;
    sync.includeSubfolders = true;
    sync.transferSmaller = true;
    sync.Compare();
    auto codeOf = [&](const QString& name) {
        for (const auto& row : sync.rows)
            if (row.columns[0] == name)
                return row.code;
        return -99;
    };
    EXPECT_EQ(codeOf("same.txt"), CSynchroniser::kEqual) << Log();
    EXPECT_EQ(codeOf("changed.txt"), CSynchroniser::kLocalSmaller);
    EXPECT_EQ(codeOf("new-here.txt"), CSynchroniser::kNoRemoteFile);
    EXPECT_EQ(codeOf("sub"), CSynchroniser::kNoRemoteFolder);
    EXPECT_EQ(codeOf("../sub/inner.txt"), CSynchroniser::kNoRemoteFile);
    EXPECT_EQ(codeOf("new-there.txt"), CSynchroniser::kNoLocalFile);
    EXPECT_EQ(codeOf("../rsub/deep.txt"), CSynchroniser::kNoLocalFile);
    EXPECT_EQ(session.Profile().syncOptions, CSynchroniser::kOptionUpload | CSynchroniser::kOptionSubfolders
                                         | CSynchroniser::kOptionSmaller);
    sync.Synchronise();
    EXPECT_EQ(testfiles::readBytes(side.root + "/changed.txt"), "0123456789") << Log();
    EXPECT_EQ(testfiles::readBytes(side.root + "/new-here.txt"), "new here");
    EXPECT_EQ(testfiles::readBytes(side.root + "/sub/inner.txt"), "inner");
    EXPECT_FALSE(QFile::exists(mine + "/new-there.txt"));
    EXPECT_EQ(codeOf("new-here.txt"), CSynchroniser::kDone);

    // The other way: what only the server has comes down, folders made first.
    sync.direction = CSynchroniser::kDownload;
    sync.Compare();
    EXPECT_EQ(codeOf("changed.txt"), CSynchroniser::kEqual);
    EXPECT_EQ(codeOf("rsub"), CSynchroniser::kNoLocalFolder);
    sync.Synchronise();
    EXPECT_EQ(testfiles::readBytes(mine + "/new-there.txt"), "new there") << Log();
    EXPECT_EQ(testfiles::readBytes(mine + "/rsub/deep.txt"), "deep");
    EXPECT_EQ(codeOf("../rsub/deep.txt"), CSynchroniser::kDone);
}

class FtpProftpdQueuePeerTest : public FtpQueuePeerTest
{
protected:
    // proftpd with the test's files in its root, logged in on a slot with these options.
    int ConnectToProftpd(const ProftpdServer::Options& options, uint32_t extraOptions)
    {
        QString error;
        EXPECT_TRUE(proftpd.start(options, error)) << error.toStdString();
        side = {proftpd.root(), "/", proftpd.port(), ProftpdServer::userName(),
                ProftpdServer::password()};
        QDir().mkpath(local.filePath("target"));
        EXPECT_TRUE(doc->SetLocalFolder(local.filePath("target")));
        return Connect(side, extraOptions);
    }

    ProftpdServer proftpd;
    FtpServerSide side;
};

// A synchronisation takes a remote link for a folder only when the server changes into it,
// whatever its name: a link to a file comes down as that file, a link to a folder makes a folder.
TEST_F(FtpProftpdQueuePeerTest, ASynchronisationTakesALinkForAFolderOnlyWhenTheServerChangesIntoIt)
{
    const int slot = ConnectToProftpd({}, 0);
    ASSERT_FALSE(HasFailure()) << proftpd.describe().toStdString();
    const QString root = proftpd.root();
    ASSERT_TRUE(QDir().mkpath(root + "/data"));
    testfiles::writeBytes(root + "/data/inner.txt", "inner");
    testfiles::writeBytes(root + "/plain", "plain bytes");
    ASSERT_TRUE(QFile::link("plain", root + "/tofile"));
    ASSERT_TRUE(QFile::link("data", root + "/todir"));
    ASSERT_TRUE(QFile::link("data", root + "/todir.d"));
    const QString mine = local.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    CSynchroniser sync(doc->Session(slot), app.HostTypes(), app.UserInterface());
    sync.LoadFolders(mine, "*.*", "/", QString());
    sync.direction = CSynchroniser::kDownload;
    sync.includeSubfolders = true;
    sync.Compare();
    auto codeOf = [&](const QString& name) {
        for (const auto& row : sync.rows)
            if (row.columns[0] == name)
                return row.code;
        return -99;
    };
    struct Case
    {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"tofile", CSynchroniser::kNoLocalFile}, Case{"todir", CSynchroniser::kNoLocalFolder},
                          Case{"todir.d", CSynchroniser::kNoLocalFolder}})
        EXPECT_EQ(codeOf(c.name), c.code) << c.name << "\n" << Log();
    sync.Synchronise();
    EXPECT_TRUE(QFileInfo(mine + "/tofile").isFile()) << Log();
    EXPECT_EQ(testfiles::readBytes(mine + "/tofile"), "plain bytes") << Log();
    EXPECT_TRUE(QFileInfo(mine + "/todir").isDir()) << Log();
    EXPECT_TRUE(QFileInfo(mine + "/todir.d").isDir()) << Log();
}

// A server that dies in the middle of a download (its session killed, both connections cut):
// the run ends at once as failed, every time, and never waits on a connection that is gone;
// shown in the Copy Files dialog, the dialog closes with it.
TEST_F(FtpProftpdQueuePeerTest, ADownloadCutByTheServerEndsTheRunAsFailed)
{
    const int slot = ConnectToProftpd({.downloadRate = 4096}, 0);
    ASSERT_FALSE(HasFailure()) << proftpd.describe().toStdString();
    CFtpPersistentSession& session = doc->Session(slot);
    constexpr int kSize = 48 << 20;
    testfiles::writeBytes(side.root + "/big.bin", QByteArray(kSize, 'b'));
    const QString fetched = local.filePath("target/big.bin");
    for (int trial = 0; trial < 6; ++trial) {
        const bool dialog = trial % 2 == 1;
        SCOPED_TRACE(QStringLiteral("trial %1 %2").arg(trial).arg(dialog ? "dialog" : "quiet").toStdString());
        if (!session.IsConnected()) {
            doc->ConnectSession(session, false);
            ASSERT_TRUE(platform::pumpUntil([&] { return session.IsConnected() && !session.IsBusy(); },
                                            kPatience))
                << Log();
        }
        session.SetOptionFlags(0x200, dialog ? 0 : 0x200); // quiet or not
        // The bytes go into the part beside the user's file until the download is whole.
        const QString part = CFtpQueue::PartialPath(fetched);
        QFile::remove(fetched);
        QFile::remove(part);
        CFtpDataSource list;
        ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/big.bin", kSize, 0, 0, 0, false, 1));
        CFtpQueue& queue = commands->Queue(slot);
        int32_t worst = 0;
        queue.onRunEnded = [&worst](int32_t result) { worst = result; };
        // Some bytes came, many are missing: the server dies. Each trial cuts at another point.
        const qint64 cutAfter = (trial + 1) * 300000;
        bool killed = false;
        QTimer cutter;
        QObject::connect(&cutter, &QTimer::timeout, [&] {
            if (!killed && std::max(QFileInfo(fetched).size(), QFileInfo(part).size()) > cutAfter)
                killed = proftpd.killSessions() > 0;
        });
        cutter.start(20);
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            queue.Stop();
        });
        watchdog.start(int(kPatience));
        ASSERT_TRUE(commands->TransferFiles({.slot = slot,
                                             .list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                                             .format = CFtpDataSource::kFtpDropFiles,
                                             .target = local.filePath("target")}));
        EXPECT_TRUE(platform::pumpUntil([&] { return worst != 0 || hung; }, kPatience * 2)) << Log();
        watchdog.stop();
        cutter.stop();
        queue.onRunEnded = nullptr;
        EXPECT_TRUE(killed) << Log();
        EXPECT_FALSE(hung) << Log();
        EXPECT_FALSE(worst >= 200 && worst <= 299) << worst;
        EXPECT_LT(QFileInfo(fetched).size(), kSize);
        platform::pumpUntil([&] { return !queue.IsRunning(); }, kPatience);
        if (HasFailure())
            break;
    }
}

// A folder walk over a folder whose LIST fails (proftpd answers 450 for a folder that is not
// there): the failure is the run's error, logged, and the folders after it are still walked and
// their files fetched.
TEST_F(FtpProftpdQueuePeerTest, AFailedListingIsAnErrorOfTheRunAndTheWalkGoesOn)
{
    const int slot = ConnectToProftpd({}, 0x100 | 0x200); // sub-folders, quiet
    ASSERT_FALSE(HasFailure()) << proftpd.describe().toStdString();
    QDir().mkpath(side.root + "/tree/a");
    QDir().mkpath(side.root + "/tree/z");
    testfiles::writeBytes(side.root + "/tree/a/first.txt", "first");
    testfiles::writeBytes(side.root + "/tree/z/last.txt", "last");
    testfiles::writeBytes(side.root + "/tree/middle.txt", "middle");
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/gone", 0, 0, 0x10, 0, false, 1));
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/tree", 0, 0, 0x10, 0, false, 1));
    const int32_t worst = RunQueue(slot, list, false, local.filePath("target"));
    EXPECT_EQ(testfiles::filesBelow(local.filePath("target")),
              QStringList({"tree/a/first.txt", "tree/middle.txt", "tree/z/last.txt"}))
        << Log();
    EXPECT_FALSE(worst >= 200 && worst <= 299) << worst << Log();
    EXPECT_FALSE(log.filter("Could not list the folder '/gone/'").isEmpty()) << Log();
}

// A name that begins with blanks keeps them: the walk fetches the file under its own name.
TEST_F(FtpProftpdQueuePeerTest, ANameThatBeginsWithBlanksKeepsThem)
{
    const int slot = ConnectToProftpd({}, 0x100 | 0x200); // sub-folders, quiet
    ASSERT_FALSE(HasFailure()) << proftpd.describe().toStdString();
    QDir().mkpath(side.root + "/names");
    testfiles::writeBytes(side.root + "/names/  lead.txt", "leading");
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/names", 0, 0, 0x10, 0, false, 1));
    EXPECT_TRUE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.filePath("target")))) << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("target/names/  lead.txt")), "leading") << Log();
}

// A link is a folder only when the server changes into it: a link to a file comes as that file,
// a link to a folder as a folder with its files.
TEST_F(FtpProftpdQueuePeerTest, ALinkIsAFolderOnlyWhenTheServerChangesIntoIt)
{
    const int slot = ConnectToProftpd({}, 0x100 | 0x200); // sub-folders, quiet
    ASSERT_FALSE(HasFailure()) << proftpd.describe().toStdString();
    QDir().mkpath(side.root + "/links");
    QDir().mkpath(side.root + "/elsewhere");
    testfiles::writeBytes(side.root + "/links/real", "the file");
    testfiles::writeBytes(side.root + "/elsewhere/inner.txt", "inner");
    ASSERT_TRUE(QFile::link("real", side.root + "/links/filelink"));
    ASSERT_TRUE(QFile::link("../elsewhere", side.root + "/links/dirlink"));
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/links", 0, 0, 0x10, 0, false, 1));
    EXPECT_TRUE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.filePath("target")))) << Log();
    EXPECT_EQ(testfiles::filesBelow(local.filePath("target")),
              QStringList({"links/dirlink/inner.txt", "links/filelink", "links/real"}))
        << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("target/links/filelink")), "the file");
}

// pure-ftpd splits LIST's argument at its blanks: a folder whose path has blanks is listed from
// inside it (CWD, LIST, CWD back), so a walk fetches its files, and the session's own folder
// is the same afterwards.
TEST_F(FtpQueuePeerTest, AFolderWithBlanksInItsPathIsListedFromInside)
{
    PureFtpdServer pureftpd;
    QString error;
    ASSERT_TRUE(pureftpd.start(error)) << error.toStdString();
    QDir().mkpath(pureftpd.root() + "/dir with blanks/inner one");
    testfiles::writeBytes(pureftpd.root() + "/dir with blanks/file one.txt", "one");
    testfiles::writeBytes(pureftpd.root() + "/dir with blanks/inner one/deep.txt", "deep");
    testfiles::writeBytes(pureftpd.root() + "/top.txt", "top");
    const FtpServerSide side{pureftpd.root(), "/", pureftpd.port(), pureftpd.userName(),
                             pureftpd.password()};
    QDir().mkpath(local.filePath("target"));
    ASSERT_TRUE(doc->SetLocalFolder(local.filePath("target")));
    const int slot = Connect(side, 0x100 | 0x200); // sub-folders, quiet
    CFtpPersistentSession& session = doc->Session(slot);
    const QString before = session.m_currentFolder;
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("peer", "127.0.0.1", "/dir with blanks", 0, 0, 0x10, 0, false, 1));
    EXPECT_TRUE(FtpResultCode::IsSuccess(RunQueue(slot, list, false, local.filePath("target")))) << Log();
    EXPECT_EQ(testfiles::filesBelow(local.filePath("target")),
              QStringList({"dir with blanks/file one.txt", "dir with blanks/inner one/deep.txt"}))
        << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("target/dir with blanks/inner one/deep.txt")), "deep");
    // The server is back in the session's folder: a plain listing shows its files.
    EXPECT_EQ(session.m_currentFolder, before);
    doc->ListRemoteFolder(before, 0);
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            CSortedFileList* listing = doc->GetSessionListing(slot);
            QString name = QStringLiteral("top.txt");
            const bool found = listing != nullptr && listing->Find(name, nullptr) >= 0;
            if (listing != nullptr)
                listing->Release();
            return found && !session.IsBusy();
        },
        kPatience))
        << Log();
}

} // namespace

namespace {

// Both ways with newer files winning: the newer side's file is copied, keeping its time (the
// listing's time on the way down, MFMT or MDTM on the way up), folders only on one side are made
// and never fetched, folders on both sides are alike; a second comparison finds everything alike.
// Without any option ticked, files of different sizes are not called alike.
TEST_F(FtpQueuePeerTest, TwoWaySynchronisationSettles)
{
    for (const bool useVsftpd : {false, true}) {
        SCOPED_TRACE(useVsftpd ? "vsftpd" : "pyftpdlib");
        PyftpdlibServer pyftpdlib;
        VsftpdServer vsftpd;
        FtpServerSide side;
        QString error;
        if (useVsftpd) {
            ASSERT_EQ(VsftpdServer::missing(), QString());
            ASSERT_TRUE(vsftpd.start({.localUser = true}, error)) << error.toStdString();
            side = {vsftpd.localRoot(), "/", vsftpd.port(), vsftpd.userName(), vsftpd.password()};
        } else {
            ASSERT_TRUE(StartServer(false, pyftpdlib, vsftpd, side, error)) << error.toStdString();
        }
        QTemporaryDir mineDir;
        const QString mine = mineDir.path();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime hourAgo = now.addSecs(-3600), threeHoursAgo = now.addSecs(-3 * 3600);
        const QDateTime sameTime = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::UTC).addSecs(-7200);
        const struct
        {
            QString path;
            QByteArray bytes;
            QDateTime time;
        } files[] = {
            {mine + "/a.txt", "local newer", hourAgo},
            {mine + "/b.txt", "local older", threeHoursAgo},
            {mine + "/only-here.txt", "only here", hourAgo},
            {mine + "/both/inner.txt", "inner", sameTime},
            {side.root + "/a.txt", "remote older!", threeHoursAgo},
            {side.root + "/b.txt", "remote newer!", hourAgo},
            {side.root + "/only-there.txt", "only there", hourAgo},
            {side.root + "/both/inner.txt", "inner", sameTime},
            {side.root + "/there/deep.txt", "deep", hourAgo},
        };
        for (const auto& file : files) {
            QDir().mkpath(QFileInfo(file.path).path());
            ASSERT_TRUE(testfiles::writeBytes(file.path, file.bytes));
            QFile handle(file.path);
            ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
            ASSERT_TRUE(handle.setFileTime(file.time, QFileDevice::FileModificationTime));
        }
        if (useVsftpd) {
            ASSERT_EQ(QProcess::execute("chown", {"-R", side.user + ":", side.root}), 0);
        }
        const int slot = Connect(side, 0);
        CFtpPersistentSession& session = doc->Session(slot);
        session.SetSyncOptions(0);
        CSynchroniser sync(session, app.HostTypes(), app.UserInterface());
        sync.LoadFolders(mine, "*.*", WithTrailingSlash(side.folder), QString());
        auto codeOf = [&](const QString& name) {
            for (const auto& row : sync.rows)
                if (row.columns[0] == name)
                    return row.code;
            return -99;
        };
        sync.Compare();
        EXPECT_EQ(codeOf("a.txt"), CSynchroniser::kLocalSmaller) << Log();

        sync.direction = CSynchroniser::kBoth;
        sync.includeSubfolders = true;
        sync.transferNewer = true;
        sync.Compare();
        EXPECT_EQ(codeOf("a.txt"), CSynchroniser::kLocalNewer) << Log();
        EXPECT_EQ(codeOf("b.txt"), CSynchroniser::kRemoteNewer);
        EXPECT_EQ(codeOf("both"), CSynchroniser::kEqual);
        EXPECT_EQ(codeOf("there"), CSynchroniser::kNoLocalFolder);
        sync.Synchronise();
        for (const auto& row : sync.rows)
            EXPECT_NE(row.code, CSynchroniser::kFailed) << row.columns[0].toStdString() << "\n" << Log();
        EXPECT_EQ(testfiles::readBytes(side.root + "/a.txt"), "local newer");
        EXPECT_EQ(testfiles::readBytes(mine + "/b.txt"), "remote newer!");
        EXPECT_EQ(testfiles::readBytes(mine + "/there/deep.txt"), "deep");
        EXPECT_EQ(testfiles::readBytes(side.root + "/only-here.txt"), "only here");

        sync.Compare();
        ASSERT_FALSE(sync.rows.empty());
        for (const auto& row : sync.rows)
            EXPECT_EQ(row.code, CSynchroniser::kEqual)
                << row.columns[0].toStdString() << " " << row.columns[2].toStdString() << " / "
                << row.columns[6].toStdString() << "\n" << Log();
        doc->CloseSession(slot, false);
        ASSERT_TRUE(platform::pumpUntil([&] { return !doc->InUse(slot); }, kPatience));
    }
}

} // namespace

