// Commands > Stop on a server far away: every reply of vsftpd and pyftpdlib (and proftpd, for the
// session's default options) reaches the client 150 ms late through a relay, and the reply to the
// command the stop meets is held back until a command sent after the stop (here the next run's
// first) has gone out, so that the late reply comes behind it. A quiet
// folder upload stopped at each step of a file's set-up (its PASV, its TYPE, its REST, its STOR
// before the server's 150, and after its data while the server's word on it is awaited; with
// active data connections at its STOR before the 150; by the run's own Cancel at its STOR
// before the 150; and with the session's default options, which ask before a file on the server
// is replaced, at its STOR before the 150, where the server has made the file already) ends;
// the session lives on without a new login, and the same upload again brings every file whole,
// asking nothing. Taken up again after its remote folder was removed, it makes the folder again.
// And a restart point that a stopped REST left on the server does not shift the next upload, nor
// does one whose REST 0 the server refused.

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
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>

namespace {

enum class SlowPeer { Vsftpd, Pyftpdlib, Proftpd };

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
    // The session's default options: a file on the server is replaced only when the user agrees
    // (in a quiet run, never), rather than without a question.
    bool defaultOptions = false;
};

const StopPoint kStopPoints[] = {
    {"Pasv", "PASV", false, FtpSessionState::kTransferPasv, FtpSessionState::kTransferPasv},
    {"Type", "TYPE I", false, FtpSessionState::kTransferType, FtpSessionState::kTransferType},
    {"Rest", "REST ", false, FtpSessionState::kRest, FtpSessionState::kRest},
    {"StorBeforeIts150", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor},
    {"AfterTheData", "STOR ", true, FtpSessionState::kRetrStor, FtpSessionState::kCloseTransfer},
    {"StorBeforeIts150Active", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor, true},
    {"StorBeforeIts150Cancelled", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor, false, true},
    {"StorBeforeIts150DefaultOptions", "STOR ", false, FtpSessionState::kRetrStor, FtpSessionState::kRetrStor, false,
     false, true},
    {"TypeDefaultOptions", "TYPE I", false, FtpSessionState::kTransferType, FtpSessionState::kTransferType, false,
     false, true},
};
// The points the remote folder's removal is tried at: before the first file's STOR (its
// record taken up as it was), at its STOR before the 150 (the file made), after its data.
constexpr int kType = 1;
constexpr int kStorBeforeIts150DefaultOptions = 7;
constexpr int kTypeDefaultOptions = 8;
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
        if (std::get<0>(GetParam()) == SlowPeer::Proftpd) {
            ASSERT_EQ(ProftpdServer::missing(), QString());
            ASSERT_TRUE(proftpd.start({}, error)) << error.toStdString();
            port = proftpd.port();
            user = ProftpdServer::userName();
            password = ProftpdServer::password();
            // Its user writes into an open folder only.
            serverFolder = proftpd.root() + "/drop";
            remoteFolder = "/drop/";
            ASSERT_TRUE(QDir().mkpath(serverFolder));
            ASSERT_TRUE(QFile::setPermissions(serverFolder, QFileDevice::Permissions(0x7777)));
        } else if (std::get<0>(GetParam()) == SlowPeer::Vsftpd) {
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
        // Files on the server are replaced without a question, unless the point keeps the
        // session's defaults (a file whose STOR was stopped before its 150 stays on the server
        // empty, and is the run's own: a run taken up again asks nothing about it either way).
        if (!kStopPoints[std::get<1>(GetParam())].defaultOptions)
            doc->Session(slot).SetOptionWord(CFtpQueue::kConfirmRemote | CFtpQueue::kNeverRemote, 0);
        WatchRuns(slot);
        ASSERT_NO_FATAL_FAILURE(WriteNamedFiles(sent.filePath("box"), names));
        request = Upload({sent.filePath("box")}, remoteFolder);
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

    // The upload started again and run to its end, asking nothing: every file arrives whole.
    void RunAgainToEveryFileWhole()
    {
        ASSERT_NO_FATAL_FAILURE(StartRun(nullptr));
        ASSERT_TRUE(platform::pumpUntil([&] { return runs > runsBefore; }, kPatience * 3)) << Log();
        ASSERT_TRUE(SessionFree()) << Log();
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
        for (const QString& name : names)
            EXPECT_EQ(testfiles::readBytes(serverFolder + "/box/" + name), NamedBytes(name)) << name.toStdString()
                                                                                       << "\n" << Log();
        EXPECT_EQ(LogCount("Cannot restart|not overwriting"), 0) << Log();
        EXPECT_TRUE(peerWindows.replaceQuestions.isEmpty()) << Log();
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
    ProftpdServer proftpd;
    std::unique_ptr<FtpSlowReplyRelay> relay;
    // The server's folder the upload goes to, on this side and as the server names it.
    QString serverFolder;
    QString remoteFolder = "/";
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

    ASSERT_NO_FATAL_FAILURE(RunAgainToEveryFileWhole());
    // One login carried it all.
    EXPECT_EQ(relay->connections(), 1) << Log();
    EXPECT_EQ(relay->commands().filter(QRegularExpression("^USER ")).size(), 1) << Log();
    EXPECT_EQ(LogCount("Session Terminated|Timeout|failed to connect"), 0) << Log();
    EXPECT_TRUE(doc->Session(slot).IsConnected());
}

// The upload stopped, then its remote folder removed on the server (by another program, or
// by hand); the same upload again makes the folder again, as a new upload does, and sends every
// file into it, rather than take the missing folder for one the server will not list.
class FtpRemovedFolderPeerTest : public FtpStopOnSlowServerPeerTest
{
};

TEST_P(FtpRemovedFolderPeerTest, TheUploadTakenUpAgainMakesTheFolderAgain)
{
    ASSERT_NO_FATAL_FAILURE(StopAt(kStopPoints[std::get<1>(GetParam())]));
    ASSERT_TRUE(QDir(serverFolder + "/box").removeRecursively());

    ASSERT_NO_FATAL_FAILURE(RunAgainToEveryFileWhole());
    EXPECT_EQ(relay->commands().filter(QRegularExpression("^MKD " + remoteFolder + "box$")).size(), 2) << Log();
    EXPECT_EQ(LogCount("could not be listed|^Could not"), 0) << Log();
}

// A session on pyftpdlib, which keeps a restart point through other commands until a RETR or
// STOR takes it, behind the slow relay, with the file "report.bin" (100000 bytes) there.
class FtpRestartPointPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        QString error;
        ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        relay = std::make_unique<FtpSlowReplyRelay>(server.port());
        ASSERT_NE(relay->port(), 0u);
        harness = std::make_unique<FtpSessionHarness>(relay->port());
        harness->session.Profile().user = server.userName();
        harness->session.SetPassword(server.password());
        ftp = std::make_unique<FtpSessionDriver>(*harness);
        ASSERT_TRUE(ftp->Request(FtpRequestType::kConnect)) << ftp->Log();
        testfiles::writeBytes(server.root() + "/report.bin", QByteArray(100000, 'o'));
    }

    // A worker's restarted upload of report.bin from byte 50000, stopped while the REST's reply
    // is on its way: the server keeps that point. The held reply comes once the next request has
    // begun.
    void LeaveRestartPoint()
    {
        CFtpPersistentSession& session = harness->session;
        relay->HoldReplyTo("REST ");
        CFtpRequest open(FtpRequestType::kOpenTransfer);
        open.text = "report.bin";
        open.number = FtpRequestType::kOpenWrite;
        open.offset = 50000;
        session.CompletionEvent().Reset();
        ASSERT_EQ(session.SubmitRequest(open), 200);
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return relay->Holding() && session.State() == FtpSessionState::kRest; }, kPatience))
            << ftp->Log();
        const int endedBefore = harness->window.ended;
        session.SubmitRequest(CFtpRequest(FtpRequestType::kStop), true);
        EXPECT_TRUE(session.CompletionEvent().IsSet());
        EXPECT_EQ(session.Result(), FtpResultCode::kCancelled);
        EXPECT_EQ(harness->window.ended, endedBefore + 1) << "the stop did not end";
        session.ClearBusy(); // as the worker does when it learns the end
        release.callOnTimeout([&session, this] {
            if (session.IsBusy() && (session.RuntimeFlags() & CFtpPersistentSession::kRuntimeInFlight))
                relay->ReleaseHeld();
        });
        release.start(5);
    }

    PyftpdlibServer server;
    std::unique_ptr<FtpSlowReplyRelay> relay;
    std::unique_ptr<FtpSessionHarness> harness;
    std::unique_ptr<FtpSessionDriver> ftp;
    QTimer release;
};

