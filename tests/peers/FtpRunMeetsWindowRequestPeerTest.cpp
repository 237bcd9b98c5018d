// A transfer started while the main window's own request holds the session, on a server far away:
// every reply of vsftpd reaches the client 150 ms late through a relay, and the reply to the
// window's request is held until the run has asked the session for its first step. The run
// waits for the window's request and then moves every file whole (a Ctrl+U given while the
// remote list is listed again, or while it changes folder); the window's request ends as it
// would alone (the changed folder is listed). The run's stop ends that wait, and the session
// goes on.

#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpSlowReplyRelay.h"
#include "tests/peers/VsftpdServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class FtpRunMeetsWindowRequestPeerTest : public ::testing::Test, protected FtpQueueDocRig
{
protected:
    void SetUp() override
    {
        SetUpDocument();
        ASSERT_EQ(VsftpdServer::missing(), QString());
        QString error;
        ASSERT_TRUE(vsftpd.start({.localUser = true}, error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(vsftpd.localRoot() + "/inner"));
        testfiles::writeBytes(vsftpd.localRoot() + "/inner/marker.txt", "inside");
        relay = std::make_unique<FtpSlowReplyRelay>(vsftpd.port());
        ASSERT_NE(relay->port(), 0u);
        slot = ConnectPeerSlot(*doc, relay->port(), vsftpd.userName(), vsftpd.password(),
                               CFtpPersistentSession::kOptionPassive | 0x10000 | 0x20000, // upload sub-folders, quiet
                               [this] { return Log(); });
        ASSERT_FALSE(HasFailure()) << Log();
        WatchRuns(slot);
        ASSERT_NO_FATAL_FAILURE(WriteNamedFiles(sent.filePath("box"), names));
        request = Upload({sent.filePath("box")}, "/");
    }

    // The window's request started with the reply to `held` kept back, then the run: back once
    // the run has asked the session for its first step (its requests reset the completion event,
    // which the window's own never touch) while the window's request still holds the session.
    void StartRunDuring(const QByteArray& held, const std::function<void()>& windowRequest)
    {
        CFtpPersistentSession& session = doc->Session(slot);
        relay->HoldReplyTo(held);
        windowRequest();
        ASSERT_TRUE(session.IsBusy()) << Log();
        runsBefore = runs;
        session.CompletionEvent().Set();
        commands->Queue(slot).Start(request, nullptr);
        ASSERT_TRUE(platform::pumpUntil([&] { return !session.CompletionEvent().IsSet(); }, kPatience))
            << "the run asked nothing of the session\n" << Log();
        ASSERT_TRUE(session.IsBusy()) << "the window's request ended first\n" << Log();
    }

    bool RunEnds() { return platform::pumpUntil([&] { return runs > runsBefore; }, kPatience * 3); }

    bool SessionFree()
    {
        CFtpPersistentSession& session = doc->Session(slot);
        return platform::pumpUntil(
            [&] { return session.IsConnected() && !session.IsBusy() && !commands->Queue(slot).IsRunning(); },
            kPatience);
    }

    void ExpectEveryFileWhole()
    {
        for (const QString& name : names)
            EXPECT_TRUE(testfiles::readBytes(vsftpd.localRoot() + "/box/" + name) == NamedBytes(name))
                << name.toStdString() << " is not whole\n" << Log();
    }

    // Whether the slot's remote list holds the name.
    bool Listed(const QString& name)
    {
        CSortedFileList* listing = doc->GetSessionListing(slot);
        if (listing == nullptr)
            return false;
        QString found = name;
        const bool there = listing->Find(found, nullptr) >= 0;
        listing->Release();
        return there;
    }

    const QStringList names = {"one.bin", "three.bin", "two.bin"};
    QTemporaryDir sent;
    VsftpdServer vsftpd;
    std::unique_ptr<FtpSlowReplyRelay> relay;
    FtpTransferRequest request;
    int slot = -1;
    int runsBefore = 0;
};

// What holds the session as the run starts: the remote list listed again (F5, or the refresh
// after a run), or a change of folder, whose listing the window starts as the change ends.
struct WindowRequest
{
    const char* name;
    QByteArray held;
    std::function<void(CFtpDoc&)> start;
    // A name the remote list holds once the window's request ended.
    QString listed;
};

const WindowRequest kWindowRequests[] = {
    {"Listing", "PASV", [](CFtpDoc& doc) { doc.RefreshRemoteList(); }, "inner"},
    {"FolderChange", "CWD ", [](CFtpDoc& doc) { doc.ChangeRemoteFolder("/inner/", nullptr, nullptr); }, "marker.txt"},
};

TEST_F(FtpRunMeetsWindowRequestPeerTest, AnUploadStartedMeanwhileWaitsAndMovesEveryFileWhole)
{
    for (const WindowRequest& window : kWindowRequests) {
        SCOPED_TRACE(window.name);
        QDir(vsftpd.localRoot() + "/box").removeRecursively();
        ASSERT_NO_FATAL_FAILURE(StartRunDuring(window.held, [&] { window.start(*doc); }));
        relay->ReleaseHeld();
        ASSERT_TRUE(RunEnds()) << Log();
        ASSERT_TRUE(SessionFree()) << Log();
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
        ExpectEveryFileWhole();
        EXPECT_TRUE(Listed(window.listed)) << Log();
    }
    EXPECT_EQ(doc->Session(slot).m_currentFolder, "/inner/");
    EXPECT_EQ(LogCount("Could not|Session Terminated|Timeout"), 0) << Log();
    EXPECT_EQ(relay->connections(), 1) << Log();
}

// The run's stop (the Copy Files window's Cancel) ends its wait at once, while the window's
// listing still waits for its reply: nothing of the run reached the server. The listing then
// ends, the session goes on, and the upload again moves every file whole.
TEST_F(FtpRunMeetsWindowRequestPeerTest, TheRunsStopEndsItsWait)
{
    ASSERT_NO_FATAL_FAILURE(StartRunDuring("PASV", [&] { doc->RefreshRemoteList(); }));
    commands->Queue(slot).Stop();
    const bool ended = RunEnds();
    EXPECT_TRUE(doc->Session(slot).IsBusy()) << "the listing no longer waits\n" << Log();
    relay->ReleaseHeld();
    ASSERT_TRUE(ended) << "the stop did not end the run\n" << Log();
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
    EXPECT_TRUE(relay->commands().filter(QRegularExpression("^(MKD|STOR) ")).isEmpty()) << Log();
    ASSERT_TRUE(SessionFree()) << Log();
    EXPECT_TRUE(Listed("inner")) << Log();

    runsBefore = runs;
    commands->Queue(slot).Start(request, nullptr);
    ASSERT_TRUE(RunEnds()) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    ExpectEveryFileWhole();
    EXPECT_EQ(relay->connections(), 1) << Log();
}

} // namespace
