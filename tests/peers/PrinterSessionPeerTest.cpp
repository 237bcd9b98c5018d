// Printer sessions against scripted hosts on 127.0.0.1: a 3287 session asks for its printer LU
// with DEVICE-TYPE IBM-3287-1 ASSOCIATE, receives an SCS job and an LU3 job from a TN3270E host
// and answers their records; the jobs go through the printer thread into numbered print files and
// onto a queue of the private CUPS scheduler, and the job log tells their way. A print file that
// cannot be opened is answered negatively. A 5250 printer session prints the job of a scripted
// 5250 host.
#include "common/CommonStrings.h"
#include "common/printing/CPrinterThreadSCS.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/tests/PrintJobRecorderWindow.h"
#include "platform/MessagePump.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/model/SessionProfileOptions.h"
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/PeerTestHelpers.h"
#include "tests/peers/Tn3270EHost.h"
#include "tests/peers/Tn5250Host.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/PeerRequired.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/SessionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace sessiontest;
using peertest::Bytes;

namespace {

enum : std::uint8_t {
    kPrtData3270 = 0x00,
    kPrtDataScs = 0x01,
    kPrtDataResponse = 0x02,
    kPrtDataBindImage = 0x03,
    kPrtDataPrintEoj = 0x08,
    kPrtNoResponse = 0x00,
    kPrtErrorResponse = 0x01,
    kPrtAlwaysResponse = 0x02,
    kPrtFunctionBindImage = 0x00,
    kPrtFunctionResponses = 0x02,
};

QByteArray PrtHeader(std::uint8_t type, std::uint8_t response, std::uint16_t sequence)
{
    return Bytes({type, 0, response, std::uint8_t(sequence >> 8), std::uint8_t(sequence & 0xFF)});
}

QByteArray PrtEbcdic(const char* text)
{
    static const CTermoraCodePage codePage(true);
    QByteArray bytes;
    for (const char* c = text; *c; ++c)
        bytes.append(char(codePage.ToHost(char16_t(*c))));
    return bytes;
}

// A BIND for an LU type 1 printer (SCS) with a 66 x 132 page.
const QByteArray kPrtBind = Bytes({0x31, 0x01, 0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00,
                                0x00, 0x87, 0x85, 0x87, 0x85, 0x01, 0x80, 0x00, 0x00,
                                0x00, 0x00, 0x18, 0x50, 0x42, 0x84, 0x00, 0x00});

// SCS: "HELLO" NL "SCS WORLD" NL, then FF.
QByteArray PrtScsJob()
{
    return PrtEbcdic("HELLO") + Bytes({0x15}) + PrtEbcdic("SCS WORLD") + Bytes({0x15, 0x0C});
}

// An LU3 print: Erase/Write with start print and 80-character lines, "LU3 LINE" at the start.
QByteArray PrtLu3Job()
{
    return Bytes({0xF5, 0x08 | 0x30}) + PrtEbcdic("LU3 LINE");
}

class PrinterSessionPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(folder.isValid());
        bed.SetFamily(kFamily3287, 24, 80);
        bed.profile->TelnetTerminalType = QStringLiteral("IBM-3287-1");
        bed.profile->LUname = QStringLiteral("PRTLU1");
        bed.profile->TerminalOptions |= termopt::TermoraEAssociate;
        printer.StartThread();
    }

    void Run(ScriptedLoopbackHost& host,
             const std::function<void(TestSession&)>& prepare = {})
    {
        peertest::ConnectUntilScriptEnds(bed, session, host, prepare);
    }

    // How many RESPONSE records were positive and how many negative with the data byte.
    static std::pair<int, int> CountResponses(const TelnetRecordHost& host, char negativeData)
    {
        int positive = 0;
        int negative = 0;
        for (const TelnetRecordHost::Unit& unit : host.afterRecords()) {
            const QByteArray& r = unit.bytes;
            if (unit.kind != TelnetRecordHost::Unit::Record || r.size() != 6
                || std::uint8_t(r[0]) != kPrtDataResponse)
                continue;
            if (r[2] == 0 && r[5] == 0)
                ++positive;
            else if (r[2] == 1 && r[5] == negativeData)
                ++negative;
        }
        return {positive, negative};
    }

    // The scripted TN3270E host: BIND, the SCS job and its PRINT-EOJ, the LU3 job and its
    // PRINT-EOJ, each record asking for a response.
    static Tn3270EHost::Script TwoJobs()
    {
        return {"PRTLU1", Bytes({kPrtFunctionBindImage, kPrtFunctionResponses}),
                {PrtHeader(kPrtDataBindImage, kPrtNoResponse, 0) + kPrtBind,
                 PrtHeader(kPrtDataScs, kPrtAlwaysResponse, 1) + PrtScsJob(),
                 PrtHeader(kPrtDataPrintEoj, kPrtAlwaysResponse, 2),
                 PrtHeader(kPrtData3270, kPrtAlwaysResponse, 3) + PrtLu3Job(),
                 PrtHeader(kPrtDataPrintEoj, kPrtAlwaysResponse, 4)}};
    }

    // The RESPONSE records the session sent, as "+ seq data" or "- seq data" in hex.
    static QStringList Responses(const TelnetRecordHost& host)
    {
        QStringList found;
        for (const TelnetRecordHost::Unit& unit : host.afterRecords()) {
            const QByteArray& r = unit.bytes;
            if (unit.kind != TelnetRecordHost::Unit::Record || r.size() < 6
                || std::uint8_t(r[0]) != kPrtDataResponse)
                continue;
            found.append(QString(r[2] == 0 ? u'+' : u'-') + u' '
                         + QString::fromLatin1(r.mid(3, 2).toHex()) + u' '
                         + QString::fromLatin1(r.mid(5).toHex(' ')));
        }
        return found;
    }

    // Each job the session handed to the frame, printed by the printer thread; the session's
    // job log hears its statuses. The final statuses.
    std::vector<int> PrintJobs()
    {
        std::vector<int> finals;
        for (const auto& held : bed.frame.printJobs) {
            PrinterThreadJob& job = *held;
            PrintJobRecorderWindow window;
            window.onStatus = [this](PrinterThreadJob& reported, int status) {
                session->Printer().OnPrintJobStatus(reported, status);
            };
            window.Address(job);
            printer.SubmitJob(job);
            platform::pumpUntil([&] { return window.ended(); }, kWaitMs);
            finals.push_back(window.lastStatus());
        }
        return finals;
    }

    // The job log without the time stamps.
    QStringList LogLines() const
    {
        QStringList lines;
        for (const QString& row : session->Printer().Log().Rows())
            lines.append(row.mid(9));
        return lines;
    }

    // The session's screen (its job log and status row) painted onto an image.
    QImage PaintJobLog()
    {
        session->Presentation().CreateFonts(0, 0);
        QImage image(session->Columns() * session->Presentation().CellWidth(),
                     (session->Rows() + 1) * session->Presentation().CellHeight(),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QtScreenPainter screen(painter, session->Presentation().Fonts(), QPoint());
        session->Presentation().Paint(screen, false);
        return image;
    }

    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir folder;
    SessionBed bed;
    std::unique_ptr<TestSession> session;
    CPrinterThreadSCS printer;
};