// A transfer stopped while its REST is unanswered leaves that restart point on the server: the
// next upload of a whole file sets it back to 0 first, and the file is stored from its first byte.
TEST_F(FtpRestartPointPeerTest, AStoppedRestLeavesNoRestartPointForTheNextUpload)
{
    ASSERT_NO_FATAL_FAILURE(LeaveRestartPoint());
    const QByteArray mine = FtpSessionDriver::BinaryPayload(30000);
    ASSERT_TRUE(ftp->Upload("report.bin", mine)) << harness->session.Result() << "\n" << ftp->Log();
    EXPECT_TRUE(FtpSessionDriver::FileBytes(server.root() + "/report.bin") == mine) << ftp->Log();
    EXPECT_TRUE(harness->window.LinesOfKind(4).contains("REST 0")) << ftp->Log();
    EXPECT_TRUE(harness->session.IsConnected());
}

// A server that refuses the REST 0 keeps its point: the upload that met the refusal fails, and the
// next one sets the point back to 0 again before its STOR, so the file over the existing one is
// whole, never written from the old point.
TEST_F(FtpRestartPointPeerTest, ARefusedRestZeroKeepsThePointKnownUntilTheServerTakesOne)
{
    ASSERT_NO_FATAL_FAILURE(LeaveRestartPoint());
    relay->RewriteNext("REST 0", "REST -1"); // pyftpdlib: 501, its point kept
    const QByteArray mine = FtpSessionDriver::BinaryPayload(30000);
    EXPECT_FALSE(ftp->Upload("report.bin", mine)) << ftp->Log();
    EXPECT_EQ(harness->session.Result(), 501) << ftp->Log();
    EXPECT_TRUE(harness->session.IsConnected());

    ASSERT_TRUE(ftp->Upload("report.bin", mine)) << harness->session.Result() << "\n" << ftp->Log();
    EXPECT_TRUE(FtpSessionDriver::FileBytes(server.root() + "/report.bin") == mine) << ftp->Log();
    // The login's, the refused one, and the one taken before the STOR.
    EXPECT_EQ(relay->commands().filter(QRegularExpression("^REST 0$")).size(), 3) << ftp->Log();
    EXPECT_TRUE(relay->commands().filter(QRegularExpression("^STOR ")).size() == 1) << ftp->Log();
}

