// IND$FILE file transfers of a 3278 session against a scripted TN3270E host on 127.0.0.1
// (tests/peers/IndFileHost) that plays the host's side in DFT and CUT mode: files go both ways
// byte for byte (binary, text with its CR LF rules, append, many blocks), the host and the
// progress window's Cancel end a transfer, and a damaged host record changes nothing.
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScopedClosedFolder.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/SessionTestSupport.h"
#include "testsupport/ProgramSessionDialogs.h"

#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "termora/dialogs/CFileTransferProgressDialog.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "tests/peers/IndFileHost.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/PeerScriptRun.h"
#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace sessiontest;

namespace {

QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class IndFileTransferPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProgramDialogs(bed.frame);
        bed.SetFamily(kFamily3278, 24, 80);
        bed.profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
        bed.profile->LUname = QStringLiteral("TERMLU1");
        m_previousBoxes = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
            boxes.append(r.text);
            return int(platform::IDYES);
        });
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { platform::setMessageBoxHandler(m_previousBoxes); }

    QString PcFile(const char* name) const { return folder.filePath(QLatin1String(name)); }
    // The files in the test's folder (a download leaves no file of its own behind).
    QStringList FolderEntries() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    // Connects to the host and waits for its command screen.
    void Connect(IndFileHost& host)
    {
        ASSERT_NE(host.port(), 0u);
        bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
        session = bed.MakeSession();
        session->capture = false;
        ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return (host.ready() && session->CursorAddress() == 1 && !session->Keyboard().locked)
                         || host.finished(); },
            kWaitMs))
            << host.failure();
    }

    // Starts the transfer and waits until it has ended and the host's script is done.
    void Transfer(IndFileHost& host, const TransferRequest& request)
    {
        ASSERT_EQ(session->StartTransfer(request), transfer::StartResult::Started);
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return host.finished() && !session->Transfer().active; }, kWaitMs))
            << host.failure() << " / active " << session->Transfer().active;
        ASSERT_STREQ(host.failure(), "");
    }

    static TransferRequest Request(const QString& pcFile, bool download, std::uint8_t options)
    {
        TransferRequest request;
        request.pcFile = pcFile;
        request.hostFile = QStringLiteral("TEST DATA A");
        request.flags = std::uint8_t(options | transfer::Quiet | (download ? transfer::Download : 0));
        return request;
    }

    SessionBed bed;
    std::unique_ptr<TestSession> session;
    QTemporaryDir folder;
    QStringList boxes;

private:
    platform::MessageBoxHandler m_previousBoxes;
};

