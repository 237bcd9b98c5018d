// A session's transfer queue against proftpd on loopback, in the document with its command side:
// a folder added while the run goes on is walked when the run comes to it (the session belongs to
// the run until then), and the question whether an existing file is replaced comes before the
// server is asked for a byte of the new one, also when the file is to be made from the part a
// stopped run left.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpShownRun.h"
#include "tests/peers/ProftpdServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FtpQueueRunPeerTest : public ::testing::Test, protected FtpQueueDocRig
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ProftpdServer::missing(), QString());
        SetUpDocument();
    }

    // proftpd (downloads slowed to the rate, in KB a second) and a slot logged in to it.
    int Connect(unsigned rate, uint32_t options) { return Connect({.downloadRate = rate}, options); }
    int Connect(const ProftpdServer::Options& server, uint32_t options)
    {
        QString error;
        EXPECT_TRUE(proftpd.start(server, error)) << error.toStdString();
        return ConnectPeerSlot(*doc, proftpd.port(), ProftpdServer::userName(), ProftpdServer::password(),
                               CFtpPersistentSession::kOptionPassive | options,
                               [this] { return Log() + proftpd.describe().toStdString(); });
    }

    // An upload of the local file into the server's folder "drop" (which the server's user may
    // write), made there.
    FtpTransferRequest UploadToDrop(const QString& localFile)
    {
        const QString drop = proftpd.root() + "/drop";
        EXPECT_TRUE(QDir().mkpath(drop));
        EXPECT_TRUE(QFile::setPermissions(drop, QFileDevice::Permissions(0x7777)));
        CFtpDataSource upload;
        EXPECT_TRUE(upload.AddLocalFile(localFile, CFtpDataSource::kDropCopy));
        return {.list = upload.RenderData(CFtpDataSource::kHdrop),
                .format = CFtpDataSource::kHdrop,
                .target = "/drop/",
                .upload = true};
    }

    ProftpdServer proftpd;
};

// A second folder given to a quiet run while it fetches the first: the run lists it when it comes
// to it, and fetches its files and those of its sub-folder, in the same run.
TEST_F(FtpQueueRunPeerTest, AFolderAddedWhileTheRunGoesOnIsWalkedWhenTheRunComesToIt)
{
    const int slot = Connect(64, 0x100 | 0x200); // sub-folders, quiet
    ASSERT_FALSE(HasFailure());
    const QByteArray big(400 * 1024, 'b');
    const QString root = proftpd.root();
    QDir().mkpath(root + "/first");
    QDir().mkpath(root + "/second/inner");
    testfiles::writeBytes(root + "/first/big.bin", big);
    testfiles::writeBytes(root + "/second/one.txt", "one");
    testfiles::writeBytes(root + "/second/two.txt", "two");
    testfiles::writeBytes(root + "/second/inner/deep.txt", "deep");
    WatchRuns(slot);
    CFtpQueue& queue = commands->Queue(slot);
    queue.Start(Download({{"/first", true}}, local.path()), nullptr);
    const QString part = CFtpQueue::PartialPath(local.filePath("first/big.bin"));
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(part).size() > 0; }, kPatience)) << Log();
    ASSERT_TRUE(queue.IsRunning());
    queue.Start(Download({{"/second", true}}, local.path()), nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs > 0; }, kPatience * 3)) << Log();
    platform::pumpUntil([] { return false; }, 50); // the run's last log lines
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_EQ(testfiles::filesBelow(local.path()),
              QStringList({"first/big.bin", "second/inner/deep.txt", "second/one.txt", "second/two.txt"}))
        << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("second/inner/deep.txt")), "deep");
    EXPECT_EQ(testfiles::readBytes(local.filePath("first/big.bin")), big);
    EXPECT_TRUE(log.filter("Could not list").isEmpty()) << Log();
}