std::string SlowCaseName(const ::testing::TestParamInfo<std::tuple<SlowPeer, int>>& info)
{
    const SlowPeer peer = std::get<0>(info.param);
    return std::string(peer == SlowPeer::Vsftpd ? "vsftpd" : peer == SlowPeer::Pyftpdlib ? "pyftpdlib" : "proftpd")
           + kStopPoints[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(
    StopPoints, FtpStopOnSlowServerPeerTest,
    ::testing::Combine(::testing::Values(SlowPeer::Vsftpd, SlowPeer::Pyftpdlib), ::testing::Range(0, int(std::size(kStopPoints)))),
    SlowCaseName);
// proftpd makes the file at its STOR as well.
INSTANTIATE_TEST_SUITE_P(ProftpdStopPoints, FtpStopOnSlowServerPeerTest,
                         ::testing::Combine(::testing::Values(SlowPeer::Proftpd),
                                            ::testing::Values(kStorBeforeIts150DefaultOptions)),
                         SlowCaseName);
INSTANTIATE_TEST_SUITE_P(StopPoints, FtpRemovedFolderPeerTest,
                         ::testing::Combine(::testing::Values(SlowPeer::Vsftpd, SlowPeer::Pyftpdlib, SlowPeer::Proftpd),
                                            ::testing::Values(kType, kTypeDefaultOptions, kAfterTheData,
                                                              kStorBeforeIts150DefaultOptions)),
                         SlowCaseName);

} // namespace
