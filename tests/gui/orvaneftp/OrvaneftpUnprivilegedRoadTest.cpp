// The orvaneftp program run as an ordinary user (nobody, through setpriv: the tests run as root),
// on a virtual X server against vsftpd on 127.0.0.1, as such a user meets it. Downloads picked in
// the remote list (Commands > Download, Ctrl+D): a file of another user's in a folder other users
// may write (a group folder, a sticky one) is never replaced nor written, whatever its mode,
// though its folder would let a rename do it: the user is told why, naming it, in a box and in
// the log, and nothing is fetched. The user's own file in a folder the user may not write is
// written into, keeping its inode and owner. Then a save into a Sessions folder the user may not write, of a session
// file the user may not write either (a writable one would be written in place), fails in a box
// (whose text the frame's own test reads), and Exit after that save failed leaves the program
// running, still connected. An upload (Ctrl+U) of the user's own pipe, which nobody writes, holds
// neither the window nor the session: Commands > Stop ends it, the next upload arrives, and File >
// Exit ends the program while another such upload waits. A move upload (the file cut in the local
// list and pasted into the remote one) whose folder another user swaps for a link to the user's
// private folder while the server's 226 is on its way (a relay 150 ms away holding it) keeps its
// source, and the private file keeps its bytes.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/gui/orvaneftp/OrvaneftpProgramRoad.h"
#include "tests/peers/FtpSlowReplyRelay.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

class OrvaneftpUnprivilegedRoadTest : public OrvaneftpProgramRoad
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "running the program as another user needs root";
        if (PeerProcess::find("setpriv").isEmpty())
            GTEST_FAIL() << "setpriv is not installed (tools/install-deps installs it)";
        ASSERT_NO_FATAL_FAILURE(OrvaneftpProgramRoad::SetUp());
        // A start with a session asks nothing before its window.
        app.SetOption(COrvaneftpApp::kShowConnectionDialog, "0");
        app.SetOption(COrvaneftpApp::kShowDefaultClientDialog, "0");
        app.SaveOptions();
        ASSERT_TRUE(m_home.isValid());
    }

    void TearDown() override
    {
        m_program.stop();
        m_ftp.stop();
    }

    static void Own(const QString& path, uid_t user, gid_t group, mode_t mode)
    {
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chown(name.constData(), user, group), 0) << name.constData();
        ASSERT_EQ(::chmod(name.constData(), mode), 0) << name.constData();
    }
    static struct stat Stat(const QString& path)
    {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info;
    }

    // The session "road" of vsftpd's local user (on the port given, a relay's, else vsftpd's own),
    // started as nobody in its window with the local folder (the test's own unless given); back
    // once the remote list shows the server's folder.
    void StartProgramAsNobody(uint32_t options, unsigned port = 0, const QString& localFolder = QString())
    {
        ASSERT_NO_FATAL_FAILURE(
            SaveRoadSession(port != 0 ? port : m_ftp.port(), m_ftp.userName(), m_ftp.password(), options));
        // The user's own settings, data and home.
        for (const QString& folder : {sandbox.root(), dataHome.path(), m_home.path()})
            ASSERT_EQ(QProcess::execute("chown", {"-R", "nobody:nogroup", folder}), 0) << folder.toStdString();
        ASSERT_TRUE(m_program.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                                ORVANEFTP_PROGRAM, "/Session", "road", "/Localdir",
                                                localFolder.isEmpty() ? m_local.path() : localFolder}))
            << m_program.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(WaitForRoadWindow());
    }

    // The program's next box (titled with its name) answered with the key; back once it went.
    void AnswerBox(const QString& key)
    {
        QString box;
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                const QStringList shown = XdoTool::output({"search", "--onlyvisible", "--name", "^Orvane FTP$"}, 2000)
                                              .split(u'\n', Qt::SkipEmptyParts);
                for (const QString& window : shown) {
                    box = window.trimmed();
                    if (!m_answered.contains(box))
                        return true;
                }
                return false;
            },
            kRoadWaitMs))
            << "no box for " << key.toStdString() << "\n" << Describe();
        m_answered << box;
        ASSERT_NO_FATAL_FAILURE(XdoAct({"windowfocus", "--sync", box}));
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", key}));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return !XdoTool::output({"search", "--onlyvisible", "--name", "^Orvane FTP$"}, 2000).contains(box); },
            kRoadWaitMs))
            << "the box stayed after " << key.toStdString() << "\n" << Describe();
    }

    int Runs() const { return Sent(QRegularExpression("bytes transferred in")).size(); }
    // How many times the program holds the file open (its descriptors, as the kernel shows them).
    int HeldOpen(const QString& path) const
    {
        const QString folder = QString("/proc/%1/fd").arg(m_program.processId());
        int held = 0;
        for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot))
            held += QFile::symLinkTarget(folder + u'/' + fd) == path ? 1 : 0;
        return held;
    }

    std::string Describe() override { return DescribeWith(m_ftp.describe()); }

    VsftpdServer m_ftp;
    QTemporaryDir m_home;
    EnvironmentGuard m_homeVariable{"HOME", QFile::encodeName(m_home.path())};
    EnvironmentGuard m_runtimeVariable{"XDG_RUNTIME_DIR", QFile::encodeName(m_home.path())};
    // The boxes answered so far (window ids): the next one is another.
    QStringList m_answered;
};

