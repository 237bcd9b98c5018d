// What the orvaneftp program shows of the server after it changed something there, as a person
// meets it: the program started with `orvaneftp /Session road /Localdir FOLDER` (no parent), on a
// virtual X server, bare and under openbox, against vsftpd (and proftpd, whose session process
// can be killed) on 127.0.0.1. Every run that changed the server (an upload of one file, of two,
// of a folder, a download that moves a file away) is followed by the folder's listing, in the
// window and in quiet mode; a folder the program changed while it was not shown (a folder made in
// it, an upload pasted onto its row) is listed again when opened, and so is the folder after
// Disconnect and Reconnect; a server gone in the middle of an upload leaves the title saying
// "(disconnected)"; Exit asks to save the session only when the user changed it. Keys are real X
// events from xdotool; what the remote list shows is read from what its Select All and Copy put on
// the clipboard, and what the program sent from its session log file.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "platform/MessagePump.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/gui/orvaneftp/OrvaneftpProgramRoad.h"
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace serverview {

enum class Desktop { BareX, Openbox };

std::string DesktopName(Desktop desktop)
{
    return desktop == Desktop::BareX ? "BareX" : "Openbox";
}

// The panes of the window's focus ring, in the order Tab goes through them; the window starts in
// the first.
enum Pane { kLocalTree, kLocalList, kRemoteTree, kRemoteList };

class OrvaneftpServerViewRoad : public OrvaneftpProgramRoad
{
protected:
    void SetUp() override
    {
        if (m_withOpenbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(OrvaneftpProgramRoad::SetUp());
        AskNothingBeforeTheWindow();
    }

    void TearDown() override
    {
        m_program.stop();
        m_vsftpd.stop();
        m_proftpd.stop();
        m_openbox.stop();
    }

    void StartVsftpd()
    {
        QString error;
        ASSERT_TRUE(m_vsftpd.start({VsftpdServer::Tls::Plain, false, true}, error)) << error.toStdString();
        m_root = m_vsftpd.localRoot();
        m_user = m_vsftpd.userName();
        m_password = m_vsftpd.password();
        m_port = m_vsftpd.port();
    }
    void StartProftpd(const ProftpdServer::Options& options)
    {
        QString error;
        ASSERT_TRUE(m_proftpd.start(options, error)) << error.toStdString();
        m_root = m_proftpd.root();
        m_user = ProftpdServer::userName();
        m_password = ProftpdServer::password();
        m_port = m_proftpd.port();
        m_usesProftpd = true;
    }
    // A file in the server's folder for the user, the user's own.
    void PutOnServer(const QString& path, const QByteArray& content)
    {
        const QString full = m_root + u'/' + path;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        ASSERT_TRUE(testfiles::writeBytes(full, content));
        if (!m_usesProftpd) {
            ASSERT_EQ(QProcess::execute("chown", {"-R", m_user + ":", m_root}), 0);
        }
    }
    QString OnServer(const QString& path) const { return m_root + u'/' + path; }

    // The session "road" with its password kept and the options added to the defaults (Automatic
    // refresh among them); started as a person starts it, with the arguments after the test's
    // local folder. Back once the remote list shows the server's folder.
    void StartProgram(uint32_t options, const QStringList& more = {})
    {
        ASSERT_NO_FATAL_FAILURE(SaveRoadSession(m_port, m_user, m_password, options, &m_sessionFile));
        ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM, QStringList{"/Session", "road", "/Localdir", m_local.path()} + more))
            << m_program.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(Focus(kConnected));
        ASSERT_TRUE(WaitUntil([&] { return Count("^LIST") == 1 && Count("^226") >= 1; })) << Describe();
        m_pane = kLocalTree;
    }

    // The program gone, and its log files with it, for the next start.
    void EndProgram()
    {
        m_program.stop();
        for (const QString& name : QDir(app.LogFolder()).entryList({"*.log"}, QDir::Files))
            QFile::remove(QDir(app.LogFolder()).filePath(name));
    }

    bool WaitUntil(const std::function<bool()>& condition, std::uint32_t waitMs = kRoadWaitMs)
    {
        return platform::pumpUntil(condition, waitMs);
    }

    // Gives the window whose title matches the keyboard (with openbox, the window it activates).
    void Focus(const QString& pattern)
    {
        QString failure;
        ASSERT_TRUE(FocusWindowTitled(pattern, kRoadWaitMs, m_withOpenbox, failure))
            << failure.toStdString() << "\n" << Describe();
    }
    bool Shown(const QString& pattern) { return XdoTool::run({"search", "--onlyvisible", "--name", pattern}); }

    void Keys(const QStringList& keys)
    {
        for (const QString& key : keys)
            ASSERT_NO_FATAL_FAILURE(XdoAct({"key", key}));
    }
    // The pane given the keyboard through the focus ring (Tab, Shift+Tab), in the main window.
    void GoTo(Pane pane)
    {
        ASSERT_NO_FATAL_FAILURE(Focus(kMainWindow));
        while (m_pane != pane) {
            const bool forward = (int(pane) - int(m_pane) + 4) % 4 <= 2;
            ASSERT_NO_FATAL_FAILURE(Keys({forward ? "Tab" : "shift+Tab"}));
            m_pane = Pane((int(m_pane) + (forward ? 1 : 3)) % 4);
        }
    }
    // In the pane that has the keyboard the entry whose name is typed is picked (a list joins
    // the letters typed within the keyboard input interval into one name: a new name waits).
    void Pick(const QString& name)
    {
        platform::pumpUntil([] { return false; }, 2 * QGuiApplication::styleHints()->keyboardInputInterval());
        ASSERT_NO_FATAL_FAILURE(XdoAct({"type", "--delay", "20", name}));
    }

    // The names the remote list shows: its Select All and Copy, the clipboard's remote files.
    QStringList RemoteNames()
    {
        QStringList names;
        [&] {
            ASSERT_NO_FATAL_FAILURE(GoTo(kRemoteList));
            ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+a", "ctrl+c"}));
            QProcess xclip;
            xclip.start("xclip", {"-selection", "clipboard", "-t", FtpMimeData::RemoteFilesType(), "-o"});
            ASSERT_TRUE(xclip.waitForFinished(10000)) << "xclip did not end";
            FtpDropList::RemoteList list;
            ASSERT_TRUE(FtpDropList::ReadRemoteFiles(xclip.readAllStandardOutput(), list))
                << xclip.readAllStandardError().toStdString() << Describe();
            for (const FtpDropList::RemoteEntry& entry : list.entries)
                names << entry.path.section(u'/', -1);
        }();
        names.sort();
        return names;
    }

    // The session log's lines (without their time stamps) that match, and where the last one is
    // (-1: none).
    qsizetype Count(const char* pattern) const
    {
        return Log().filter(QRegularExpression(QString::fromLatin1(pattern))).size();
    }
    qsizetype Last(const char* pattern) const
    {
        const QRegularExpression expression(QString::fromLatin1(pattern));
        const QStringList lines = Log();
        for (qsizetype index = lines.size() - 1; index >= 0; --index) {
            if (expression.match(lines[index]).hasMatch())
                return index;
        }
        return -1;
    }
    // A listing went out after the last line that matches, which is there.
    bool ListedAfter(const char* pattern) const
    {
        const qsizetype after = Last(pattern);
        return after >= 0 && Last("^LIST") > after && Last("^226") > Last("^LIST");
    }

    std::string Describe() override
    {
        QString server = m_usesProftpd ? m_proftpd.describe() : m_vsftpd.describe();
        return (Log().join(u'\n') + "\n--- program: " + m_program.describe() + "\n--- server: " + server)
            .toStdString();
    }

    static inline const QString kMainWindow = QStringLiteral("^road \\(.*\\) - Orvane FTP");
    static inline const QString kConnected = QStringLiteral("^road \\(connected\\) - Orvane FTP");

    bool m_withOpenbox = false;
    OpenboxWindowManager m_openbox;
    VsftpdServer m_vsftpd;
    ProftpdServer m_proftpd;
    bool m_usesProftpd = false;
    QString m_root;
    QString m_user;
    QString m_password;
    unsigned m_port = 0;
    QString m_sessionFile;
    Pane m_pane = kLocalTree;
};

