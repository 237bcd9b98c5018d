// Transfers as a person starts them in the orvaneftp program, on a virtual X server against vsftpd
// on 127.0.0.1: the program started with a stored session, a file or folder picked in the remote
// list by typing its name, Commands > Download by its keys (Ctrl+D). A file that exists here is
// asked about before its RETR goes out, and No fetches nothing; a second folder picked while a
// quiet download runs arrives whole in the same run. A quiet folder upload (Ctrl+U) stopped by
// Commands > Stop just as a file's data ended ends and keeps its place, with and without a window
// manager; so does one on a server far away while a reply to the stopped upload is still on its
// way, and the session goes on: the upload given again while the remote list is listed anew
// waits for that listing and arrives whole; one stopped between a file's STOR and pyftpdlib's 150,
// with a new session's options, goes on again without a question. A file sent with Ctrl+U into a drop folder of pyftpdlib (which
// takes files but lists none) arrives whole, with no question. Keys are real X events from
// xdotool; what the program sent is read from the session's log file.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/gui/orvaneftp/OrvaneftpProgramRoad.h"
#include "tests/peers/FtpDataCutRelay.h"
#include "tests/peers/FtpSlowReplyRelay.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class OrvaneftpTransferRoadTest : public OrvaneftpProgramRoad
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OrvaneftpProgramRoad::SetUp());
        AskNothingBeforeTheWindow();
    }

    void TearDown() override
    {
        m_program.stop();
        m_ftp.stop();
    }

    // vsftpd's local user, transfers at most at the rate (bytes a second, 0 for no limit), its
    // folder holding what the test put there.
    void StartServer(unsigned rate)
    {
        QString error;
        ASSERT_TRUE(m_ftp.start({VsftpdServer::Tls::Plain, false, true, rate}, error)) << error.toStdString();
    }
    QString Remote(const QString& path) const { return m_ftp.localRoot() + u'/' + path; }
    void OwnRemoteFiles()
    {
        ASSERT_EQ(QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_ftp.localRoot()}), 0);
    }

    // The session "road" with its password kept and the options given, started in its window
    // with the test's local folder; back once the remote list shows the server's folder. The
    // server is vsftpd unless a port and the user's name and password are given.
    void StartProgram(uint32_t options, unsigned port = 0, const QString& user = {}, const QString& password = {})
    {
        ASSERT_NO_FATAL_FAILURE(SaveRoadSession(port != 0 ? port : m_ftp.port(), user.isEmpty() ? m_ftp.userName() : user,
                                                user.isEmpty() ? m_ftp.password() : password, options));
        ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM, {"/Session", "road", "/Localdir", m_local.path()}))
            << m_program.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(WaitForRoadWindow());
    }

    std::string Describe() override { return DescribeWith(m_ftp.describe()); }

    VsftpdServer m_ftp;
};

// A download onto a file that exists asks first: while the question shows, no RETR has gone out;
// No leaves the file as it was, fetches nothing, and the Copy Files window closes.
TEST_F(OrvaneftpTransferRoadTest, TheReplaceQuestionComesBeforeTheDownloadStarts)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(0));
    testfiles::writeBytes(Remote("report.bin"), QByteArray(3 << 20, 'r'));
    ASSERT_NO_FATAL_FAILURE(OwnRemoteFiles());
    const QByteArray mine = "the user's own report";
    testfiles::writeBytes(m_local.filePath("report.bin"), mine);
    ASSERT_NO_FATAL_FAILURE(StartProgram(0)); // in the window, replacing asks

    ASSERT_NO_FATAL_FAILURE(DownloadByKeys("report", true));
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^Confirm file replace$"));
    EXPECT_TRUE(Sent(QRegularExpression("^RETR ")).isEmpty()) << Describe();
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "alt+n"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return !Shown("^Copy Files$") && !Shown("^Confirm file replace$"); },
                                    kRoadWaitMs))
        << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("^RETR ")).isEmpty()) << Describe();
    EXPECT_EQ(testfiles::readBytes(m_local.filePath("report.bin")), mine);
    EXPECT_EQ(testfiles::filesBelow(m_local.path()), QStringList({"report.bin"}));
}

