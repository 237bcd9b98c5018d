// A transfer in the foreground: the command side starts the slot's queue itself, with the
// windows' progress window as the run's progress, and only then shows the window, which learns
// the run's end. The window never starts anything.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/commands/FtpTransferWindow.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr uint32_t kQuietUpload = 0x20000;

// A progress window that records what it is told; shown, it waits for the run's end.
class RecordingTransferWindow : public FtpTransferWindow
{
public:
    explicit RecordingTransferWindow(QStringList& record) : m_record(record) {}
    ~RecordingTransferWindow() override { m_record << "gone"; }

    void ShowCurrentFile(const QString&, const QString&, const QString&) override {}
    void RunEnded() override { m_ended = true; }
    void ShowUntilEnded() override
    {
        m_record << "shown";
        platform::pumpUntil([this] { return m_ended.load(); }, kPatience);
        m_record << (m_ended ? "run ended" : "run still going");
    }

private:
    QStringList& m_record;
    std::atomic<bool> m_ended{false};
};

class TransferWindows : public FtpScriptedWindows
{
public:
    std::unique_ptr<FtpTransferWindow> TransferWindow(CFtpQueue&, const FtpTransferRequest& request) override
    {
        record << "made for " + request.target;
        return std::make_unique<RecordingTransferWindow>(record);
    }

    QStringList record;
};

class FtpForegroundTransferTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.InitInstance({}, 0));
        app.SetUserInterface(&transferWindows);
        doc = std::make_unique<CFtpDoc>(app);
        commands = std::make_unique<CFtpCommandRunner>(*doc);
    }

    TransferWindows transferWindows;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpCommandRunner> commands;
};

// A download from a host that refuses the connection: the run ends at once as failed, in the
// window the command side made and showed.
TEST_F(FtpForegroundTransferTest, TheCommandSideStartsTheRunAndTheWindowIsOnlyShown)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const uint16_t port = closed.serverPort();
    closed.close();
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "gone";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = port;
    session.SetOptionFlags(CFtpQueue::kOptionQuiet, 0);
    int32_t worst = 0;
    commands->Queue(slot).onRunEnded = [&worst](int32_t result) { worst = result; };

    QTemporaryDir target;
    CFtpDataSource list;
    ASSERT_TRUE(list.AddRemoteFile("gone", "127.0.0.1", "/pub/a.txt", 5, 0, 0, 0, false, CFtpDataSource::kDropCopy));
    EXPECT_TRUE(doc->TransferFiles({.slot = slot,
                                    .list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                                    .format = CFtpDataSource::kFtpDropFiles,
                                    .target = target.path()}));
    EXPECT_EQ(transferWindows.record,
              QStringList({"made for " + target.path(), "shown", "run ended", "gone"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return worst != 0; }, kPatience));
    EXPECT_FALSE(worst >= 200 && worst <= 299) << worst;
}

// The window of a foreground run is made and shown on the GUI thread alone: a start from another
// thread stops the program with a message that says so, before any window is made.
TEST_F(FtpForegroundTransferTest, AForegroundStartOffTheGuiThreadIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int slot = doc->AllocateSessionSlot();
    doc->Session(slot).ResetToDefaults();
    doc->Session(slot).SetOptionFlags(CFtpQueue::kOptionQuiet | kQuietUpload, 0);
    const FtpTransferRequest request{.slot = slot, .format = CFtpDataSource::kHdrop, .target = "/", .upload = true};
    EXPECT_DEATH(std::thread([&] { commands->TransferFiles(request); }).join(),
                 "A foreground transfer started off the GUI thread");
    EXPECT_TRUE(transferWindows.record.isEmpty());
}

} // namespace