// --- After a run ---------------------------------------------------------------------------------

struct RunCase
{
    Desktop desktop;
    bool quiet; // the transfers in quiet, queued mode, else in their Copy Files window
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << DesktopName(c.desktop) << (c.quiet ? ", quiet" : ", in the window");
}

class OrvaneftpRunRefreshRoadTest : public OrvaneftpServerViewRoad, public ::testing::WithParamInterface<RunCase>
{
protected:
    void SetUp() override
    {
        m_withOpenbox = GetParam().desktop == Desktop::Openbox;
        OrvaneftpServerViewRoad::SetUp();
    }

    // Waits for the run's end (the runs so far have logged their summaries) and a listing after
    // its last line that matches.
    void RunEndsListed(qsizetype runs, const char* lastChange)
    {
        ASSERT_TRUE(WaitUntil([&] { return Count("bytes transferred in") >= runs && ListedAfter(lastChange); }))
            << "no listing after " << lastChange << "\n" << Describe();
    }
};

// A folder, two files, one file uploaded; then a file downloaded with Cut and Paste, which moves
// it: after each run the server lists its folder, and the remote list shows what it listed.
TEST_P(OrvaneftpRunRefreshRoadTest, EveryRunThatChangedTheServerIsFollowedByItsListing)
{
    ASSERT_NO_FATAL_FAILURE(StartVsftpd());
    ASSERT_NO_FATAL_FAILURE(PutOnServer("moved.txt", "to be moved"));
    ASSERT_TRUE(QDir(m_local.path()).mkpath("tree"));
    ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("tree/leaf.txt"), "leaf"));
    const uint32_t quiet = GetParam().quiet ? 0x20000u | 0x200u : 0u;
    ASSERT_NO_FATAL_FAILURE(StartProgram(quiet));
    ASSERT_EQ(RemoteNames(), QStringList({"moved.txt"})) << Describe();

    // A folder with its file.
    ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
    ASSERT_NO_FATAL_FAILURE(Pick("tree"));
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+u"}));
    ASSERT_NO_FATAL_FAILURE(RunEndsListed(1, "^STOR "));
    EXPECT_EQ(RemoteNames(), QStringList({"moved.txt", "tree"})) << Describe();
    EXPECT_EQ(testfiles::readBytes(OnServer("tree/leaf.txt")), "leaf");

    // Two files, picked with Shift+Down, after the list was read again (F5).
    ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("a.txt"), "a"));
    ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("b.txt"), "b"));
    ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
    ASSERT_NO_FATAL_FAILURE(Keys({"F5"}));
    ASSERT_NO_FATAL_FAILURE(Pick("a.txt"));
    ASSERT_NO_FATAL_FAILURE(Keys({"shift+Down", "ctrl+u"}));
    ASSERT_NO_FATAL_FAILURE(RunEndsListed(2, "^STOR "));
    EXPECT_EQ(RemoteNames(), QStringList({"a.txt", "b.txt", "moved.txt", "tree"})) << Describe();

    // One file.
    ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("c.txt"), "c"));
    ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
    ASSERT_NO_FATAL_FAILURE(Keys({"F5"}));
    ASSERT_NO_FATAL_FAILURE(Pick("c.txt"));
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+u"}));
    ASSERT_NO_FATAL_FAILURE(RunEndsListed(3, "^STOR "));
    EXPECT_EQ(RemoteNames(), QStringList({"a.txt", "b.txt", "c.txt", "moved.txt", "tree"})) << Describe();

    // A download that moves the file: Cut in the remote list, Paste in the local list (on a
    // file's row, so into the local folder itself).
    ASSERT_NO_FATAL_FAILURE(GoTo(kRemoteList));
    ASSERT_NO_FATAL_FAILURE(Pick("moved"));
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+x"}));
    ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
    ASSERT_NO_FATAL_FAILURE(Pick("c.txt"));
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+v"}));
    ASSERT_NO_FATAL_FAILURE(RunEndsListed(4, "^DELE "));
    EXPECT_EQ(RemoteNames(), QStringList({"a.txt", "b.txt", "c.txt", "tree"})) << Describe();
    EXPECT_EQ(testfiles::readBytes(m_local.filePath("moved.txt")), "to be moved");
    EXPECT_FALSE(QFileInfo::exists(OnServer("moved.txt")));
}