// A quiet download of one folder runs; a second folder is picked and downloaded meanwhile. The
// run walks it when it comes to it: every file of both arrives, in one run.
TEST_F(OrvaneftpTransferRoadTest, AFolderDownloadedWhileAnotherRunsArrivesWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(256 * 1024));
    const QByteArray big(3 << 20, 'b');
    ASSERT_TRUE(QDir().mkpath(Remote("first")));
    ASSERT_TRUE(QDir().mkpath(Remote("second/inner")));
    testfiles::writeBytes(Remote("first/big.bin"), big);
    testfiles::writeBytes(Remote("second/one.txt"), "one");
    testfiles::writeBytes(Remote("second/inner/deep.txt"), "deep");
    ASSERT_NO_FATAL_FAILURE(OwnRemoteFiles());
    ASSERT_NO_FATAL_FAILURE(StartProgram(0x100 | 0x200)); // sub-folders, quiet

    ASSERT_NO_FATAL_FAILURE(DownloadByKeys("first", true));
    const QString part = CFtpQueue::PartialPath(m_local.filePath("first/big.bin"));
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(part).size() > 0; }, kRoadWaitMs)) << Describe();
    ASSERT_NO_FATAL_FAILURE(DownloadByKeys("second", false));
    ASSERT_TRUE(platform::pumpUntil([&] { return !Sent(QRegularExpression("bytes transferred in")).isEmpty(); },
                                    kRoadWaitMs * 2))
        << Describe();
    EXPECT_EQ(testfiles::filesBelow(m_local.path()), QStringList({"first/big.bin", "second/inner/deep.txt", "second/one.txt"})) << Describe();
    EXPECT_EQ(testfiles::readBytes(m_local.filePath("second/inner/deep.txt")), "deep");
    EXPECT_EQ(QFileInfo(m_local.filePath("first/big.bin")).size(), big.size());
    // One run took both: the second folder was not a run of its own.
    EXPECT_EQ(Sent(QRegularExpression("bytes transferred in")).size(), 1) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("Could not list")).isEmpty()) << Describe();
}

// A quiet upload of a folder (the local list's entry typed, Ctrl+U), Commands > Stop by its keys
// just as the first file's data ended, the server's word on it not yet come: the run ends at
// once, nothing more is sent, and the log says that the file did not complete and that the queue
// keeps its place. Ctrl+U again goes on from there: every file arrives whole, the first one not
// sent again.
class OrvaneftpStopRoadTest : public OrvaneftpTransferRoadTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OrvaneftpTransferRoadTest::SetUp());
        if (GetParam()) {
            ASSERT_EQ(OpenboxWindowManager::missing(), QString());
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
        }
    }
    void TearDown() override
    {
        OrvaneftpTransferRoadTest::TearDown();
        m_openbox.stop();
    }

    // The local folder "box" with three files.
    static QByteArray BoxBytes(const QString& name) { return QByteArray(300 << 10, 'x') + name.toLatin1(); }
    void MakeBox()
    {
        QDir().mkpath(m_local.filePath("box"));
        for (const QString& name : m_boxNames)
            testfiles::writeBytes(m_local.filePath("box/" + name), BoxBytes(name));
    }
    // The server (vsftpd, or pyftpdlib), the relay in front of it, the folder "box" here, and the
    // program started for the server behind the relay with uploads of sub-folders in quiet mode;
    // m_serverRoot is the server's folder on this side.
    enum class Peer { Vsftpd, Pyftpdlib };
    template <class Relay>
    void StartBehind(std::unique_ptr<Relay>& relay, Peer peer = Peer::Vsftpd)
    {
        QString user, password;
        unsigned port = 0;
        if (peer == Peer::Pyftpdlib) {
            ASSERT_EQ(PyftpdlibServer::missing(), QString());
            QString error;
            ASSERT_TRUE(m_pyftpdlib.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
            port = m_pyftpdlib.port();
            user = m_pyftpdlib.userName();
            password = m_pyftpdlib.password();
            m_serverRoot = m_pyftpdlib.root();
        } else {
            ASSERT_NO_FATAL_FAILURE(StartServer(0));
            port = m_ftp.port();
            m_serverRoot = m_ftp.localRoot();
        }
        relay = std::make_unique<Relay>(port);
        ASSERT_NE(relay->port(), 0u);
        MakeBox();
        ASSERT_NO_FATAL_FAILURE(StartProgram(0x10000 | 0x20000, relay->port(), user, password));
    }
    std::string Describe() override { return DescribeWith(m_ftp.describe() + u'\n' + m_pyftpdlib.describe()); }
    // Ctrl+U of the folder "box", then Commands > Stop by its keys once the relay holds what it
    // was told to hold; m_runEnded: the run ended after the stop (its statistics logged).
    void StopTheUploadOnceHeld(const std::function<bool()>& holding)
    {
        ASSERT_NO_FATAL_FAILURE(UploadByKeys("box", true));
        ASSERT_TRUE(platform::pumpUntil(holding, kRoadWaitMs)) << Describe();
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "--delay", "300", "alt+c", "s"})); // Commands > Stop
        m_runEnded = platform::pumpUntil(
            [&] { return !Sent(QRegularExpression("bytes transferred in")).isEmpty(); }, kRoadWaitMs);
    }
    OpenboxWindowManager m_openbox;
    PyftpdlibServer m_pyftpdlib;
    QString m_serverRoot;
    const QStringList m_boxNames = {"one.bin", "three.bin", "two.bin"};
    bool m_runEnded = false;
};

