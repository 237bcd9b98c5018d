// A foreground transfer under the real "Copy Files" dialog, offscreen, against a scripted server
// on 127.0.0.1: the command side starts the run before it shows the dialog modally, and the
// dialog's wait ends with the run, however the run ends: at once, failed, or cancelled by the
// user. A wait that outlasts the deadline closes the dialog and fails the row instead of hanging.

#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/tests/FtpScriptedServer.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/ui/CCopyFilesDialog.h"
#include "orvaneftp/ui/tests/FtpFrameBed.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "platform/MessagePump.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/Patience.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using Step = FtpScriptedServer::Step;

constexpr uint32_t kQuietDownload = CFtpQueue::kOptionQuiet;
constexpr uint32_t kQuietUpload = 0x20000;

CCopyFilesDialog* OpenCopyFilesDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = dynamic_cast<CCopyFilesDialog*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

bool AnyCopyFilesDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<CCopyFilesDialog*>(widget) != nullptr)
            return true;
    }
    return false;
}

struct Row
{
    const char* what;
    std::vector<Step> script; // none: the session's port refuses connections
    bool withFile;       // a file to upload; else the list is empty
    bool cancelOnceHeld; // the user presses Cancel once the server holds the logged-in run
    int32_t worst;       // the run's result
};

// The login of the session the rows set up: user "bob", password "s3cret".
std::vector<Step> Login()
{
    return {FtpScriptedServer::Greeting("220 ready"), FtpScriptedServer::Answer("USER bob", "331 password please"),
            FtpScriptedServer::Answer("PASS s3cret", "230 logged in")};
}

std::vector<Step> Then(std::vector<Step> script, std::initializer_list<Step> more)
{
    script.insert(script.end(), more);
    return script;
}

class FtpCopyFilesRunTest : public ::testing::Test, protected FtpUiSandbox, protected FtpFrameBed
{
protected:
    void SetUp() override
    {
        makeFrame(app);
        commands = std::make_unique<CFtpCommandRunner>(*doc);
    }
    void TearDown() override
    {
        commands.reset();
        drop();
    }

    std::unique_ptr<CFtpCommandRunner> commands;
};

TEST_F(FtpCopyFilesRunTest, TheModalWaitEndsWithTheRunHoweverItEnds)
{
    const Row rows[] = {
        {"an empty list: the run has nothing to do and ends at once",
         Login(), false, false, FtpResultCode::kSuccess},
        {"the server is gone (its port refuses every connection): the run fails",
         {}, true, false, FtpResultCode::kConnectionClosed},
        {"Cancel pressed while the server holds the run",
         Then(Login(), {FtpScriptedServer::Hold()}), true, true, CFtpQueue::kStopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FtpScriptedServer server(row.script);
        ASSERT_NE(server.port(), 0u);
        const ClosedPort gone;
        const int slot = doc->AllocateSessionSlot();
        ASSERT_GE(slot, 0);
        CFtpPersistentSession& session = doc->Session(slot);
        session.ResetToDefaults();
        session.Profile().name = "scripted";
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(row.script.empty() ? gone.port() : server.port());
        session.Profile().user = "bob";
        session.SetPassword("s3cret");
        session.SetOptionFlags(kQuietDownload | kQuietUpload, 0);
        // A target that cannot be listed would be taken for one that exists, and asked about.
        session.SetOptionWord(CFtpQueue::kConfirmRemote | CFtpQueue::kNeverRemote, 0);

        QTemporaryDir local;
        CFtpDataSource list;
        if (row.withFile) {
            const QString file = local.filePath("up.bin");
            ASSERT_TRUE(testfiles::writeBytes(file, QByteArray(64 * 1024, 'u')));
            ASSERT_TRUE(list.AddLocalFile(file, CFtpDataSource::kDropCopy));
        }

        // What the user and the deadline do while the dialog waits.
        QPointer<CCopyFilesDialog> seen;
        bool cancelled = false;
        bool deadlinePassed = false;
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            CCopyFilesDialog* dialog = OpenCopyFilesDialog();
            if (dialog == nullptr)
                return;
            seen = dialog;
            if (clock.elapsed() > kPatience) {
                deadlinePassed = true;
                dialog->done(QDialog::Rejected);
                return;
            }
            if (row.cancelOnceHeld && !cancelled && server.receivedAny("PASS")) {
                cancelled = true;
                QPushButton* cancel = nullptr;
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == "Cancel")
                        cancel = button;
                ASSERT_NE(cancel, nullptr);
                cancel->click();
            }
        });
        watch.start(10);
        // A question of the run (refused here) would hold the dialog behind it: none is expected.
        const testsupport::ScriptedDialogs questions;

        EXPECT_TRUE(doc->TransferFiles({.slot = slot,
                                        .list = list.RenderData(CFtpDataSource::kHdrop),
                                        .format = CFtpDataSource::kHdrop,
                                        .target = "/",
                                        .upload = true}));
        watch.stop();
        EXPECT_TRUE(questions.shown().empty()) << questions.shown().front().caption.toStdString();
        EXPECT_FALSE(deadlinePassed) << "the dialog still waited after " << kPatience << " ms";
        EXPECT_EQ(cancelled, row.cancelOnceHeld);
        EXPECT_TRUE(seen.isNull());
        EXPECT_FALSE(AnyCopyFilesDialog());
        CFtpQueue& queue = commands->Queue(slot);
        ASSERT_TRUE(platform::pumpUntil([&] { return !queue.IsRunning(); }, kPatience));
        EXPECT_EQ(queue.WorstResult(), row.worst)
            << "the server got " << server.received().join('|').toStdString() << " "
            << server.failure().toStdString();
        server.release();
        doc->FreeSessionSlot(slot);
    }
}

// The windows make the transfer window on the GUI thread alone: asked from another thread, they
// stop the program with a message that says so.
TEST_F(FtpCopyFilesRunTest, TheTransferWindowMadeOffTheGuiThreadIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FtpUserInterface* windows = app.UserInterface();
    ASSERT_NE(windows, nullptr);
    EXPECT_DEATH(std::thread([&] { windows->TransferWindow(commands->Queue(0), {}); }).join(),
                 "The transfer window made off the GUI thread");
}

} // namespace