TEST_F(PrinterSessionPeerTest, ScsAndLu3JobsArriveAsNumberedPrintFiles)
{
    bed.profile->PrintOptions = printopt::ToDiskFile | printopt::NewFilePerJob;
    bed.profile->PrinterFile = folder.filePath(QStringLiteral("job.txt"));
    Tn3270EHost host(TwoJobs());
    Run(host);
    if (HasFatalFailure())
        return;

    // DEVICE-TYPE REQUEST IBM-3287-1 ASSOCIATE PRTLU1.
    ASSERT_FALSE(host.negotiation().empty());
    EXPECT_EQ(host.negotiation()[0].bytes, Bytes({2, 7}) + "IBM-3287-1" + Bytes({0}) + "PRTLU1");
    EXPECT_EQ(Responses(host).join(u'|').toStdString(),
              std::string("+ 0001 00|+ 0002 00|+ 0003 00|+ 0004 00"));

    ASSERT_EQ(bed.frame.printJobs.size(), 2u);
    EXPECT_EQ(PrintJobs(), (std::vector<int> {PrinterJobStatus::Printed, PrinterJobStatus::Printed}));
    const QString first = folder.filePath(QStringLiteral("job.000.txt"));
    const QString second = folder.filePath(QStringLiteral("job.001.txt"));
    EXPECT_EQ(Contents(first), QByteArray("HELLO\r\nSCS WORLD\r\n"));
    EXPECT_EQ(Contents(second), QByteArray("LU3 LINE") + QByteArray(72, ' ') + "\r\n");

    // "Printing queued" comes only when the thread was still busy with an earlier job.
    QStringList lines = LogLines();
    lines.removeIf([](const QString& line) { return line.endsWith(QStringLiteral("] Printing queued")); });
    const QStringList expected {
        QStringLiteral("3270P printer session connected. Waiting for work"),
        QStringLiteral("[1] Receiving print job"),
        QStringLiteral("[1] Receive complete"),
        QStringLiteral("[2] Receiving print job"),
        QStringLiteral("[2] Receive complete"),
        QStringLiteral("[1] Printing started"),
        QStringLiteral("[1] Printing page 1"),
        QStringLiteral("[1] Printing complete to file ") + first,
        QStringLiteral("[2] Printing started"),
        QStringLiteral("[2] Printing page 1"),
        QStringLiteral("[2] Printing complete to file ") + second,
    };
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The job log is the session's screen text, and what it paints.
    EXPECT_TRUE(session->ScreenText(0).contains(QStringLiteral("[1] Receive complete")));
    const QImage picture = PaintJobLog();
    std::set<QRgb> firstRow;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < session->Presentation().CellHeight(); ++y)
            firstRow.insert(picture.pixel(x, y));
    EXPECT_GT(firstRow.size(), 1u) << "the first log row is drawn";
    const QByteArray screenshots = qgetenv("TERMORA_SCREENSHOT_DIR");
    if (!screenshots.isEmpty()) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(screenshots) + QStringLiteral("/printer-session.png")));
    }
    // Closed before the host goes: its end would ask to reconnect.
    session.reset();
}

