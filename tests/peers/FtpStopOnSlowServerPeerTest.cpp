// Commands > Stop on a server far away: every reply of vsftpd and pyftpdlib reaches the client
// 150 ms late through a relay, and the reply to the command the stop meets is held back until a
// command sent after the stop (here the next run's first) has gone out, so that the late reply
// comes behind it. A quiet
// folder upload stopped at each step of a file's set-up (its PASV, its TYPE, its REST, its STOR
// before the server's 150, and after its data while the server's word on it is awaited; with
// active data connections at its STOR before the 150; and by the run's own Cancel at its STOR
// before the 150) ends;
// the session lives on without a new login, and the same upload again brings every file whole.
// And a restart point that a stopped REST left on the server does not shift the next upload.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpSessionDriver.h"
#include "tests/peers/FtpSlowReplyRelay.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>

namespace {

enum class SlowPeer { Vsftpd, Pyftpdlib };

// Where the stop meets the upload: the command whose reply is held (the first reply, or the
// final one), the state the session is in when it goes out, the state it waits in when the stop
// comes, and whether the data connections are active (PORT) rather than passive.
struct StopPoint
{
    const char* name;
    QByteArray command;
    bool finalReply;
    FtpSessionState sentIn;
    FtpSessionState stoppedIn;
    bool active = false;
    // Stopped by the Copy Files window's Cancel (the run's own stop) rather than Commands > Stop.
    bool byCancel = false;
};

const StopPoint kStopPoints[] = {
    {"Pasv", "PASV", false, FtpSessionState::kTransferPasv, FtpSessionState::kTransferPasv},
    {"Type", "TYPE I", false, FtpSessionState::kTransferType, FtpSessionState::kTransferType},
    {"Rest", "REST ", false, FtpSessionState::kRest, FtpSessionState::kRest},
    {"StorBeforeIts150", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor},
    {"AfterTheData", "STOR ", true, FtpSessionState::kRetrStor, FtpSessionState::kCloseTransfer},
    {"StorBeforeIts150Active", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor, true},
    {"StorBeforeIts150Cancelled", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor, false, true},
};
// The point that leaves a restart point for the next run.
constexpr int kAfterTheData = 4;

class FtpStopOnSlowServerPeerTest : public ::testing::TestWithParam<std::tuple<SlowPeer, int>>,
                                    protected FtpQueueDocRig
{
protected:
    void SetUp() override
    {
        SetUpDocument();
        // The command the stop is to meet is seen as it goes out, and its reply held from then.
        peerWindows.traced = [this](char direction, const QByteArray& data) {
            if (direction != '>' || armed == nullptr || slot < 0 || !data.startsWith(armed->command)
                || doc->Session(slot).State() != armed->sentIn)
                return;
            relay->HoldReplyTo(armed->command, armed->finalReply);
            armed = nullptr;
        };
        QString error;
        QString user, password;
        unsigned port = 0;
        if (std::get<0>(GetParam()) == SlowPeer::Vsftpd) {
            ASSERT_EQ(VsftpdServer::missing(), QString());
            ASSERT_TRUE(vsftpd.start({.localUser = true}, error)) << error.toStdString();
            port = vsftpd.port();
            user = vsftpd.userName();
            password = vsftpd.password();
            serverFolder = vsftpd.localRoot();
        } else {
            ASSERT_EQ(PyftpdlibServer::missing(), QString());
            ASSERT_TRUE(pyftpdlib.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
            port = pyftpdlib.port();
            user = pyftpdlib.userName();
            password = pyftpdlib.password();
            serverFolder = pyftpdlib.root();
        }
        relay = std::make_unique<FtpSlowReplyRelay>(port);
        ASSERT_NE(relay->port(), 0u);
        slot = ConnectPeerSlot(*doc, relay->port(), user, password,
                               CFtpPersistentSession::kOptionPassive | 0x10000 | 0x20000, // upload sub-folders, quiet
                               [this] { return Log(); });
        ASSERT_FALSE(HasFailure()) << Log();
        // Files on the server are replaced without a question. (A file whose STOR was stopped
        // before its 150 may stay on the server empty, and a run that asks would ask about it.)
        doc->Session(slot).SetOptionWord(CFtpQueue::kConfirmRemote | CFtpQueue::kNeverRemote, 0);
        WatchRuns(slot);
        ASSERT_NO_FATAL_FAILURE(WriteNamedFiles(sent.filePath("box"), names));
        request = Upload({sent.filePath("box")}, "/");
    }

    // The upload started again; the reply that the last stop left held reaches the client only
    // once this run's first command is on its way (sent, or waiting in the session for that
    // reply), so that it comes behind it. With a point, the run is stopped there.
    void StartRun(const StopPoint* point)
    {
        CFtpPersistentSession& session = doc->Session(slot);
        runsBefore = runs;
        armed = point;
        const qsizetype sentBefore = relay->commands().size();
        commands->Queue(slot).Start(request, nullptr);
        if (!held)
            return;
        const bool next = platform::pumpUntil(
            [&] {
                return relay->commands().size() > sentBefore
                       || (session.IsBusy() && (session.RuntimeFlags() & CFtpPersistentSession::kRuntimeInFlight));
            },
            kPatience);
        relay->ReleaseHeld();
        held = false;
        ASSERT_TRUE(next) << "the run asked nothing of the session\n" << Log();
    }

    // The run, started with the point, stopped where the point says while the reply it waits
    // for is held: it ends at once, without the server's word.
    void StopAt(const StopPoint& point)
    {
        CFtpPersistentSession& session = doc->Session(slot);
        ASSERT_NO_FATAL_FAILURE(StartRun(&point));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return relay->Holding() && session.State() == point.stoppedIn; }, kPatience))
            << "the upload never waited in " << FtpSessionStateName(point.stoppedIn) << "\n" << Log();
        held = true;
        if (point.byCancel)
            commands->Queue(slot).Stop(); // the Copy Files window's Cancel
        else
            doc->Stop(); // Commands > Stop
        ASSERT_TRUE(platform::pumpUntil([&] { return runs > runsBefore; }, kPatience))
            << "the run still waits after the stop\n" << Log();
        EXPECT_NE(worst, FtpResultCode::kConnectionClosed) << Log();
        ASSERT_TRUE(SessionFree()) << Log();
    }

    // Whether the session is free for the next run: connected, no request running.
    bool SessionFree()
    {
        CFtpPersistentSession& session = doc->Session(slot);
        return platform::pumpUntil(
            [&] { return session.IsConnected() && !session.IsBusy() && !commands->Queue(slot).IsRunning(); },
            kPatience);
    }

    const QStringList names = {"one.bin", "three.bin", "two.bin"};
    QTemporaryDir sent;
    VsftpdServer vsftpd;
    PyftpdlibServer pyftpdlib;
    std::unique_ptr<FtpSlowReplyRelay> relay;
    QString serverFolder;
    FtpTransferRequest request;
    int slot = -1;
    const StopPoint* armed = nullptr;
    // A reply is held since the last stop; the runs counted before the last start.
    bool held = false;
    int runsBefore = 0;
};