TEST_P(OrvaneftpStopRoadTest, StopJustAsAFilesDataEndsEndsTheQuietUploadAndKeepsItsPlace)
{
    std::unique_ptr<FtpDataCutRelay> relay;
    ASSERT_NO_FATAL_FAILURE(StartBehind(relay));

    relay->HoldNextUploadEnd();
    ASSERT_NO_FATAL_FAILURE(StopTheUploadOnceHeld([&] { return relay->Holding(); }));
    relay->ReleaseHeld();
    ASSERT_TRUE(m_runEnded) << "the run still waits after the stop\n" << Describe();
    EXPECT_EQ(Sent(QRegularExpression("^Transfer of one.bin not completed: stopped.*keeps its place")).size(), 1)
        << Describe();
    EXPECT_EQ(Sent(QRegularExpression("^STOR ")).size(), 1) << Describe();

    // The same folder again, as the person gives it (the list, shown anew after the run, is
    // typed into again): the run goes on at the first file.
    ASSERT_NO_FATAL_FAILURE(UploadByKeys("box", false));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return Sent(QRegularExpression("bytes transferred in")).size() >= 2; }, kRoadWaitMs))
        << Describe();
    for (const QString& name : m_boxNames)
        EXPECT_EQ(testfiles::readBytes(Remote("box/" + name)), BoxBytes(name)) << name.toStdString() << "\n" << Describe();
    EXPECT_EQ(Sent(QRegularExpression("^STOR ")).size(), 4) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("not overwriting|Cannot restart")).isEmpty()) << Describe();
}

// The same upload on a server far away (every reply 150 ms late), Commands > Stop while the reply
// to the first file's TYPE I is still on its way; it comes only after the next command was asked
// for: the remote list's listing again after the run (which made /box), held back for that reply.
// The upload is given again while that listing waits: it waits for the listing rather than fail
// its files. The session lives on: no new login, nothing terminated; every file arrives whole.
TEST_P(OrvaneftpStopRoadTest, StopWhileAFarServerOwesAReplyKeepsTheSession)
{
    std::unique_ptr<FtpSlowReplyRelay> relay;
    ASSERT_NO_FATAL_FAILURE(StartBehind(relay));
    const auto arrived = [&] {
        for (const QString& name : m_boxNames)
            if (testfiles::readBytes(Remote("box/" + name)) != BoxBytes(name))
                return false;
        return true;
    };
    const QRegularExpression command("^(PASV|EPSV|PORT|EPRT|TYPE|REST|STOR|LIST|CWD|MKD|PWD) ?");

    relay->HoldReplyTo("TYPE I");
    ASSERT_NO_FATAL_FAILURE(UploadByKeys("box", true));
    ASSERT_TRUE(platform::pumpUntil([&] { return relay->Holding(); }, kRoadWaitMs)) << Describe();
    const qsizetype sentBefore = relay->commands().size();
    const qsizetype loggedBefore = Sent(command).size();
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "--delay", "300", "alt+c", "s"})); // Commands > Stop
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !Sent(QRegularExpression("^Transfer of one.bin not completed: stopped")).isEmpty(); }, kRoadWaitMs))
        << "the stop did not end the run\n" << Describe();

    // The program asks for its next command (sends it, or holds it back for the late reply): the
    // remote list's listing. The same folder is given again, as the person gives it, while that
    // listing waits; the late reply comes after.
    const bool asked = platform::pumpUntil(
        [&] { return relay->commands().size() > sentBefore || Sent(command).size() > loggedBefore; }, kRoadWaitMs);
    if (!asked)
        relay->ReleaseHeld();
    ASSERT_TRUE(asked) << "nothing was asked after the stop\n" << Describe();
    ASSERT_NO_FATAL_FAILURE(UploadByKeys("box", false));
    relay->ReleaseHeld();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return arrived() && Sent(QRegularExpression("bytes transferred in")).size() >= 2; }, kRoadWaitMs))
        << Describe();
    EXPECT_EQ(relay->connections(), 1) << Describe();
    EXPECT_EQ(relay->commands().filter(QRegularExpression("^USER ")).size(), 1) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("Session Terminated|failed to connect|Timeout|Could not")).isEmpty()) << Describe();
    EXPECT_TRUE(Shown("^road \\(connected\\) - Orvane FTP")) << "the window no longer says connected\n" << Describe();
}