TEST_F(PrinterSessionPeerTest, AnScsJobIsPrintedOnACupsQueue)
{
    REQUIRE_PEER(CupsScheduler::missing());
    CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("prtq"))) << cups.describe().toStdString();
    bed.profile->PrinterName = QStringLiteral("prtq");
    Tn3270EHost host(TwoJobs());
    Run(host);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(bed.frame.printJobs.size(), 2u);
    bed.frame.printJobs.resize(1);
    EXPECT_EQ(PrintJobs(), std::vector<int> {PrinterJobStatus::Printed});
    ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("prtq"))) << cups.describe().toStdString();
    const std::optional<QString> pdf = cups.pdfText(QStringLiteral("prtq"));
    ASSERT_TRUE(pdf) << cups.describe().toStdString();
    const QString& text = *pdf;
    EXPECT_TRUE(text.contains(QStringLiteral("HELLO"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SCS WORLD"))) << text.toStdString();
    EXPECT_EQ(LogLines().last(), QStringLiteral("[1] Printing complete"));
    // Closed before the host goes: its end would ask to reconnect.
    session.reset();
}

TEST_F(PrinterSessionPeerTest, APrintFileThatCannotBeOpenedIsAnsweredNegatively)
{
    // A temporary folder where no file can be made (even by root).
    EnvironmentGuard tmpdir("TMPDIR", QByteArray("/proc"));
    Tn3270EHost host({"PRTLU1", Bytes({kPrtFunctionBindImage, kPrtFunctionResponses}),
                      {PrtHeader(kPrtDataBindImage, kPrtNoResponse, 0) + kPrtBind,
                       PrtHeader(kPrtDataScs, kPrtErrorResponse, 1) + PrtScsJob(),
                       PrtHeader(kPrtDataPrintEoj, kPrtAlwaysResponse, 2)}});
    Run(host);
    if (HasFatalFailure())
        return;
    // Intervention required, then the end of the (lost) job.
    EXPECT_EQ(Responses(host).join(u'|').toStdString(), std::string("- 0001 01|+ 0002 00"));
    EXPECT_TRUE(bed.frame.printJobs.empty());
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[0] ERROR: printer file "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("[0] Job flushed"));
    // Closed before the host goes: its end would ask to reconnect.
    session.reset();
}

// An LU3 write is answered once: negatively (operation check, 02) when it stops at a malformed
// order, and nothing of it is printed; once for the record when it runs past the buffer's end and
// the printer prints the full buffer before it writes on.
TEST_F(PrinterSessionPeerTest, AnLu3WriteIsAnsweredOnceWhetherMalformedOrWrapping)
{
    const QByteArray pastTheEnd = Bytes({0xF1, 0x08 | 0x30}) + QByteArray(24 * 80 + 80, char(0xC1));
    Tn3270EHost host({"PRTLU1", Bytes({kPrtFunctionBindImage, kPrtFunctionResponses}),
                      {PrtHeader(kPrtDataBindImage, kPrtNoResponse, 0) + kPrtBind,
                       // Erase/Write with start print, "A", an SBA with one address byte.
                       PrtHeader(kPrtData3270, kPrtAlwaysResponse, 1)
                           + Bytes({0xF5, 0x08 | 0x30, 0xC1, 0x11, 0x40}),
                       PrtHeader(kPrtData3270, kPrtAlwaysResponse, 2) + pastTheEnd,
                       PrtHeader(kPrtDataPrintEoj, kPrtAlwaysResponse, 3)}});
    Run(host);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Responses(host).join(u'|').toStdString(), std::string("- 0001 02|+ 0002 00|+ 0003 00"));
    // One job: the full buffer, then the buffer as the write left it (80 lines of "A" each time).
    ASSERT_EQ(bed.frame.printJobs.size(), 1u);
    const QByteArray line = QByteArray(80, 'A') + "\r\n";
    EXPECT_EQ(Contents(bed.frame.printJobs[0]->inputFiles.value(0)), line.repeated(2 * 24));
    session.reset();
}

// A job whose block could not be stored is lost: that block and every later one of the job are
// answered negatively (intervention required, 01) until the job ends; the next job prints.
TEST_F(PrinterSessionPeerTest, ALostJobsLaterBlocksAreAnsweredNegativelyUntilItEnds)
{
    const QByteArray large = PrtEbcdic("X").repeated(100 * 1024);
    Tn3270EHost host({"PRTLU1", Bytes({kPrtFunctionBindImage, kPrtFunctionResponses}),
                      {PrtHeader(kPrtDataBindImage, kPrtNoResponse, 0) + kPrtBind,
                       PrtHeader(kPrtDataScs, kPrtAlwaysResponse, 1) + PrtScsJob(),
                       PrtHeader(kPrtDataScs, kPrtAlwaysResponse, 2) + large,
                       PrtHeader(kPrtDataScs, kPrtAlwaysResponse, 3) + PrtScsJob(),
                       PrtHeader(kPrtDataScs, kPrtErrorResponse, 4) + PrtScsJob(),
                       PrtHeader(kPrtDataPrintEoj, kPrtAlwaysResponse, 5),
                       PrtHeader(kPrtDataScs, kPrtAlwaysResponse, 6) + PrtScsJob(),
                       PrtHeader(kPrtDataPrintEoj, kPrtAlwaysResponse, 7)}});
    {
        // The print file may not grow past 64 KiB: the large block's write fails.
        testsupport::ScopedFileSizeLimit limit(64 * 1024);
        Run(host);
    }
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Responses(host).join(u'|').toStdString(),
              std::string("+ 0001 00|- 0002 01|- 0003 01|- 0004 01|+ 0005 00|+ 0006 00|+ 0007 00"));
    ASSERT_EQ(bed.frame.printJobs.size(), 1u);
    EXPECT_EQ(Contents(bed.frame.printJobs[0]->inputFiles.value(0)), PrtScsJob());
    // The error line is long enough to go on in a second row.
    const QStringList lines = LogLines();
    EXPECT_GE(lines.size(), 6);
    EXPECT_EQ(lines.value(1), QStringLiteral("[1] Receiving print job"));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("[1] ERROR: printer file ")))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList {QStringLiteral("[1] Job flushed"), QStringLiteral("[2] Receiving print job"),
                            QStringLiteral("[2] Receive complete")}));
    session.reset();
}