TEST_F(OrvaneftpUnprivilegedRoadTest, DownloadsReplaceOnlyWhatTheUserMayWriteAndAFailedSaveKeepsTheProgram)
{
    QString error;
    ASSERT_TRUE(m_ftp.start({VsftpdServer::Tls::Plain, false, true, 0}, error)) << error.toStdString();
    const QByteArray fresh = "fresh from the server\n";
    for (const char* folder : {"group", "locked", "sticky"}) {
        ASSERT_TRUE(QDir().mkpath(m_ftp.localRoot() + "/" + folder));
        ASSERT_TRUE(testfiles::writeBytes(m_ftp.localRoot() + "/" + folder + "/data.txt", fresh));
    }
    ASSERT_EQ(QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_ftp.localRoot()}), 0);

    // group: a folder the user's group may write, holding root's file the user may only read.
    // locked: a folder the user may not write, holding the user's own file.
    // sticky: a folder everyone may write, as /tmp, holding root's file everyone may write: in a
    // folder others may write, another user's file is never written, whatever its mode.
    struct Local
    {
        const char* folder;
        gid_t folderGroup;
        mode_t folderMode;
        uid_t owner;
        mode_t mode;
        QByteArray before;
    };
    const Local locals[] = {{"group", kNogroup, 0775, 0, 0644, "root's own\n"},
                            {"locked", 0, 0755, kNobody, 0644, "nobody's old text\n"},
                            {"sticky", 0, 01777, 0, 0666, "root's, open to all\n"}};
    ASSERT_NO_FATAL_FAILURE(Own(m_local.path(), 0, 0, 0755));
    for (const Local& local : locals) {
        const QString folder = m_local.filePath(local.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testfiles::writeBytes(folder + "/data.txt", local.before));
        ASSERT_NO_FATAL_FAILURE(Own(folder + "/data.txt", local.owner, local.owner == 0 ? 0 : kNogroup, local.mode));
        ASSERT_NO_FATAL_FAILURE(Own(folder, 0, local.folderGroup, local.folderMode));
    }
    const ino_t lockedFile = Stat(m_local.filePath("locked/data.txt")).st_ino;
    const ino_t stickyFile = Stat(m_local.filePath("sticky/data.txt")).st_ino;
    // Sub-folders, and existing files replaced without a question.
    ASSERT_NO_FATAL_FAILURE(StartProgramAsNobody(0x100 | 0x800));

    // Root's files in the group and the sticky folder: refused with the cause, naming the file,
    // before the RETR, in a box and in the log; each keeps its bytes and owner.
    int runs = 0;
    for (const Local& local : {locals[0], locals[2]}) {
        SCOPED_TRACE(local.folder);
        const QString file = m_local.filePath(QString::fromLatin1(local.folder) + "/data.txt");
        ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
        ASSERT_NO_FATAL_FAILURE(DownloadByKeys(local.folder, runs == 0));
        ASSERT_NO_FATAL_FAILURE(AnswerBox("Return"));
        ++runs;
        ASSERT_TRUE(platform::pumpUntil([&] { return Runs() == runs && !Shown("^Copy Files$"); }, kRoadWaitMs))
            << Describe();
        const QString refused = "Could not open target file " + file + ": " + file
                                + " is another user's file, or a file with other names, in a folder other users "
                                  "may write: it is not written";
        EXPECT_EQ(Sent(QRegularExpression("^" + QRegularExpression::escape(refused) + "$")).size(), 1) << Describe();
        EXPECT_EQ(testfiles::readBytes(file), local.before);
        EXPECT_EQ(Stat(file).st_uid, 0u);
        EXPECT_EQ(testfiles::filesBelow(m_local.filePath(local.folder)), QStringList({"data.txt"}));
    }
    EXPECT_EQ(Stat(m_local.filePath("sticky/data.txt")).st_ino, stickyFile);
    EXPECT_TRUE(Sent(QRegularExpression("^RETR .*data.txt")).isEmpty()) << Describe();

    // The user's own file in a folder the user may not write: written into, the same file with the
    // same owner.
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(DownloadByKeys("locked", false));
    ASSERT_TRUE(platform::pumpUntil([&] { return Runs() == 3 && !Shown("^Copy Files$"); }, kRoadWaitMs)) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("^Could not|^Error")).size() == 2) << Describe();
    const QString locked = m_local.filePath("locked/data.txt");
    EXPECT_EQ(testfiles::readBytes(locked), fresh);
    EXPECT_EQ(Stat(locked).st_ino, lockedFile);
    EXPECT_EQ(Stat(locked).st_uid, kNobody);
    EXPECT_EQ(testfiles::filesBelow(m_local.filePath("locked")), QStringList({"data.txt"}));

    // A Sessions folder the user may not write, holding a session file the user may not write:
    // Save (Ctrl+S) of the changed session (Ctrl+T, text mode) says why.
    const QString stored = app.SessionsFolder() + "road.fps";
    ASSERT_NO_FATAL_FAILURE(Own(stored, kNobody, kNogroup, 0444));
    ASSERT_NO_FATAL_FAILURE(Own(app.SessionsFolder(), kNobody, kNogroup, 0555));
    const QByteArray before = testfiles::readBytes(stored);
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "ctrl+t"}));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "ctrl+s"}));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Return"));

    // File > Exit: the connection's question, OK; the changes offered for saving, Yes; the save
    // fails again and the program stays, its window, its connection and the session's changes
    // with it.
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "alt+f"}));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "x"}));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Return")); // Close connection to road?
    ASSERT_NO_FATAL_FAILURE(AnswerBox("alt+y"));  // Do you want to save the changes you made to road?
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Return")); // the save failed again
    ASSERT_TRUE(platform::pumpUntil([&] { return !Shown("^Orvane FTP$") && Shown("^road \\(connected\\) - Orvane FTP"); },
                                    kRoadWaitMs))
        << Describe();
    platform::pumpUntil([] { return false; }, 1000);
    EXPECT_TRUE(m_program.running()) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("^QUIT")).isEmpty()) << Describe();
    EXPECT_EQ(testfiles::readBytes(stored), before);
}

} // namespace