TEST_F(IndFileTransferPeerTest, DftDownloadOfManyBlocksArrivesByteForByte)
{
    IndFileHost::Script script;
    script.download = RandomBytes(100000, 7);
    IndFileHost host(script);
    Connect(host);
    Transfer(host, Request(PcFile("get.bin"), true, 0));

    EXPECT_EQ(host.command(), QStringLiteral("IND$FILE GET TEST DATA A"));
    EXPECT_EQ(ReadFile(PcFile("get.bin")), script.download);
    EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS03 File transfer complete"));
    EXPECT_EQ(session->Transfer().progress, 100000u);
    EXPECT_FALSE(session->Keyboard().locked);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(IndFileTransferPeerTest, DftUploadTakesTheHostsSmallerBufferSize)
{
    const QByteArray file = RandomBytes(50000, 11);
    ASSERT_TRUE(testfiles::writeBytes(PcFile("put.bin"), file));
    IndFileHost::Script script;
    script.bufferSize = 2048;
    IndFileHost host(script);
    Connect(host);
    TransferRequest request = Request(PcFile("put.bin"), false, 0);
    request.bufferSize = 4096;
    Transfer(host, request);

    EXPECT_EQ(host.uploaded(), file);
    ASSERT_FALSE(host.blockLengths().empty());
    for (const int length : host.blockLengths())
        EXPECT_LE(length, 2048 - 17);
    EXPECT_EQ(session->Transfer().progress, std::uint32_t(file.size()));
}

TEST_F(IndFileTransferPeerTest, DftTextUploadSendsEveryLineEndAsCrLf)
{
    // Lines ending in LF alone get a CR; a CR LF stays as it is.
    QByteArray text;
    for (int line = 0; line < 400; ++line)
        text += QByteArray("line ") + QByteArray::number(line) + (line % 3 ? "\n" : "\r\n");
    ASSERT_TRUE(testfiles::writeBytes(PcFile("text.txt"), text));
    IndFileHost::Script script;
    script.bufferSize = 1024;
    IndFileHost host(script);
    Connect(host);
    Transfer(host, Request(PcFile("text.txt"), false, transfer::Ascii | transfer::Crlf));

    QByteArray expected = text;
    expected.replace("\r\n", "\n").replace("\n", "\r\n");
    EXPECT_EQ(host.uploaded(), expected);
    EXPECT_EQ(host.command(), QStringLiteral("IND$FILE PUT TEST DATA A ( ASCII CRLF )"));
    EXPECT_EQ(session->Transfer().progress, std::uint32_t(text.size()));
}

TEST_F(IndFileTransferPeerTest, DftTextDownloadDropsTheEndOfFileCharacterAndAppends)
{
    ASSERT_TRUE(testfiles::writeBytes(PcFile("old.txt"), "kept\r\n"));
    IndFileHost::Script script;
    script.download = "first line\r\nsecond line\r\n\x1A";
    IndFileHost host(script);
    Connect(host);
    TransferRequest request = Request(PcFile("old.txt"), true, transfer::Ascii | transfer::Crlf);
    request.pcFileMode = transfer::PcFileMode::Append;
    Transfer(host, request);

    EXPECT_EQ(ReadFile(PcFile("old.txt")), QByteArray("kept\r\nfirst line\r\nsecond line\r\n"));
}

// A download that does not complete leaves the PC file as it was, in Replace and in Append mode:
// the host refuses the GET (DFT and CUT) or ends it after two blocks. A complete one replaces
// the file, and no file of the transfer's own stays behind.
TEST_F(IndFileTransferPeerTest, ADownloadChangesThePcFileOnlyWhenItCompletes)
{
    struct Case
    {
        const char* name;
        bool cut;
        bool refuse;
        int cancelAfterBlocks;
        transfer::PcFileMode mode;
    };
    const Case cases[] = {
        {"refused DFT GET, Replace", false, true, -1, transfer::PcFileMode::Replace},
        {"refused CUT GET, Replace", true, true, -1, transfer::PcFileMode::Replace},
        {"refused DFT GET, Append", false, true, -1, transfer::PcFileMode::Append},
        {"DFT GET ended by the host, Replace", false, false, 2, transfer::PcFileMode::Replace},
        {"DFT GET ended by the host, Append", false, false, 2, transfer::PcFileMode::Append},
        {"CUT GET ended by the host, Append", true, false, 2, transfer::PcFileMode::Append},
    };
    const QByteArray kept = "the user's file\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testfiles::writeBytes(PcFile("keep.bin"), kept));
        IndFileHost::Script script;
        script.cut = c.cut;
        script.refuse = c.refuse;
        script.download = RandomBytes(5000, 29);
        script.blockBytes = 500;
        script.cancelAfterBlocks = c.cancelAfterBlocks;
        IndFileHost host(script);
        Connect(host);
        TransferRequest request =
            Request(PcFile("keep.bin"), true, c.cut ? transfer::ScreenImage : 0);
        request.pcFileMode = c.mode;
        Transfer(host, request);

        EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS99 Host ended the transfer"));
        EXPECT_EQ(ReadFile(PcFile("keep.bin")), kept);
        EXPECT_EQ(FolderEntries(), QStringList {QStringLiteral("keep.bin")});
        session.reset();
    }
    // Complete, the download takes the file's place.
    IndFileHost::Script script;
    script.download = RandomBytes(5000, 31);
    script.blockBytes = 500;
    IndFileHost host(script);
    Connect(host);
    Transfer(host, Request(PcFile("keep.bin"), true, 0));
    EXPECT_EQ(ReadFile(PcFile("keep.bin")), script.download);
    EXPECT_EQ(FolderEntries(), QStringList {QStringLiteral("keep.bin")});
}