// 100,000 one-byte jobs, each ended by PRINT-EOJ: the session keeps only as many jobs waiting for
// the printer thread as its limit lets it (here none ends, as no thread prints them), with their
// print files; every later job is refused (intervention required), and the job log says why.
TEST_F(PrinterSessionPeerTest, AFloodOfTinyJobsStopsAtTheJobsASessionMayHaveWaiting)
{
    QTemporaryDir spool;
    ASSERT_TRUE(spool.isValid());
    EnvironmentGuard tmpdir("TMPDIR", QFile::encodeName(spool.path()));
    constexpr int kJobs = 100000;
    std::vector<QByteArray> records {PrtHeader(kPrtDataBindImage, kPrtNoResponse, 0) + kPrtBind};
    for (int n = 0; n < kJobs; ++n) {
        records.push_back(PrtHeader(kPrtDataScs, kPrtAlwaysResponse, std::uint16_t(n)) + PrtEbcdic("A"));
        records.push_back(PrtHeader(kPrtDataPrintEoj, kPrtNoResponse, std::uint16_t(n)));
    }
    Tn3270EHost host({"PRTLU1", Bytes({kPrtFunctionBindImage, kPrtFunctionResponses}), std::move(records)});
    Run(host);
    if (HasFatalFailure())
        return;
    const int waiting = session->Printer().GetLimits().waitingJobs;
    ASSERT_GT(waiting, 0);
    EXPECT_EQ(CountResponses(host, 0x01), std::make_pair(waiting, kJobs - waiting));
    EXPECT_EQ(bed.frame.printJobs.size(), std::size_t(waiting));
    EXPECT_EQ(session->Printer().WaitingJobs(), waiting);
    EXPECT_EQ(QDir(spool.path()).entryList(QDir::Files).size(), waiting);
    const QStringList lines = LogLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("[%1] ERROR: %2 print jobs are waiting to print; job refused")
                                   .arg(kJobs)
                                   .arg(waiting)))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("[%1] Job flushed").arg(kJobs));

    // A job that has printed makes room for the next one.
    session->Printer().OnPrintJobStatus(*bed.frame.printJobs.front(), PrinterJobStatus::Printed);
    EXPECT_EQ(session->Printer().WaitingJobs(), waiting - 1);
    session.reset();
}