INSTANTIATE_TEST_SUITE_P(Runs, OrvaneftpRunRefreshRoadTest,
                         ::testing::Values(RunCase{Desktop::BareX, false}, RunCase{Desktop::BareX, true},
                                           RunCase{Desktop::Openbox, false}, RunCase{Desktop::Openbox, true}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             return DesktopName(info.param.desktop) + (info.param.quiet ? "Quiet" : "InTheWindow");
                         });

// --- Folders changed, a reconnect, the title, the save question --------------------------------------

class OrvaneftpServerViewRoadTest : public OrvaneftpServerViewRoad, public ::testing::WithParamInterface<Desktop>
{
protected:
    void SetUp() override
    {
        m_withOpenbox = GetParam() == Desktop::Openbox;
        OrvaneftpServerViewRoad::SetUp();
    }
};

// The folder "sub" opened once (its listing kept), then changed while the root is shown: a folder
// made in it with a command of the user's own, a file pasted onto its row. Each time it is opened
// again the server lists it, and the list shows the change. After Disconnect and Reconnect the
// server lists the folder again, with what came meanwhile.
TEST_P(OrvaneftpServerViewRoadTest, AFolderThisProgramChangedIsListedAgainWhenOpened)
{
    ASSERT_NO_FATAL_FAILURE(StartVsftpd());
    ASSERT_NO_FATAL_FAILURE(PutOnServer("sub/old.txt", "old"));
    ASSERT_NO_FATAL_FAILURE(PutOnServer("top.txt", "top"));
    ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("up.txt"), "up"));
    ASSERT_NO_FATAL_FAILURE(StartProgram(0));

    // Into "sub" and back: its listing is kept, the root's comes from what was kept.
    const auto openSub = [&] {
        ASSERT_NO_FATAL_FAILURE(GoTo(kRemoteList));
        ASSERT_NO_FATAL_FAILURE(Pick("sub"));
        ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
        ASSERT_TRUE(WaitUntil([&] { return Last("^CWD .*sub") >= 0; })) << Describe();
    };
    const auto goUp = [&] {
        const qsizetype before = Count("^CDUP");
        ASSERT_NO_FATAL_FAILURE(Keys({"BackSpace"}));
        ASSERT_TRUE(WaitUntil([&] { return Count("^CDUP") > before && Last("^257 ") > Last("^CDUP"); }))
            << Describe();
    };
    ASSERT_NO_FATAL_FAILURE(openSub());
    ASSERT_TRUE(WaitUntil([&] { return ListedAfter("^CWD .*sub"); })) << Describe();
    ASSERT_NO_FATAL_FAILURE(goUp());

    // A folder made in "sub" by Commands > Command.
    ASSERT_NO_FATAL_FAILURE(Keys({"alt+c", "c"}));
    ASSERT_NO_FATAL_FAILURE(Focus("^Send Command$"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"type", "--delay", "20", "MKD sub/made"}));
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    ASSERT_TRUE(WaitUntil([&] { return Last("^257 ") > Last("^MKD sub/made"); })) << Describe();
    ASSERT_NO_FATAL_FAILURE(openSub());
    EXPECT_TRUE(WaitUntil([&] { return ListedAfter("^CWD .*sub"); })) << Describe();
    EXPECT_EQ(RemoteNames(), QStringList({"made", "old.txt"})) << Describe();
    ASSERT_NO_FATAL_FAILURE(goUp());

    // A file copied in the local list and pasted onto the row of "sub".
    ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
    ASSERT_NO_FATAL_FAILURE(Pick("up"));
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+c"}));
    ASSERT_NO_FATAL_FAILURE(GoTo(kRemoteList));
    ASSERT_NO_FATAL_FAILURE(Pick("sub"));
    ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+v"}));
    ASSERT_TRUE(WaitUntil([&] { return Count("bytes transferred in") == 1 && Last("^226") > Last("^STOR "); }))
        << Describe();
    ASSERT_EQ(testfiles::readBytes(OnServer("sub/up.txt")), "up");
    ASSERT_NO_FATAL_FAILURE(openSub());
    EXPECT_TRUE(WaitUntil([&] { return ListedAfter("^CWD .*sub"); })) << Describe();
    EXPECT_EQ(RemoteNames(), QStringList({"made", "old.txt", "up.txt"})) << Describe();

    // Disconnect; a file comes meanwhile; Reconnect: the folder is listed again.
    ASSERT_NO_FATAL_FAILURE(Focus(kMainWindow));
    ASSERT_NO_FATAL_FAILURE(Keys({"alt+f", "d"}));
    ASSERT_NO_FATAL_FAILURE(Focus("^road \\(disconnected\\) - Orvane FTP"));
    ASSERT_NO_FATAL_FAILURE(PutOnServer("sub/late.txt", "late"));
    ASSERT_NO_FATAL_FAILURE(Keys({"alt+f", "r"}));
    ASSERT_NO_FATAL_FAILURE(Focus(kConnected));
    EXPECT_TRUE(WaitUntil([&] { return ListedAfter("^PASS"); })) << Describe();
    EXPECT_EQ(RemoteNames(), QStringList({"late.txt", "made", "old.txt", "up.txt"})) << Describe();
}