// A writable PC file in a folder that takes no new file: the download waits in a temporary
// folder, and the host's end, a cancel and a connection that ends in the middle of the transfer
// leave the PC file as it was; complete, the download takes its place. Nothing stays behind in
// either folder.
TEST_F(IndFileTransferPeerTest, ADownloadIntoAFolderThatTakesNoNewFileChangesItOnlyWhenComplete)
{
    enum Ending { HostEnds, Cancel, ConnectionEnds, Completes };
    const std::pair<const char*, Ending> cases[] = {
        {"the host ends it", HostEnds},
        {"cancelled", Cancel},
        {"the connection ends", ConnectionEnds},
        {"complete", Completes},
    };
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const EnvironmentGuard tmp("TMPDIR", temporary.path());
    const EnvironmentGuard cache("XDG_CACHE_HOME", temporary.path());
    // The host that went is not called again.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest&) { return int(platform::IDNO); });
    const QByteArray kept = "the user's file\r\n";
    const QString pcFile = PcFile("keep.bin");
    for (const auto& [name, ending] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(testfiles::writeBytes(pcFile, kept));
        const testsupport::ScopedClosedFolder closed(folder.path());
        ASSERT_TRUE(closed.Closed());
        IndFileHost::Script script;
        script.download = RandomBytes(400000, 37);
        script.blockBytes = 1000;
        // More than the download's buffer holds arrives before the transfer ends short.
        script.cancelAfterBlocks = ending == HostEnds ? 100 : -1;
        script.dropAfterBlocks = ending == ConnectionEnds ? 100 : -1;
        IndFileHost host(script);
        Connect(host);
        ASSERT_EQ(session->StartTransfer(Request(pcFile, true, 0)), transfer::StartResult::Started);
        if (ending == Cancel) {
            ASSERT_TRUE(platform::pumpUntil(
                [&] { return session->Transfer().progress > 100000 || host.finished(); }, kWaitMs));
            session->CancelTransfer();
        }
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                return host.finished()
                       && (!session->Transfer().active || session->State() == SocketStateIdle);
            },
            kWaitMs))
            << host.failure();
        EXPECT_STREQ(host.failure(), "");
        // What arrived is not in the PC file, whether the transfer has ended or still waits for
        // a host that is gone; the session's close ends it.
        EXPECT_EQ(ReadFile(pcFile), ending == Completes ? script.download : kept);
        session.reset();
        EXPECT_EQ(ReadFile(pcFile), ending == Completes ? script.download : kept);
        EXPECT_EQ(FolderEntries(), QStringList {QStringLiteral("keep.bin")});
        EXPECT_TRUE(QDir(temporary.path()).isEmpty());
    }
}

