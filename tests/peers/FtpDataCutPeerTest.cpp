// A session's transfer queue when only the data connection of an upload is cut (a firewall or a
// NAT dropping the data flow; the server answers 426 or 451 and the control connection lives
// on), against vsftpd and proftpd through a relay that cuts the data connection alone: the
// session stays usable, the cut file keeps its place in the queue file and is logged as not
// complete, and the next upload of it goes on from what the server holds (REST and STOR, else
// APPE, else from the first byte), without a question; a text upload goes again from its first
// byte. And a quiet run stopped with Commands > Stop just as a file's data ended ends, says so
// and keeps its place, and a new upload of the same folder goes on from there.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpDataCutRelay.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpShownRun.h"
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

enum class Peer { Vsftpd, Proftpd, ProftpdWithoutRestart };

std::string PeerName(Peer peer)
{
    switch (peer) {
    case Peer::Vsftpd:
        return "vsftpd";
    case Peer::Proftpd:
        return "proftpd";
    case Peer::ProftpdWithoutRestart:
        return "proftpdWithoutRestart";
    }
    return "?";
}

class FtpDataCutPeerTest : public ::testing::TestWithParam<Peer>, protected FtpQueueDocRig
{
protected:
    void SetUp() override { SetUpDocument(); }

    // The server of the test started, and a slot logged in to it through the relay. Uploads go
    // to `remoteFolder`, which is `serverFolder` on this side.
    int Connect(Peer peer, uint32_t options = 0)
    {
        QString error;
        QString user, password;
        unsigned port = 0;
        if (peer == Peer::Vsftpd) {
            EXPECT_EQ(VsftpdServer::missing(), QString());
            EXPECT_TRUE(vsftpd.start({.localUser = true}, error)) << error.toStdString();
            port = vsftpd.port();
            user = vsftpd.userName();
            password = vsftpd.password();
            serverFolder = vsftpd.localRoot();
            remoteFolder = "/";
        } else {
            EXPECT_EQ(ProftpdServer::missing(), QString());
            EXPECT_TRUE(proftpd.start({.storeRestart = peer == Peer::Proftpd}, error)) << error.toStdString();
            port = proftpd.port();
            user = ProftpdServer::userName();
            password = ProftpdServer::password();
            serverFolder = proftpd.root() + "/drop";
            remoteFolder = "/drop/";
            EXPECT_TRUE(QDir().mkpath(serverFolder));
            EXPECT_TRUE(QFile::setPermissions(serverFolder, QFileDevice::Permissions(0x7777)));
        }
        relay = std::make_unique<FtpDataCutRelay>(port);
        EXPECT_NE(relay->port(), 0u);
        return ConnectPeerSlot(*doc, relay->port(), user, password, CFtpPersistentSession::kOptionPassive | options,
                               [this] { return Log(); });
    }

    FtpTransferRequest Upload(const QString& localPath) const
    {
        CFtpDataSource upload;
        upload.AddLocalFile(localPath, CFtpDataSource::kDropCopy);
        return {.list = upload.RenderData(CFtpDataSource::kHdrop),
                .format = CFtpDataSource::kHdrop,
                .target = remoteFolder,
                .upload = true};
    }

    QTemporaryDir sent;
    VsftpdServer vsftpd;
    ProftpdServer proftpd;
    std::unique_ptr<FtpDataCutRelay> relay;
    QString serverFolder;
    QString remoteFolder;
};