// A job that never ends (start of print, no PRINT-EOJ, data all the time) stops at its size
// limit: its print file is deleted, the block that passed the limit and every later one are
// refused (intervention required), and the job log says why.
TEST_F(PrinterSessionPeerTest, AnEndlessJobStopsAtItsSizeLimitAndLeavesNoFile)
{
    QTemporaryDir spool;
    ASSERT_TRUE(spool.isValid());
    EnvironmentGuard tmpdir("TMPDIR", QFile::encodeName(spool.path()));
    constexpr int kBlock = 16 * 1024;
    constexpr int kBlocks = 64;
    constexpr int kLimitBlocks = 16;
    std::vector<QByteArray> records {PrtHeader(kPrtDataBindImage, kPrtNoResponse, 0) + kPrtBind};
    for (int n = 1; n <= kBlocks; ++n)
        records.push_back(PrtHeader(kPrtDataScs, kPrtAlwaysResponse, std::uint16_t(n))
                          + PrtEbcdic("X").repeated(kBlock));
    Tn3270EHost host({"PRTLU1", Bytes({kPrtFunctionBindImage, kPrtFunctionResponses}), std::move(records)});
    Run(host, [](TestSession& s) {
        PrinterSession::Limits limits = s.Printer().GetLimits();
        limits.jobBytes = kLimitBlocks * kBlock;
        s.Printer().SetLimits(limits);
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CountResponses(host, 0x01), std::make_pair(kLimitBlocks, kBlocks - kLimitBlocks));
    EXPECT_TRUE(QDir(spool.path()).entryList(QDir::Files).isEmpty());
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("[1] Receiving print job"));
    EXPECT_EQ(lines[2], QStringLiteral("[1] ERROR: print job larger than %1 bytes; job flushed")
                            .arg(kLimitBlocks * kBlock));
    EXPECT_EQ(session->Printer().State(), PrinterSession::JobState::Receiving);
    // The job ends (here by its receive time-out): flushed, nothing printed.
    for (int tick = 0; tick < 10; ++tick)
        session->Printer().Tick();
    EXPECT_EQ(LogLines().last(), QStringLiteral("[1] Job flushed"));
    EXPECT_TRUE(bed.frame.printJobs.empty());
    session.reset();
}