// With no file to be had for the download anywhere, the user is asked before the PC file itself
// is written: No starts nothing; Yes writes it in place, and a transfer that then ends short says
// so in a box, on the status line and in LastError. A quiet transfer asks nobody and does not
// start.
TEST_F(IndFileTransferPeerTest, WithNoFileToBeHadTheUserIsAskedBeforeThePcFileIsWrittenInPlace)
{
    const EnvironmentGuard tmp("TMPDIR", folder.path());
    const EnvironmentGuard cache("XDG_CACHE_HOME", folder.path());
    const QByteArray kept = "the user's file\r\n";
    const QString pcFile = PcFile("keep.bin");
    ASSERT_TRUE(testfiles::writeBytes(pcFile, kept));
    const testsupport::ScopedClosedFolder closed(folder.path());
    ASSERT_TRUE(closed.Closed());
    // More than the download's buffer holds arrives before the host ends the transfer.
    IndFileHost::Script script;
    script.download = RandomBytes(200000, 41);
    script.blockBytes = 1000;
    script.cancelAfterBlocks = 100;
    IndFileHost host(script);
    Connect(host);
    TransferRequest request = Request(pcFile, true, 0);
    const TransferRequest quiet = request;
    request.flags = std::uint8_t(request.flags & ~transfer::Quiet);

    EXPECT_EQ(session->StartTransfer(quiet), transfer::StartResult::PcFileError);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    int answer = platform::IDNO;
    platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        boxes.append(r.text);
        return answer;
    });
    EXPECT_EQ(session->StartTransfer(request), transfer::StartResult::ReplaceDeclined);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Write the download into the PC file itself?")))
        << boxes[0].toStdString();
    EXPECT_FALSE(session->Transfer().active);
    EXPECT_EQ(ReadFile(pcFile), kept);

    answer = platform::IDYES;
    Transfer(host, request);
    EXPECT_EQ(ReadFile(pcFile), script.download.left(100000));
    const QString said = QStringLiteral("File transfer did not complete: PC file %1 holds only the "
                                        "100000 bytes received; its old content is lost.")
                             .arg(pcFile);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2], said);
    EXPECT_EQ(session->Transfer().error, said);
    EXPECT_EQ(session->StatusMessage(), said);
    EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS99 Host ended the transfer"));
    EXPECT_EQ(FolderEntries(), QStringList {QStringLiteral("keep.bin")});
}

TEST_F(IndFileTransferPeerTest, HostEndsADftDownloadWithItsMessageDamagedRecordsWriteNothing)
{
    // Before its message the host sends nothing, or an Insert whose length runs past its record
    // and one too short for its data offset.
    const QByteArray damaged[] = {
        QByteArray(),
        IndFileHost::StructuredFields(QByteArray::fromHex("0400d04704c08061") + QByteArray(20, 'x'))
            + QByteArray::fromHex("0006d04704c0"),
    };
    for (const QByteArray& record : damaged) {
        IndFileHost::Script script;
        script.download = RandomBytes(10000, 3);
        script.blockBytes = 1000;
        script.cancelAfterBlocks = 2;
        script.damagedRecord = record;
        IndFileHost host(script);
        Connect(host);
        Transfer(host, Request(PcFile("part.bin"), true, 0));

        // What arrived before the host's error made no PC file.
        EXPECT_FALSE(QFile::exists(PcFile("part.bin")));
        EXPECT_EQ(FolderEntries(), QStringList());
        EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS99 Host ended the transfer"));
        session.reset();
    }
}

TEST_F(IndFileTransferPeerTest, ProgressWindowCancelEndsADftDownload)
{
    IndFileHost::Script script;
    script.download = RandomBytes(400000, 9);
    script.blockBytes = 1000;
    IndFileHost host(script);
    Connect(host);
    ASSERT_TRUE(testfiles::writeBytes(PcFile("cancel.bin"), "the user's file"));
    TransferRequest request = Request(PcFile("cancel.bin"), true, transfer::KeepProgress);
    ASSERT_EQ(session->StartTransfer(request), transfer::StartResult::Started);
    ASSERT_TRUE(platform::pumpUntil([&] { return session->Transfer().progress > 0; },
                                    kWaitMs));
    auto* window = dynamic_cast<CFileTransferProgressDialog*>(
        session->FileTransfer()->ProgressWindow());
    ASSERT_NE(window, nullptr);
    window->CancelButton()->click();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() && !session->Transfer().active; }, kWaitMs))
        << host.failure();
    EXPECT_STREQ(host.failure(), "");
    EXPECT_TRUE(host.cancelSeen());
    EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS13 File transfer canceled"));
    // The PC file is as it was; what arrived before the cancel is gone.
    EXPECT_EQ(ReadFile(PcFile("cancel.bin")), QByteArray("the user's file"));
    EXPECT_EQ(FolderEntries(), QStringList {QStringLiteral("cancel.bin")});
    // Kept open, the window now offers Close.
    ASSERT_EQ(session->FileTransfer()->ProgressWindow(), window);
    EXPECT_TRUE(window->Completed());
    EXPECT_EQ(window->CancelButton()->text(), QStringLiteral("&Close"));
}