// A quiet download of a folder stopped inside its first file: the log says the file did not
// complete and that the queue keeps its place; the same folder downloaded again goes on at that
// file from its part (REST), and fetches the rest once.
TEST_F(FtpQueueRunPeerTest, AFolderDownloadStoppedPartWayGoesOnWhereItStopped)
{
    const int slot = Connect(64, 0x100 | 0x200); // sub-folders, quiet
    ASSERT_FALSE(HasFailure());
    const QString root = proftpd.root();
    QDir().mkpath(root + "/box");
    const QByteArray first = Numbered(200 * 1024);
    const QByteArray second = Numbered(50 * 1024) + "second";
    testfiles::writeBytes(root + "/box/a.bin", first);
    testfiles::writeBytes(root + "/box/b.bin", second);
    WatchRuns(slot);
    CFtpQueue& queue = commands->Queue(slot);
    queue.Start(Download({{"/box", true}}, local.path()), nullptr);
    const QString part = CFtpQueue::PartialPath(local.filePath("box/a.bin"));
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(part).size() > 0; }, kPatience)) << Log();
    queue.Stop();
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^Transfer of a.bin not completed: stopped.*keeps its place")).size(), 1)
        << Log();
    ASSERT_TRUE(QFile::exists(queue.QueueFileName())) << Log();

    log.clear();
    queue.Start(Download({{"/box", true}}, local.path()), nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience * 3)) << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(log.filter("Cannot restart").isEmpty()) << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^REST [1-9]")).size(), 1) << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^RETR ")).size(), 2) << Log();
    EXPECT_TRUE(testfiles::readBytes(local.filePath("box/a.bin")) == first) << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("box/b.bin")), second) << Log();
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(queue.QueueFileName())) << Log();
}

// In a run shown in the window, a file that exists is asked about before its RETR: No leaves the
// file as it was and fetches nothing of the new one; Yes replaces it. One question each.
TEST_F(FtpQueueRunPeerTest, TheReplaceQuestionComesBeforeTheTransferStarts)
{
    const int slot = Connect(0, 0);
    ASSERT_FALSE(HasFailure());
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmLocal);
    const QByteArray remote(300 * 1024, 'r');
    testfiles::writeBytes(proftpd.root() + "/report.bin", remote);
    const QString mine = local.filePath("report.bin");
    const QByteArray old = "the user's own report";
    WatchRuns(slot);
    FtpShownRun shown;
    struct Case
    {
        const char* what;
        int answer;
        bool replaced;
    };
    for (const Case& c : {Case{"No", FtpQueueHost::kReplaceNo, false}, Case{"Yes", FtpQueueHost::kReplaceYes, true}}) {
        SCOPED_TRACE(c.what);
        testfiles::writeBytes(mine, old);
        log.clear();
        peerWindows.replaceQuestions.clear();
        peerWindows.replaceAnswers = {c.answer};
        runs = 0;
        commands->Queue(slot).Start(Download({{"/report.bin", false}}, local.path()), &shown);
        ASSERT_TRUE(platform::pumpUntil([&] { return runs > 0; }, kPatience)) << Log();
        platform::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(peerWindows.questionsAsked(), QStringList({mine})) << Log();
        EXPECT_EQ(testfiles::readBytes(mine), c.replaced ? remote : old) << Log();
        EXPECT_EQ(!log.filter(QRegularExpression("^RETR ")).isEmpty(), c.replaced) << Log();
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
        EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"report.bin"}));
    }
}

// A run stopped inside a file that replaces the user's keeps its part; a new download of the same
// file takes that part up, and asks again, once, before its RETR: No keeps the user's file and
// drops the part, Yes goes on from the part (REST) and replaces the file.
TEST_F(FtpQueueRunPeerTest, ANewDownloadOverAStoppedRunsPartAsksTheReplaceQuestionOnce)
{
    const int slot = Connect(64, 0);
    ASSERT_FALSE(HasFailure());
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmLocal);
    QByteArray remote;
    for (int i = 0; remote.size() < 600 * 1024; ++i)
        remote += QByteArray::number(i) + ' ';
    testfiles::writeBytes(proftpd.root() + "/report.bin", remote);
    const QString mine = local.filePath("report.bin");
    const QString part = CFtpQueue::PartialPath(mine);
    const QByteArray old = "the user's own report";
    CFtpQueue& queue = commands->Queue(slot);
    WatchRuns(slot);
    FtpShownRun shown;
    for (const int answer : {int(FtpQueueHost::kReplaceNo), int(FtpQueueHost::kReplaceYes)}) {
        SCOPED_TRACE(answer == FtpQueueHost::kReplaceNo ? "No" : "Yes");
        testfiles::writeBytes(mine, old);
        QFile::remove(part);
        runs = 0;
        peerWindows.replaceQuestions.clear();
        peerWindows.replaceAnswers = {FtpQueueHost::kReplaceYes};
        queue.Start(Download({{"/report.bin", false}}, local.path()), &shown);
        ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(part).size() > 50000; }, kPatience)) << Log();
        queue.Stop();
        ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
        ASSERT_EQ(worst, CFtpQueue::kStopped);
        ASSERT_TRUE(QFile::exists(part));
        EXPECT_EQ(peerWindows.questionsAsked(), QStringList({mine}));

        log.clear();
        peerWindows.replaceQuestions.clear();
        peerWindows.replaceAnswers = {answer};
        queue.Start(Download({{"/report.bin", false}}, local.path()), &shown);
        ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience * 3)) << Log();
        platform::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(peerWindows.questionsAsked(), QStringList({mine})) << Log();
        EXPECT_TRUE(log.filter("Cannot restart").isEmpty()) << Log();
        EXPECT_FALSE(QFile::exists(part)) << Log();
        if (answer == FtpQueueHost::kReplaceNo) {
            EXPECT_EQ(testfiles::readBytes(mine), old);
            EXPECT_TRUE(log.filter(QRegularExpression("^RETR ")).isEmpty()) << Log();
        } else {
            EXPECT_EQ(testfiles::readBytes(mine), remote);
            EXPECT_FALSE(log.filter(QRegularExpression("^REST [1-9]")).isEmpty()) << Log();
        }
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    }
}