TEST_F(PrinterSessionPeerTest, AFiveTwoFiftyPrinterPrintsItsHostsJob)
{
    bed.SetFamily(kFamily5250Printer, 24, 80);
    bed.profile->LUname = QStringLiteral("PRT01");
    bed.profile->PrintOptions = printopt::ToDiskFile;
    bed.profile->PrinterFile = folder.filePath(QStringLiteral("spool.txt"));
    // Start-up response 902 for PRT01 on SYSA; print data; the end of the job.
    const QByteArray startup = QByteArray(6, '\0') + PrtEbcdic("I902") + PrtEbcdic("SYSA    ")
        + PrtEbcdic("PRT01     ");
    Tn5250Host host({Bytes({3}) + "DEVNAME",
                     {Tn5250Host::GdsRecord(0, startup),
                      Tn5250Host::GdsRecord(1, PrtScsJob()),
                      Tn5250Host::GdsRecord(1, Bytes({0x00}))},
                     {}});
    Run(host);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(host.terminalType(), QByteArray("IBM-3812-1"));
    // Both print records were answered with an empty record, no error flag.
    int answers = 0;
    for (const TelnetRecordHost::Unit& unit : host.afterRecords()) {
        Tn5250Host::Header header;
        if (unit.kind == TelnetRecordHost::Unit::Record && Tn5250Host::ReadHeader(unit.bytes, header)) {
            EXPECT_EQ(header.flags & 0x80, 0) << unit.bytes.toHex(' ').toStdString();
            ++answers;
        }
    }
    EXPECT_EQ(answers, 2);
    ASSERT_EQ(bed.frame.printJobs.size(), 1u);
    EXPECT_EQ(PrintJobs(), std::vector<int> {PrinterJobStatus::Printed});
    EXPECT_EQ(Contents(folder.filePath(QStringLiteral("spool.txt"))),
              QByteArray("HELLO\r\nSCS WORLD\r\n"));
    const QStringList lines = LogLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("902 Session successfully started, Printer=PRT01, Host=SYSA"));
    EXPECT_EQ(lines[1], QStringLiteral("[1] Receiving print job"));
    EXPECT_EQ(lines[2], QStringLiteral("[1] Receive complete"));
    // Closed before the host goes: its end would ask to reconnect.
    session.reset();
}

} // namespace