// A quiet upload whose data connection is cut: the run ends failed, the session goes on (no
// new login, no time-out), the file is logged as not complete and keeps its record; the same
// upload again goes on from the server's part, by the way the server allows.
TEST_P(FtpDataCutPeerTest, AnUploadCutInItsDataConnectionGoesOnFromWhatTheServerHas)
{
    const int slot = Connect(GetParam());
    ASSERT_FALSE(HasFailure()) << Log();
    WatchRuns(slot);
    const QByteArray mine = Numbered(3 << 20);
    testfiles::writeBytes(sent.filePath("big.bin"), mine);
    const FtpTransferRequest request = Upload(sent.filePath("big.bin"));
    const QString target = serverFolder + "/big.bin";
    CFtpQueue& queue = commands->Queue(slot);

    relay->CutNextDataAfter(1 << 20);
    log.clear();
    ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
    ASSERT_EQ(relay->cuts(), 1) << Log();
    EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
    EXPECT_EQ(LogCount("^Transfer of big.bin not completed"), 1) << Log();
    EXPECT_TRUE(QFile::exists(queue.QueueFileName())) << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();
    const qint64 held = QFileInfo(target).size();
    ASSERT_LT(held, mine.size());

    log.clear();
    ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(testfiles::readBytes(target) == mine) << QFileInfo(target).size() << "\n" << Log();
    // The same connection went on: no new login, no time-out, no failed write.
    EXPECT_EQ(LogCount("^USER "), 0) << Log();
    EXPECT_EQ(LogCount("Timeout|Could not write|Session Terminated"), 0) << Log();
    EXPECT_EQ(LogCount("Cannot restart"), 0) << Log();
    if (GetParam() == Peer::ProftpdWithoutRestart) {
        // Refused both ways, the file went again from its first byte.
        EXPECT_EQ(LogCount("^APPE "), 1) << Log();
        EXPECT_EQ(LogCount("^STOR "), 2) << Log();
    } else if (held > 0) {
        EXPECT_EQ(log.filter(QRegularExpression("^REST ")).join(u'|').toStdString(),
                  QStringLiteral("REST %1").arg(held).toStdString())
            << Log();
    }
    EXPECT_FALSE(QFile::exists(queue.QueueFileName())) << Log();
}

// The same in the window, over a file the server had, which the user agreed to replace: the
// part the cut left is the run's own, so the run goes on without a question; and no question
// ever gives the server's file another size than the one it has.
TEST_P(FtpDataCutPeerTest, AnUploadCutInTheWindowGoesOnWithoutAskingAgain)
{
    const int slot = Connect(GetParam());
    ASSERT_FALSE(HasFailure()) << Log();
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmRemote);
    WatchRuns(slot);
    const QString target = serverFolder + "/report.bin";
    const QByteArray theirs = Numbered(100 << 10);
    testfiles::writeBytes(target, theirs);
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::Permissions(0x6666)));
    const QByteArray mine = Numbered(3 << 20);
    testfiles::writeBytes(sent.filePath("report.bin"), mine);
    const FtpTransferRequest request = Upload(sent.filePath("report.bin"));
    FtpShownRun shown;

    relay->CutNextDataAfter(1 << 20);
    peerWindows.replaceAnswers = {FtpQueueHost::kReplaceYes};
    ASSERT_TRUE(RunQueue(slot, request, &shown)) << Log();
    ASSERT_EQ(relay->cuts(), 1) << Log();
    EXPECT_EQ(peerWindows.existingSizes, QList<uint64_t>({uint64_t(theirs.size())})) << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();
    const uint64_t held = uint64_t(QFileInfo(target).size());

    log.clear();
    peerWindows.replaceQuestions.clear();
    peerWindows.existingSizes.clear();
    peerWindows.replaceAnswers.clear(); // a question now would be answered Cancel
    ASSERT_TRUE(RunQueue(slot, request, &shown)) << Log();
    EXPECT_TRUE(peerWindows.questionsAsked().isEmpty()) << Log();
    for (const uint64_t size : peerWindows.existingSizes)
        EXPECT_EQ(size, held) << "a question gave the server's part another size\n" << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(testfiles::readBytes(target) == mine) << QFileInfo(target).size() << "\n" << Log();
}

// A text upload cut in its data connection goes again from its first byte: the size the server
// lists is counted with its own line ends, no place in the local file.
TEST_P(FtpDataCutPeerTest, ATextUploadCutInItsDataConnectionGoesAgainFromTheFirstByte)
{
    const int slot = Connect(GetParam());
    ASSERT_FALSE(HasFailure()) << Log();
    doc->Session(slot).SetOptionFlags(CFtpPersistentSession::kOptionTransferAuto | CFtpPersistentSession::kOptionTransferBinary,
                                      CFtpPersistentSession::kOptionTransferAscii);
    WatchRuns(slot);
    QByteArray mine;
    for (int i = 0; mine.size() < (3 << 20); ++i)
        mine += "line " + QByteArray::number(i) + " of the notes\n";
    testfiles::writeBytes(sent.filePath("notes.txt"), mine);
    const FtpTransferRequest request = Upload(sent.filePath("notes.txt"));
    const QString target = serverFolder + "/notes.txt";

    relay->CutNextDataAfter(1 << 20);
    ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
    ASSERT_EQ(relay->cuts(), 1) << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();
    ASSERT_GT(QFileInfo(target).size(), 0) << Log();

    log.clear();
    ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_EQ(LogCount("^REST [1-9]|^APPE "), 0) << Log();
    EXPECT_EQ(LogCount("^STOR "), 1) << Log();
    EXPECT_TRUE(testfiles::readBytes(target).replace("\r\n", "\n") == mine) << QFileInfo(target).size() << "\n"
                                                                              << Log();
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpDataCutPeerTest,
                         ::testing::Values(Peer::Vsftpd, Peer::Proftpd, Peer::ProftpdWithoutRestart),
                         [](const auto& info) { return PeerName(info.param); });