// Cancel in the replace question stops the run and keeps its queue file at the record asked
// about: the user's file is untouched, and a restart asks again and goes on from there.
TEST_F(FtpQueueRunPeerTest, CancelInTheReplaceQuestionKeepsTheQueueFileForARestart)
{
    const int slot = Connect(0, 0);
    ASSERT_FALSE(HasFailure());
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmLocal);
    const QByteArray remote(300 * 1024, 'r');
    testfiles::writeBytes(proftpd.root() + "/report.bin", remote);
    const QString mine = local.filePath("report.bin");
    const QByteArray old = "the user's own report";
    testfiles::writeBytes(mine, old);
    CFtpQueue& queue = commands->Queue(slot);
    WatchRuns(slot);
    FtpShownRun shown;
    peerWindows.replaceAnswers = {FtpQueueHost::kReplaceCancel};
    queue.Start(Download({{"/report.bin", false}}, local.path()), &shown);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
    EXPECT_EQ(testfiles::readBytes(mine), old);
    EXPECT_TRUE(log.filter(QRegularExpression("^RETR ")).isEmpty()) << Log();
    EXPECT_TRUE(QFile::exists(queue.QueueFileName())) << Log();

    log.clear();
    peerWindows.replaceQuestions.clear();
    peerWindows.replaceAnswers = {FtpQueueHost::kReplaceYes};
    queue.Start(Download({{"/report.bin", false}}, local.path()), &shown);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience)) << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(peerWindows.questionsAsked(), QStringList({mine})) << Log();
    EXPECT_EQ(testfiles::readBytes(mine), remote) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_FALSE(QFile::exists(queue.QueueFileName())) << Log();
}

// The same for an upload over a file the server has: the restart does not take that file for the
// part of a transfer the run never began, asks again, and Yes replaces it whole.
TEST_F(FtpQueueRunPeerTest, ARestartAfterCancelAsksAgainAndReplacesTheServersFileWhole)
{
    const int slot = Connect(0, 0);
    ASSERT_FALSE(HasFailure());
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmRemote);
    const QString drop = proftpd.root() + "/drop";
    ASSERT_TRUE(QDir().mkpath(drop));
    ASSERT_TRUE(QFile::setPermissions(drop, QFileDevice::Permissions(0x7777)));
    const QByteArray old = "the server's own report";
    testfiles::writeBytes(drop + "/report.bin", old);
    ASSERT_TRUE(QFile::setPermissions(drop + "/report.bin", QFileDevice::Permissions(0x6666)));
    QByteArray mine;
    for (int i = 0; mine.size() < 100 * 1024; ++i)
        mine += QByteArray::number(i) + ' ';
    QTemporaryDir sent;
    testfiles::writeBytes(sent.filePath("report.bin"), mine);
    CFtpDataSource upload;
    ASSERT_TRUE(upload.AddLocalFile(sent.filePath("report.bin"), CFtpDataSource::kDropCopy));
    const FtpTransferRequest request{.list = upload.RenderData(CFtpDataSource::kHdrop),
                                     .format = CFtpDataSource::kHdrop,
                                     .target = "/drop/",
                                     .upload = true};
    CFtpQueue& queue = commands->Queue(slot);
    WatchRuns(slot);
    FtpShownRun shown;
    peerWindows.replaceAnswers = {FtpQueueHost::kReplaceCancel};
    queue.Start(request, &shown);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
    EXPECT_EQ(testfiles::readBytes(drop + "/report.bin"), old);
    EXPECT_TRUE(QFile::exists(queue.QueueFileName())) << Log();

    log.clear();
    peerWindows.replaceQuestions.clear();
    peerWindows.replaceAnswers = {FtpQueueHost::kReplaceYes};
    queue.Start(request, &shown);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience)) << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(peerWindows.questionsAsked().size(), 1) << Log();
    EXPECT_EQ(testfiles::readBytes(drop + "/report.bin"), mine) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
}