TEST_P(FtpStopOnSlowServerPeerTest, TheSessionLivesOnAndTheUploadAgainBringsEveryFileWhole)
{
    const StopPoint& point = kStopPoints[std::get<1>(GetParam())];
    if (point.active)
        doc->Session(slot).SetOptionWord(CFtpPersistentSession::kOptionPassive, 0);
    if (point.command == "REST ") {
        // A restart point first: the upload stopped after a file's data, so that the next one
        // takes that file up where the server's part ends.
        ASSERT_NO_FATAL_FAILURE(StopAt(kStopPoints[kAfterTheData]));
    }
    ASSERT_NO_FATAL_FAILURE(StopAt(point));

    ASSERT_NO_FATAL_FAILURE(StartRun(nullptr));
    ASSERT_TRUE(platform::pumpUntil([&] { return runs > runsBefore; }, kPatience * 3)) << Log();
    ASSERT_TRUE(SessionFree()) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    for (const QString& name : names)
        EXPECT_EQ(testfiles::readBytes(serverFolder + "/box/" + name), NamedBytes(name)) << name.toStdString() << "\n"
                                                                                   << Log();
    // One login carried it all.
    EXPECT_EQ(relay->connections(), 1) << Log();
    EXPECT_EQ(relay->commands().filter(QRegularExpression("^USER ")).size(), 1) << Log();
    EXPECT_EQ(LogCount("Session Terminated|Timeout|failed to connect|Cannot restart"), 0) << Log();
    EXPECT_TRUE(doc->Session(slot).IsConnected());
}