namespace {

// Quiet uploads: no Copy Files window.
constexpr uint32_t kQuietUpload = 0x20000;

// Ctrl+U of the user's own pipe, which nobody writes: the run waits for a writer, sending nothing,
// while the window answers (Help > About shows and goes); Commands > Stop ends the run, and the
// next upload of the session arrives whole. The pipe given again, File > Exit ends the program
// while that run waits.
TEST_F(OrvaneftpUnprivilegedRoadTest, AnUploadOfAPipeNobodyWritesHoldsNothingAndExitEndsTheProgram)
{
    QString error;
    ASSERT_TRUE(m_ftp.start({VsftpdServer::Tls::Plain, false, true, 0}, error)) << error.toStdString();
    ASSERT_EQ(QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_ftp.localRoot()}), 0);
    const QString pipe = m_local.filePath("quiet-pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(Own(pipe, kNobody, kNogroup, 0600));
    const QByteArray plain = QByteArray(100 * 1024, 'u') + "the end";
    ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("plain.bin"), plain));
    ASSERT_NO_FATAL_FAILURE(Own(m_local.filePath("plain.bin"), kNobody, kNogroup, 0644));
    ASSERT_NO_FATAL_FAILURE(Own(m_local.path(), 0, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(StartProgramAsNobody(kQuietUpload));

    // The run holds the pipe open, waiting for its writer.
    ASSERT_NO_FATAL_FAILURE(UploadByKeys("quiet", true));
    ASSERT_TRUE(platform::pumpUntil([&] { return HeldOpen(pipe) == 1; }, kRoadWaitMs)) << Describe();
    // The window answers meanwhile.
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "--delay", "300", "alt+h", "a"}));
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^About "));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Escape"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return !Shown("^About "); }, kRoadWaitMs)) << Describe();
    EXPECT_EQ(Runs(), 0) << Describe();
    // Commands > Stop ends the run.
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "--delay", "300", "alt+c", "s"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return Runs() == 1; }, kRoadWaitMs)) << Describe();
    EXPECT_EQ(Sent(QRegularExpression("^Transfer of quiet-pipe not completed: stopped before its transfer began")).size(), 1)
        << Describe();
    EXPECT_EQ(HeldOpen(pipe), 0) << Describe();

    // The session's next upload arrives whole.
    ASSERT_NO_FATAL_FAILURE(UploadByKeys("plain", false));
    ASSERT_TRUE(platform::pumpUntil([&] { return Runs() == 2; }, kRoadWaitMs)) << Describe();
    EXPECT_EQ(testfiles::readBytes(m_ftp.localRoot() + "/plain.bin"), plain);

    // The pipe again, and File > Exit while its run waits: the connection's question, and the
    // program ends.
    ASSERT_NO_FATAL_FAILURE(UploadByKeys("quiet", false));
    ASSERT_TRUE(platform::pumpUntil([&] { return HeldOpen(pipe) == 1; }, kRoadWaitMs)) << Describe();
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "--delay", "300", "alt+f", "x"}));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Return")); // Close connection to road?
    EXPECT_TRUE(m_program.waitForExit(kRoadWaitMs)) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("^STOR .*quiet-pipe")).isEmpty()) << Describe();
    EXPECT_EQ(testfiles::filesBelow(m_ftp.localRoot()), QStringList({"plain.bin"}));
}