// A folder uploaded while a download runs, to a folder the server already has: the run finds the
// folder there when it comes to it and puts the files into it, with no failed MKD; a sub-folder
// the server lacks is made.
TEST_F(FtpQueueRunPeerTest, AFolderUploadedWhileTheRunGoesOnGoesIntoTheFolderTheServerHas)
{
    const int slot = Connect(64, 0x100 | 0x200 | 0x10000 | 0x20000); // sub-folders, quiet, both ways
    ASSERT_FALSE(HasFailure());
    const QString root = proftpd.root();
    QDir().mkpath(root + "/first");
    testfiles::writeBytes(root + "/first/big.bin", QByteArray(400 * 1024, 'b'));
    QDir().mkpath(root + "/up");
    testfiles::writeBytes(root + "/up/old.txt", "old");
    // The server's user writes into the folder it has.
    ASSERT_TRUE(QFile::setPermissions(root + "/up", QFileDevice::Permissions(0x7777)));
    QTemporaryDir sent;
    QDir().mkpath(sent.filePath("up/sub"));
    testfiles::writeBytes(sent.filePath("up/a.txt"), "a");
    testfiles::writeBytes(sent.filePath("up/sub/b.txt"), "b");
    WatchRuns(slot);
    CFtpQueue& queue = commands->Queue(slot);
    queue.Start(Download({{"/first", true}}, local.path()), nullptr);
    const QString part = CFtpQueue::PartialPath(local.filePath("first/big.bin"));
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(part).size() > 0; }, kPatience)) << Log();
    ASSERT_TRUE(queue.IsRunning());
    CFtpDataSource upload;
    ASSERT_TRUE(upload.AddLocalFile(sent.filePath("up"), CFtpDataSource::kDropCopy));
    queue.Start({.list = upload.RenderData(CFtpDataSource::kHdrop),
                 .format = CFtpDataSource::kHdrop,
                 .target = "/",
                 .upload = true},
                nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs > 0; }, kPatience * 3)) << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_EQ(testfiles::readBytes(root + "/up/a.txt"), "a") << Log();
    EXPECT_EQ(testfiles::readBytes(root + "/up/sub/b.txt"), "b") << Log();
    EXPECT_EQ(testfiles::readBytes(root + "/up/old.txt"), "old");
    EXPECT_TRUE(log.filter("Could not create folder").isEmpty()) << Log();
    EXPECT_TRUE(log.filter(QRegularExpression("^MKD /?up$")).isEmpty()) << Log();
}