// A PC file that refuses bytes during a download the user watches: the report is a modal box
// whose event loop runs while the host's next block is on its way (each block is acknowledged
// before it is written). The session takes that block only once the box is closed, answers it
// with the cancel, and the transfer ends cancelled with one report and no PC file.
TEST_F(IndFileTransferPeerTest, AFileThatRefusesBytesCancelsWhileItsReportIsShown)
{
    IndFileHost::Script script;
    script.download = RandomBytes(400000, 29);
    IndFileHost host(script);
    Connect(host);
    // The box runs the event loop as a modal box does, then is answered.
    platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
        boxes.append(r.text);
        platform::pumpUntil([] { return false; }, 400);
        return int(platform::IDOK);
    });
    TransferRequest request = Request(PcFile("full.bin"), true, 0);
    request.flags = std::uint8_t(request.flags & ~transfer::Quiet);
    std::optional<testsupport::ScopedFileSizeLimit> noRoom;
    noRoom.emplace(0);
    ASSERT_EQ(session->StartTransfer(request), transfer::StartResult::Started);
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() && !session->Transfer().active; }, kWaitMs))
        << host.failure();
    noRoom.reset();
    EXPECT_STREQ(host.failure(), "");
    EXPECT_TRUE(host.cancelSeen());
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Error writing PC file"))) << boxes[0].toStdString();
    EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS13 File transfer canceled"));
    EXPECT_TRUE(FolderEntries().isEmpty()) << FolderEntries().join(u'|').toStdString();
}

TEST_F(IndFileTransferPeerTest, CutDownloadAndUploadGoRoundByteForByte)
{
    const QByteArray file = RandomBytes(5000, 13);
    IndFileHost::Script download;
    download.cut = true;
    download.download = file;
    download.blockBytes = 900;
    {
        IndFileHost host(download);
        Connect(host);
        Transfer(host, Request(PcFile("cut.bin"), true, transfer::ScreenImage));
        EXPECT_EQ(ReadFile(PcFile("cut.bin")), file);
        EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS03 File transfer complete"));
    }
    session.reset();
    IndFileHost::Script upload;
    upload.cut = true;
    upload.resendOnce = true;
    IndFileHost host(upload);
    Connect(host);
    Transfer(host, Request(PcFile("cut.bin"), false, transfer::ScreenImage));
    EXPECT_EQ(host.uploaded(), file);
    // Blocks of at most 950 bytes, then the end-of-file block.
    ASSERT_GE(host.blockLengths().size(), 7u);
    EXPECT_EQ(host.blockLengths().back(), 2);
}

TEST_F(IndFileTransferPeerTest, CutTextUploadWithCrLfStaysInsideTheScreen)
{
    // Lone line feeds and high bytes: each takes up to four cells after the CR goes in.
    QByteArray text;
    for (int i = 0; i < 1500; ++i)
        text += i % 2 ? "\n" : "\xE9";
    ASSERT_TRUE(testfiles::writeBytes(PcFile("lf.txt"), text));
    IndFileHost::Script script;
    script.cut = true;
    IndFileHost host(script);
    Connect(host);
    Transfer(host, Request(PcFile("lf.txt"), false,
                           transfer::ScreenImage | transfer::Ascii | transfer::Crlf));

    // The host has the text as it travels: CR LF for each LF, the letter through the tables.
    ASSERT_EQ(host.uploaded().size(), 1500 / 2 * 3);
    EXPECT_EQ(host.uploaded().mid(1, 2), QByteArray("\r\n"));
    for (const int length : host.blockLengths())
        EXPECT_LE(length, 24 * 80 - 1 - 7);
}

TEST_F(IndFileTransferPeerTest, CutTextDownloadEndsAtTheEndOfFileCharacter)
{
    IndFileHost::Script script;
    script.cut = true;
    script.download = "one\r\ntwo\r\n\x1A";
    IndFileHost host(script);
    Connect(host);
    Transfer(host, Request(PcFile("cut.txt"), true,
                           transfer::ScreenImage | transfer::Ascii | transfer::Crlf));
    EXPECT_EQ(ReadFile(PcFile("cut.txt")), QByteArray("one\r\ntwo\r\n"));
}

