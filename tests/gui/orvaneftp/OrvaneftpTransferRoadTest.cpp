// Downloads as a person starts them in the orvaneftp program, on a virtual X server against vsftpd
// on 127.0.0.1: the program started with a stored session, a file or folder picked in the remote
// list by typing its name, Commands > Download by its keys (Ctrl+D). A file that exists here is
// asked about before its RETR goes out, and No fetches nothing; a second folder picked while a
// quiet download runs arrives whole in the same run. Keys are real X events from xdotool; what
// the program sent is read from the session's log file.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/gui/orvaneftp/OrvaneftpProgramRoad.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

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
    // with the test's local folder; back once the remote list shows the server's folder.
    void StartProgram(uint32_t options)
    {
        ASSERT_NO_FATAL_FAILURE(SaveRoadSession(m_ftp.port(), m_ftp.userName(), m_ftp.password(), options));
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

} // namespace