// An upload cut by the server's end (its session process killed) goes on, after a reconnect,
// from what the server holds: less than the run counted as sent, since what was still on its way
// is lost. A server that allows a restart gets REST and STOR from there; one that refuses a
// restart (REST then STOR, and APPE) gets the file whole. Either way nothing is asked (the part
// is the run's own) and the server's file is the local one, byte for byte.
TEST_F(FtpQueueRunPeerTest, AnUploadCutByTheServersEndGoesOnFromWhatTheServerHas)
{
    for (const bool restarts : {true, false}) {
        SCOPED_TRACE(restarts ? "restarts allowed" : "restarts refused");
        // A server of its own, and a slot of its own.
        proftpd.stop();
        const int slot = Connect({.uploadRate = 4096, .storeRestart = restarts}, 0);
        ASSERT_TRUE(slot >= 0 && doc->Session(slot).IsConnected()) << Log();
        doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmRemote);
        QTemporaryDir sent;
        // More than the connection's buffers hold: the cut comes while the file is being sent.
        const QByteArray mine = Numbered(12 << 20);
        testfiles::writeBytes(sent.filePath("big.bin"), mine);
        const FtpTransferRequest request = UploadToDrop(sent.filePath("big.bin"));
        const QString target = proftpd.root() + "/drop/big.bin";
        QFile::remove(target);
        CFtpQueue& queue = commands->Queue(slot);
        runs = 0;
        WatchRuns(slot);
        FtpShownRun shown;
        log.clear();
        peerWindows.replaceQuestions.clear();
        peerWindows.replaceAnswers.clear();
        queue.Start(request, &shown);
        ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(target).size() >= (1 << 20); }, kPatience * 3))
            << Log();
        ASSERT_GE(proftpd.killSessions(), 1);
        ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
        EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
        ASSERT_TRUE(QFile::exists(queue.QueueFileName())) << Log();
        const qint64 held = QFileInfo(target).size();
        ASSERT_GT(held, 0);
        ASSERT_LT(held, mine.size());

        // File > Reconnect, then the same upload again.
        CFtpPersistentSession& session = doc->Session(slot);
        doc->ReconnectActive();
        ASSERT_TRUE(platform::pumpUntil([&] { return session.IsConnected() && !session.IsBusy(); }, kPatience))
            << Log();
        log.clear();
        queue.Start(request, &shown);
        ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience * 3)) << Log();
        platform::pumpUntil([] { return false; }, 50);
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
        EXPECT_TRUE(testfiles::readBytes(target) == mine) << QFileInfo(target).size() << "\n" << Log();
        EXPECT_TRUE(peerWindows.questionsAsked().isEmpty()) << Log();
        EXPECT_TRUE(log.filter("Cannot restart").isEmpty()) << Log();
        if (restarts) {
            EXPECT_EQ(log.filter(QRegularExpression("^REST ")).join(u'|').toStdString(),
                      QStringLiteral("REST %1").arg(held).toStdString())
                << Log();
        } else {
            // Refused both ways, the file went again from its first byte.
            EXPECT_FALSE(log.filter(QRegularExpression("^APPE ")).isEmpty()) << Log();
            EXPECT_EQ(log.filter(QRegularExpression("^STOR ")).size(), 2) << Log();
        }
        EXPECT_FALSE(QFile::exists(queue.QueueFileName())) << Log();
    }
}

// Cancel in the middle of an upload ends its transfer with the server at once: the same upload
// started right after goes on from the server's part, without waiting for a time-out or a new
// connection, and the server's file comes out whole.
TEST_F(FtpQueueRunPeerTest, AnUploadStartedRightAfterACancelGoesOnAtOnce)
{
    const int slot = Connect({.uploadRate = 4096, .storeRestart = true}, 0);
    ASSERT_FALSE(HasFailure());
    QTemporaryDir sent;
    // More than the connection's buffers hold: the Cancel comes while the file is being sent.
    const QByteArray mine = Numbered(12 << 20);
    testfiles::writeBytes(sent.filePath("big.bin"), mine);
    const FtpTransferRequest request = UploadToDrop(sent.filePath("big.bin"));
    const QString target = proftpd.root() + "/drop/big.bin";
    CFtpQueue& queue = commands->Queue(slot);
    WatchRuns(slot);
    FtpShownRun shown;
    queue.Start(request, &shown);
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(target).size() >= (512 << 10); }, kPatience * 3))
        << Log();
    queue.Stop(); // the Copy Files window's Cancel
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 1; }, kPatience)) << Log();
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();

    log.clear();
    queue.Start(request, &shown);
    // Well within the session's data time-out, which a server left in the transfer would cost.
    ASSERT_TRUE(platform::pumpUntil([&] { return runs == 2; }, kPatience)) << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(testfiles::readBytes(target) == mine) << QFileInfo(target).size() << "\n" << Log();
    EXPECT_TRUE(log.filter("Timeout").isEmpty()) << Log();
    // No new login: the connection the Cancel left went on.
    EXPECT_TRUE(log.filter(QRegularExpression("^USER ")).isEmpty()) << Log();
    EXPECT_FALSE(log.filter(QRegularExpression("^REST [1-9]")).isEmpty()) << Log();
}

} // namespace