// The same upload to pyftpdlib far away, with the options a new session has (in quiet mode a file
// on the server is never replaced), Commands > Stop while the first file's STOR is sent and the
// server's 150 to it not yet come: the server has made the file, empty. Ctrl+U again goes on from
// there without a question: every file arrives whole, over the one login.
TEST_P(OrvaneftpStopRoadTest, StopBetweenAStorAndIts150AndCtrlUAgainBringsEveryFileWhole)
{
    std::unique_ptr<FtpSlowReplyRelay> relay;
    ASSERT_NO_FATAL_FAILURE(StartBehind(relay, Peer::Pyftpdlib));

    relay->HoldReplyTo("STOR ");
    ASSERT_NO_FATAL_FAILURE(StopTheUploadOnceHeld([&] { return relay->Holding(); }));
    relay->ReleaseHeld();
    ASSERT_TRUE(m_runEnded) << "the run still waits after the stop\n" << Describe();
    EXPECT_EQ(Sent(QRegularExpression("^Transfer of one.bin not completed: stopped.*keeps its place")).size(), 1)
        << Describe();
    EXPECT_TRUE(QFileInfo::exists(m_serverRoot + "/box/one.bin")) << "the STOR made no file\n" << Describe();

    ASSERT_NO_FATAL_FAILURE(UploadByKeys("box", false));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return Sent(QRegularExpression("bytes transferred in")).size() >= 2 || Shown("^Confirm file replace$"); },
        kRoadWaitMs))
        << Describe();
    EXPECT_FALSE(Shown("^Confirm file replace$")) << Describe();
    for (const QString& name : m_boxNames)
        EXPECT_EQ(testfiles::readBytes(m_serverRoot + "/box/" + name), BoxBytes(name)) << name.toStdString() << "\n" << Describe();
    EXPECT_EQ(relay->connections(), 1) << Describe();
    EXPECT_EQ(relay->commands().filter(QRegularExpression("^USER ")).size(), 1) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("not overwriting|Could not|Session Terminated|Cannot restart")).isEmpty())
        << Describe();
}

// pyftpdlib with a drop folder, "incoming", that the user may enter and write but not list (LIST
// answers 550), as anonymous servers keep one; the program started in it (/RemoteDir), with the
// default options: uploads in the Copy Files window, replacing confirmed.
class OrvaneftpDropFolderRoadTest : public OrvaneftpProgramRoad
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OrvaneftpProgramRoad::SetUp());
        AskNothingBeforeTheWindow();
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        m_ftp.setDropFolder("incoming");
        QString error;
        ASSERT_TRUE(m_ftp.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    }
    void TearDown() override
    {
        m_program.stop();
        m_ftp.stop();
    }
    std::string Describe() override { return DescribeWith(m_ftp.describe()); }

    PyftpdlibServer m_ftp;
};

// Ctrl+U of a file in the local list sends it into the drop folder whole, with no question: once
// as a new file, once over the file it left there (whose size nobody knows).
TEST_F(OrvaneftpDropFolderRoadTest, CtrlUSendsAFileIntoADropFolderWholeWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(SaveRoadSession(m_ftp.port(), m_ftp.userName(), m_ftp.password(), 0));
    ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM,
                                {"/Session", "road", "/Localdir", m_local.path(), "/RemoteDir", "/incoming/"}))
        << m_program.describe().toStdString();
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
    ASSERT_TRUE(platform::pumpUntil([&] { return !Sent(QRegularExpression("^550 ")).isEmpty(); }, kRoadWaitMs))
        << "the drop folder's listing was not refused\n" << Describe();
    const QString target = m_ftp.root() + "/incoming/drop.bin";
    for (const int size : {300 << 10, 200 << 10}) {
        SCOPED_TRACE(size);
        const QByteArray mine = QByteArray(size, 'd') + QByteArray::number(size);
        testfiles::writeBytes(m_local.filePath("drop.bin"), mine);
        const qsizetype runs = Sent(QRegularExpression("bytes transferred in")).size();
        // The local list keeps the keyboard after a run.
        ASSERT_NO_FATAL_FAILURE(UploadByKeys("drop", runs == 0));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return Sent(QRegularExpression("bytes transferred in")).size() > runs || Shown("^Confirm file replace$"); },
            kRoadWaitMs))
            << Describe();
        EXPECT_FALSE(Shown("^Confirm file replace$")) << Describe();
        EXPECT_EQ(testfiles::readBytes(target), mine) << Describe();
    }
    EXPECT_EQ(Sent(QRegularExpression("^STOR /incoming/drop.bin$")).size(), 2) << Describe();
    EXPECT_TRUE(Sent(QRegularExpression("Could not look for|not overwriting")).isEmpty()) << Describe();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OrvaneftpStopRoadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "Plain"; });

} // namespace