TEST_F(IndFileTransferPeerTest, CutUploadCancelledFromTheSession)
{
    ASSERT_TRUE(testfiles::writeBytes(PcFile("big.bin"), RandomBytes(200000, 17)));
    IndFileHost::Script script;
    script.cut = true;
    IndFileHost host(script);
    Connect(host);
    ASSERT_EQ(session->StartTransfer(Request(PcFile("big.bin"), false, transfer::ScreenImage)),
              transfer::StartResult::Started);
    ASSERT_TRUE(platform::pumpUntil([&] { return session->Transfer().progress > 0; },
                                    kWaitMs));
    session->CancelTransfer();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() && !session->Transfer().active; }, kWaitMs))
        << host.failure();
    EXPECT_STREQ(host.failure(), "");
    EXPECT_TRUE(host.cancelSeen());
    EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS13 File transfer canceled"));
}

TEST_F(IndFileTransferPeerTest, ASecondTransferAndKeysAreRefusedWhileOneRuns)
{
    IndFileHost::Script script;
    script.download = RandomBytes(200000, 19);
    script.blockBytes = 500;
    IndFileHost host(script);
    Connect(host);
    ASSERT_EQ(session->StartTransfer(Request(PcFile("a.bin"), true, 0)),
              transfer::StartResult::Started);
    EXPECT_EQ(session->StartTransfer(Request(PcFile("b.bin"), true, 0)),
              transfer::StartResult::Busy);
    const std::size_t alerts = bed.frame.alerts.size();
    EXPECT_EQ(session->ExecuteKeyFunction(32913), 1); // Enter: refused, reported handled
    ASSERT_EQ(bed.frame.alerts.size(), alerts + 1);
    EXPECT_EQ(bed.frame.alerts.back(), unsigned(platform::MB_ICONEXCLAMATION));
    EXPECT_FALSE(QFile::exists(PcFile("b.bin")));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() && !session->Transfer().active; }, kWaitMs))
        << host.failure();
    EXPECT_STREQ(host.failure(), "");
    EXPECT_EQ(ReadFile(PcFile("a.bin")), script.download);
}

TEST_F(IndFileTransferPeerTest, SessionClosingDuringATransferTakesItsWindow)
{
    IndFileHost::Script script;
    script.download = RandomBytes(400000, 23);
    script.blockBytes = 1000;
    IndFileHost host(script);
    Connect(host);
    ASSERT_EQ(session->StartTransfer(Request(PcFile("gone.bin"), true, 0)),
              transfer::StartResult::Started);
    ASSERT_TRUE(platform::pumpUntil([&] { return session->Transfer().progress > 0; },
                                    kWaitMs));
    QPointer<QDialog> window =
        dynamic_cast<CFileTransferProgressDialog*>(session->FileTransfer()->ProgressWindow());
    ASSERT_FALSE(window.isNull());
    session.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace

// A script's "filetransfer" against the host: the script starts the transfer, polls it on its
// timer while it runs and goes on only once it has ended; the file arrives byte for byte both
// ways.
TEST_F(IndFileTransferPeerTest, ScriptFileTransferPollsUntilTheFileHasArrived)
{
    const QByteArray file = RandomBytes(30000, 17);
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "receive" : "send");
        IndFileHost::Script script;
        const QString pcFile = PcFile(download ? "down.bin" : "up.bin");
        if (download)
            script.download = file;
        else
            ASSERT_TRUE(testfiles::writeBytes(pcFile, file));
        IndFileHost host(script);
        Connect(host);

        peertest::PeerScriptRun run;
        const QByteArray text = QStringLiteral(
            "filetransfer Operation=%1,HostFile=\"TEST DATA A\",PCFile=\"%2\",Opsys=vm/cms\n"
            "$after = \"done\"\n").arg(download ? "receive" : "send", pcFile).toUtf8();
        bool wentOnEarly = false;
        const bool ended = run.Run(*session, run.Write(text.constData()), kWaitMs, [&] {
            wentOnEarly = wentOnEarly
                || (run.Value(QStringLiteral("$after")) == QStringLiteral("done")
                    && session->Transfer().active);
            return session->IsMarkedForClosing();
        });
        ASSERT_TRUE(ended) << host.failure();
        // The host's thread ends its part a moment after the client's last reply.
        ASSERT_TRUE(platform::pumpUntil([&] { return host.finished(); }, kWaitMs))
            << host.failure();
        EXPECT_STREQ(host.failure(), "");
        EXPECT_FALSE(wentOnEarly);
        EXPECT_EQ(run.Value(QStringLiteral("$after")), QStringLiteral("done"));
        EXPECT_EQ(host.command(), download ? QStringLiteral("IND$FILE GET TEST DATA A")
                                           : QStringLiteral("IND$FILE PUT TEST DATA A"));
        EXPECT_EQ(download ? ReadFile(pcFile) : host.uploaded(), file);
        // The first look after 200 ms, then every 500 ms while the transfer ran.
        ASSERT_FALSE(run.frame.durations.empty());
        EXPECT_EQ(run.frame.durations.front(), 200u);
        EXPECT_EQ(session->Transfer().message, QStringLiteral("TRANS03 File transfer complete"));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        session.reset();
    }
}