// The user's file secret.txt in the folder up/ (the user's, in a folder every user may write) is
// cut in the local list and pasted into the remote list: a move. While the server's 226 for it is
// on its way, another user swaps up/ for a link to the user's private folder, which holds a file
// of the same name. The upload arrives; the source is kept, the log says why, naming the link,
// and the private file keeps its bytes.
TEST_F(OrvaneftpUnprivilegedRoadTest, AMoveWhoseFolderBecameAnotherUsersLinkKeepsItsSource)
{
    QString error;
    ASSERT_TRUE(m_ftp.start({VsftpdServer::Tls::Plain, false, true, 0}, error)) << error.toStdString();
    ASSERT_EQ(QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_ftp.localRoot()}), 0);
    FtpSlowReplyRelay relay(m_ftp.port());
    ASSERT_NE(relay.port(), 0u);
    const QString open = m_local.filePath("open"), up = open + "/up", mine = m_local.filePath("mine");
    const QByteArray moved = "the file the user moves\n", secret = "the user's private file\n";
    ASSERT_TRUE(QDir().mkpath(up));
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(testfiles::writeBytes(up + "/secret.txt", moved));
    ASSERT_TRUE(testfiles::writeBytes(mine + "/secret.txt", secret));
    ASSERT_NO_FATAL_FAILURE(Own(up + "/secret.txt", kNobody, kNogroup, 0644));
    ASSERT_NO_FATAL_FAILURE(Own(up, kNobody, kNogroup, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(mine + "/secret.txt", kNobody, kNogroup, 0600));
    ASSERT_NO_FATAL_FAILURE(Own(mine, kNobody, kNogroup, 0700));
    ASSERT_NO_FATAL_FAILURE(Own(open, 0, 0, 0777));
    ASSERT_NO_FATAL_FAILURE(Own(m_local.path(), 0, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(StartProgramAsNobody(kQuietUpload, relay.port(), up));

    relay.HoldReplyTo("STOR ", true);
    // Cut in the local list (the pane after the tree), pasted in the remote list (two panes back).
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Tab"}));
    ASSERT_NO_FATAL_FAILURE(PickAndPress("secret", "ctrl+x"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "--delay", "200", "shift+Tab", "shift+Tab", "ctrl+v"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return relay.Holding(); }, kRoadWaitMs)) << Describe();
    // The other user's swap: up/ moved aside, a link to the private folder in its place.
    ASSERT_EQ(::rename(QFile::encodeName(up).constData(), QFile::encodeName(open + "/up-was").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(up).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(up).constData(), 4242, 4242), 0);
    relay.ReleaseHeld();

    const QString kept = "The source " + up + "/secret.txt is kept: " + up
                         + " is another user's link in a folder other users may write: it is not followed";
    ASSERT_TRUE(platform::pumpUntil([&] { return Runs() == 1; }, kRoadWaitMs)) << Describe();
    EXPECT_EQ(Sent(QRegularExpression("^" + QRegularExpression::escape(kept) + "$")).size(), 1) << Describe();
    EXPECT_EQ(testfiles::readBytes(m_ftp.localRoot() + "/secret.txt"), moved);
    EXPECT_EQ(testfiles::readBytes(mine + "/secret.txt"), secret);
    EXPECT_EQ(testfiles::readBytes(open + "/up-was/secret.txt"), moved);
}

} // namespace