// proftpd's session process killed in the middle of a slow upload: the title says the session is
// disconnected, as the panes do.
TEST_P(OrvaneftpServerViewRoadTest, TheTitleSaysDisconnectedWhenTheServerGoesDuringAnUpload)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "in the window");
        ASSERT_NO_FATAL_FAILURE(StartProftpd({.uploadRate = 64}));
        // The server's user (nobody) writes into the folder.
        ASSERT_TRUE(QFile::setPermissions(m_root, QFileDevice::Permissions(0x7777)));
        ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("big.bin"), QByteArray(4 << 20, 'b')));
        ASSERT_NO_FATAL_FAILURE(StartProgram(quiet ? 0x20000u : 0u));
        ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
        ASSERT_NO_FATAL_FAILURE(Pick("big"));
        ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+u"}));
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(OnServer("big.bin")).size() > 0; })) << Describe();
        ASSERT_GE(m_proftpd.killSessions(), 1);
        EXPECT_TRUE(WaitUntil([&] { return Shown("^road \\(disconnected\\) - Orvane FTP"); })) << Describe();
        EndProgram();
        QFile::remove(OnServer("big.bin"));
        m_proftpd.stop();
        m_usesProftpd = false;
    }
}

// Started in the folders the command line names, the session is not changed: Exit asks to close
// the connection and nothing else. A transfer mode the user chose is a change: Exit asks to save
// it too, and No leaves the file as it was.
TEST_P(OrvaneftpServerViewRoadTest, ExitAsksToSaveOnlyASessionTheUserChanged)
{
    ASSERT_NO_FATAL_FAILURE(StartVsftpd());
    ASSERT_NO_FATAL_FAILURE(PutOnServer("sub/inside.txt", "in"));
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "text mode chosen" : "as started");
        ASSERT_NO_FATAL_FAILURE(StartProgram(0, {"/RemoteDir", "/sub"}));
        EXPECT_GE(Last("^CWD /sub"), 0) << Describe();
        const QByteArray stored = testfiles::readBytes(m_sessionFile);
        if (changed) {
            ASSERT_NO_FATAL_FAILURE(GoTo(kLocalList));
            ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+t"}));
        }
        ASSERT_NO_FATAL_FAILURE(Focus(kMainWindow));
        ASSERT_NO_FATAL_FAILURE(Keys({"alt+f", "x"}));
        // "Close connection to road?": OK.
        const QStringList boxes = {"search", "--onlyvisible", "--name", "^Orvane FTP$"};
        ASSERT_NO_FATAL_FAILURE(Focus("^Orvane FTP$"));
        const QString closeBox = XdoTool::output(boxes);
        ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
        if (changed) {
            // Then "Do you want to save the changes you made to road?", a box of its own: No.
            QString saveBox;
            ASSERT_TRUE(WaitUntil([&] {
                saveBox = XdoTool::output(boxes);
                return !saveBox.isEmpty() && saveBox != closeBox;
            })) << Describe();
            ASSERT_NO_FATAL_FAILURE(XdoAct({m_withOpenbox ? "windowactivate" : "windowfocus", "--sync",
                                            saveBox.section(u'\n', 0, 0)}));
            ASSERT_NO_FATAL_FAILURE(Keys({"alt+n"}));
        }
        ASSERT_TRUE(m_program.waitForExit(kRoadWaitMs)) << Describe();
        EXPECT_EQ(m_program.exitCode(), 0);
        EXPECT_EQ(testfiles::readBytes(m_sessionFile), stored);
        EndProgram();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, OrvaneftpServerViewRoadTest, ::testing::Values(Desktop::BareX, Desktop::Openbox),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return DesktopName(info.param); });

} // namespace serverview