// A transfer stopped while its REST is unanswered leaves that restart point on the server
// (pyftpdlib keeps it through other commands until a RETR or STOR takes it): the next upload of
// a whole file sets it back to 0 first, and the file is stored from its first byte.
TEST(FtpStopOnSlowServerSessionPeerTest, AStoppedRestLeavesNoRestartPointForTheNextUpload)
{
    ASSERT_EQ(PyftpdlibServer::missing(), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    FtpSlowReplyRelay relay(server.port());
    ASSERT_NE(relay.port(), 0u);
    FtpSessionHarness harness(relay.port());
    CFtpPersistentSession& session = harness.session;
    session.Profile().user = server.userName();
    session.SetPassword(server.password());
    FtpSessionDriver ftp(harness);
    ASSERT_TRUE(ftp.Request(FtpRequestType::kConnect)) << ftp.Log();
    testfiles::writeBytes(server.root() + "/report.bin", QByteArray(100000, 'o'));

    // A worker's restarted upload, stopped while the REST's reply is on its way.
    relay.HoldReplyTo("REST ");
    CFtpRequest open(FtpRequestType::kOpenTransfer);
    open.text = "report.bin";
    open.number = FtpRequestType::kOpenWrite;
    open.offset = 50000;
    session.CompletionEvent().Reset();
    ASSERT_EQ(session.SubmitRequest(open), 200);
    ASSERT_TRUE(platform::pumpUntil([&] { return relay.Holding() && session.State() == FtpSessionState::kRest; },
                                    kPatience))
        << ftp.Log();
    const int endedBefore = harness.window.ended;
    session.SubmitRequest(CFtpRequest(FtpRequestType::kStop), true);
    EXPECT_TRUE(session.CompletionEvent().IsSet());
    EXPECT_EQ(session.Result(), FtpResultCode::kCancelled);
    EXPECT_EQ(harness.window.ended, endedBefore + 1) << "the stop did not end";
    session.ClearBusy(); // as the worker does when it learns the end

    // A whole file next; the REST's reply comes once the upload has begun.
    QTimer release;
    release.callOnTimeout([&] {
        if (session.IsBusy() && (session.RuntimeFlags() & CFtpPersistentSession::kRuntimeInFlight))
            relay.ReleaseHeld();
    });
    release.start(5);
    const QByteArray mine = FtpSessionDriver::BinaryPayload(30000);
    ASSERT_TRUE(ftp.Upload("report.bin", mine)) << session.Result() << "\n" << ftp.Log();
    EXPECT_TRUE(FtpSessionDriver::FileBytes(server.root() + "/report.bin") == mine) << ftp.Log();
    EXPECT_TRUE(harness.window.LinesOfKind(4).contains("REST 0")) << ftp.Log();
    EXPECT_TRUE(session.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    StopPoints, FtpStopOnSlowServerPeerTest,
    ::testing::Combine(::testing::Values(SlowPeer::Vsftpd, SlowPeer::Pyftpdlib), ::testing::Range(0, int(std::size(kStopPoints)))),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == SlowPeer::Vsftpd ? "vsftpd" : "pyftpdlib")
               + kStopPoints[std::get<1>(info.param)].name;
    });

} // namespace