// A script's "filetransfer" hears how the transfer ended: a PC file that cannot be written (the
// transfer cancels itself) and a host that ends the transfer with its error message are reported
// against the statement, and the script does not go on by itself (Cancel to the report).
TEST_F(IndFileTransferPeerTest, ScriptFileTransferReportsHowTheTransferFailed)
{
    struct Case
    {
        const char* name;
        const char* pcFile;       // a name in the test's folder
        bool noRoom;              // whether the PC file may not grow at all
        int size;                 // of the host file
        int cancelAfterBlocks;
        const char* report;       // in the report's message, %1 standing for the PC file
        bool cancelSent;
    };
    const Case cases[] = {
        // Two blocks, less than a file buffer holds: nothing may wait in a buffer for the close.
        {"a PC file that cannot be written", "full.bin", true, 4000, -1,
         "Error writing PC file %1 - ", true},
        // Many blocks: the buffer fills while the transfer runs, and the failure is told once.
        {"a PC file that cannot be written, more than a buffer", "fuller.bin", true, 200000, -1,
         "Error writing PC file %1 - ", true},
        {"the host ends the transfer", "part.bin", false, 30000, 2,
         "TRANS99 Host ended the transfer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        IndFileHost::Script script;
        script.download = RandomBytes(c.size, 23);
        script.cancelAfterBlocks = c.cancelAfterBlocks;
        IndFileHost host(script);
        Connect(host);
        const QString pcFile = PcFile(c.pcFile);

        peertest::PeerScriptRun run;
        const QByteArray text = QStringLiteral(
            "filetransfer Operation=receive,HostFile=\"TEST DATA A\",PCFile=\"%1\",Opsys=vm/cms\n"
            "$after = \"done\"\n").arg(pcFile).toUtf8();
        const QString scriptFile = run.Write(text.constData());
        std::optional<testsupport::ScopedFileSizeLimit> noRoom;
        if (c.noRoom)
            noRoom.emplace(0);
        const bool ended = run.Run(*session, scriptFile, kWaitMs,
                                   [&] { return session->IsMarkedForClosing(); });
        noRoom.reset();
        ASSERT_TRUE(ended) << host.failure();
        ASSERT_TRUE(platform::pumpUntil([&] { return host.finished(); }, kWaitMs))
            << host.failure();
        EXPECT_STREQ(host.failure(), "");
        EXPECT_EQ(host.cancelSeen(), c.cancelSent);
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        const QString report = QString::fromLatin1(c.report).replace(QLatin1String("%1"), pcFile);
        EXPECT_TRUE(boxes[0].contains(report)) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Command:\tfiletransfer")))
            << boxes[0].toStdString();
        EXPECT_EQ(run.Value(QStringLiteral("$after")), QStringLiteral("<unset>"));
        session.reset();
    }
}