// A script's put, whose files nobody is asked about (one that fails is skipped, and the rest goes
// on): a cut ends its run all the same, keeping the file's place, and the same put again goes on
// from the server's part.
TEST_F(FtpDataCutPeerTest, APutRunAgainAfterACutGoesOnFromWhatTheServerHas)
{
    const int slot = Connect(Peer::Vsftpd);
    ASSERT_FALSE(HasFailure()) << Log();
    WatchRuns(slot);
    const QByteArray mine = Numbered(3 << 20);
    testfiles::writeBytes(sent.filePath("big.bin"), mine);
    FtpTransferRequest put = Upload(sent.filePath("big.bin"));
    put.byCommand = true;
    const QString target = serverFolder + "/big.bin";

    relay->CutNextDataAfter(1 << 20);
    ASSERT_TRUE(RunQueue(slot, put, nullptr)) << Log();
    ASSERT_EQ(relay->cuts(), 1) << Log();
    EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
    EXPECT_EQ(LogCount("^Transfer of big.bin not completed"), 1) << Log();
    EXPECT_TRUE(QFile::exists(commands->Queue(slot).QueueFileName())) << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();
    const qint64 held = QFileInfo(target).size();

    log.clear();
    ASSERT_TRUE(RunQueue(slot, put, nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(testfiles::readBytes(target) == mine) << QFileInfo(target).size() << "\n" << Log();
    EXPECT_EQ(log.filter(QRegularExpression("^REST ")).join(u'|').toStdString(),
              QStringLiteral("REST %1").arg(held).toStdString())
        << Log();
}

// A quiet upload of a folder, Commands > Stop just as a file's data ended (the server's word on
// the file held back): the run ends stopped, says that the file did not complete and that the
// queue keeps its place; the same folder uploaded again goes on from there, and every file
// arrives whole.
TEST_F(FtpDataCutPeerTest, StopJustAsAFilesDataEndedEndsTheQuietRunAndKeepsItsPlace)
{
    const int slot = Connect(Peer::Vsftpd, 0x10000 | 0x20000); // upload sub-folders, quiet
    ASSERT_FALSE(HasFailure()) << Log();
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kConfirmRemote);
    WatchRuns(slot);
    QDir().mkpath(sent.filePath("box"));
    const QStringList names = {"one.bin", "three.bin", "two.bin"};
    for (const QString& name : names)
        testfiles::writeBytes(sent.filePath("box/" + name), Numbered(300 << 10) + name.toLatin1());
    const FtpTransferRequest request = Upload(sent.filePath("box"));
    CFtpQueue& queue = commands->Queue(slot);

    relay->HoldNextUploadEnd();
    commands->Queue(slot).Start(request, nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return relay->Holding(); }, kPatience)) << Log();
    doc->Stop(); // Commands > Stop
    const bool ended = platform::pumpUntil([&] { return runs == 1; }, kPatience);
    relay->ReleaseHeld();
    ASSERT_TRUE(ended) << "the run still waits after the stop\n" << Log();
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
    EXPECT_EQ(LogCount("^Transfer of .* not completed: stopped.*keeps its place"), 1) << Log();
    EXPECT_EQ(LogCount("^STOR "), 1) << Log();
    EXPECT_TRUE(QFile::exists(queue.QueueFileName())) << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();

    log.clear();
    ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    for (const QString& name : names)
        EXPECT_EQ(testfiles::readBytes(serverFolder + "/box/" + name), Numbered(300 << 10) + name.toLatin1())
            << name.toStdString() << "\n" << Log();
    EXPECT_EQ(LogCount("not overwriting|Cannot restart"), 0) << Log();
    // The first file is not sent again, the others once each.
    EXPECT_EQ(LogCount("^STOR "), 3) << Log();
    EXPECT_FALSE(QFile::exists(queue.QueueFileName())) << Log();
}

} // namespace
