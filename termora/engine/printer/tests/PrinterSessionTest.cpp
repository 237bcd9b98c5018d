// A printer session's jobs against a port the test fills in: the job life and its log lines, the
// formats a job carries into the next one, the receive time-out, the print file that cannot be
// opened, the jobs' records (print to numbered files, the option bits), the printer thread's
// statuses as log lines and the job log's rows.
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/printer/ScsFormatScan.h"

#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/SessionTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace jf = PrinterJobFlags;

// A file that cannot be opened gives a marker text instead of an empty array, so that a lost print
// file is not mistaken for an empty one.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Holds one installed session whose port keeps the submitted jobs in a vector instead of printing
// them, so that a test can read each record and its input file after the job has ended.
class PrinterSessionTest : public ::testing::Test
{
protected:
    PrinterSessionTest()
    {
        PrinterSessionPort port;
        port.profile = [this]() -> const CTermoraSessionProfile& { return *bed.profile; };
        port.sessionName = [] { return QStringLiteral("PRT1"); };
        // Names pass through unchanged, so a test finds in the job's record exactly the text it
        // put into the profile, plus what the session itself adds.
        port.expandFileName = [](const QString& name) { return name; };
        port.hostCodePageFile = [] { return QStringLiteral("cp037.txt"); };
        port.doubleByteHostCodePage = [] { return false; };
        port.ansiCodePage = [] { return 1252u; };
        // True tells the session that the job was taken. The vector owns the record from here on,
        // which keeps it readable until the test clears the vector or ends.
        port.submitJob = [this](std::unique_ptr<PrinterThreadJob> job) {
            jobs.push_back(std::move(job));
            return true;
        };
        port.logText = [this](const QString& line) { sessionLog.append(line); };
        port.trace = [](const QString&) {};
        port.logChanged = [this] { ++repaints; };
        port.showStatus = [this](const QString& text) { status = text; };
        port.rows = [] { return 24; };
        port.columns = [] { return 80; };
        port.owner = 42;
        printer = std::make_unique<PrinterSession>(std::move(port));
        // This writes the first log line, so in the tests below the lines of a job begin at index
        // 1.
        printer->Install(true);
    }

    // No printer thread runs here to act on DeleteInputFiles, so the files are removed by hand.
    // Those of jobs a test has cleared from the vector go with the temporary folder.
    ~PrinterSessionTest() override
    {
        for (const auto& job : jobs)
            for (const QString& file : job->inputFiles)
                QFile::remove(file);
    }

    // The job log's lines without their time stamps.
    QStringList LogLines() const
    {
        QStringList lines;
        // The stamp is hh:mm:ss and a space, 9 characters; a continuation row loses its 9 blanks
        // in the same way.
        for (const QString& row : printer->Log().Rows())
            lines.append(row.mid(9));
        return lines;
    }

    // Takes hex digits, so "c1c2" sends the two bytes C1 and C2. The result is false when the
    // session refuses the block.
    bool Scs(const QByteArray& hex)
    {
        return printer->ReceivePrintData(QByteArray::fromHex(hex), PrintDataKind::Scs);
    }

    sessiontest::SessionBed bed;
    QTemporaryDir temp;
    // Built from the path of temp, so it has to be declared after it. It makes the session's print
    // files land in that folder.
    EnvironmentGuard tmpdir {"TMPDIR", temp.path()};
    std::vector<std::unique_ptr<PrinterThreadJob>> jobs;
    QStringList sessionLog;
    int repaints = 0;
    QString status;
    // Declared last so that it is destroyed first, while the members that its port's callbacks
    // write to still exist.
    std::unique_ptr<PrinterSession> printer;
};

// Two blocks make one job: both land in the same file, and nothing is submitted before
// FinishPrintJob.
TEST_F(PrinterSessionTest, AJobIsReceivedIntoAFileAndHandedToThePrinterThreadAtItsEnd)
{
    // No page size in the profile: 66 lines of 132 columns.
    bed.profile->PageLines = 0;
    bed.profile->PageColumns = 0;
    EXPECT_TRUE(Scs("c1c2"));
    EXPECT_TRUE(Scs("c3"));
    EXPECT_EQ(printer->State(), PrinterSession::JobState::Receiving);
    EXPECT_TRUE(jobs.empty());
    printer->FinishPrintJob(true);
    EXPECT_EQ(printer->State(), PrinterSession::JobState::NoJob);
    ASSERT_EQ(jobs.size(), 1u);
    const PrinterThreadJob& job = *jobs[0];
    ASSERT_EQ(job.inputFiles.size(), 1);
    EXPECT_TRUE(job.inputFiles[0].startsWith(temp.path()));
    EXPECT_EQ(Contents(job.inputFiles[0]), QByteArray::fromHex("c1c2c3"));
    // ScaleFontWidth is there without any option asking for it; it is the NoFontWidthScaling
    // option that takes it away.
    EXPECT_EQ(job.flags, jf::ScsData | jf::DeleteInputFiles | jf::ScaleFontWidth);
    EXPECT_EQ(job.codePageFile, QStringLiteral("cp037.txt"));
    EXPECT_EQ(job.title, QStringLiteral("PRT1"));
    EXPECT_EQ(job.jobNumber, 1);
    EXPECT_EQ(job.owner, 42u);
    EXPECT_EQ(job.linesPerPage, 66);
    EXPECT_EQ(job.columns, 132);
    EXPECT_EQ(LogLines(), (QStringList {
        QStringLiteral("3270P printer session connected. Waiting for work"),
        QStringLiteral("[1] Receiving print job"), QStringLiteral("[1] Receive complete")}));
    // Ending again without a job does nothing.
    printer->FinishPrintJob(true);
    EXPECT_EQ(jobs.size(), 1u);
}

// An LU3 print of fixed line lengths sets the job's page; a later print in the profile's format
// puts the job back on the profile's page, and the printer thread gets that page.
TEST_F(PrinterSessionTest, TheProfilesPageReturnsAfterAFixedLinePrint)
{
    bed.profile->PageLines = 60;
    bed.profile->PageColumns = 100;
    printer->StartJob();
    // Both numbers differ from the profile's 60 and 100, so a value left over from this page would
    // show in the job's record.
    printer->SetJobPage(32767, 40);
    EXPECT_EQ(printer->JobColumns(), 40);
    printer->UseProfilePage();
    EXPECT_EQ(printer->JobColumns(), 100);
    EXPECT_TRUE(printer->ReceivePrintData("HELLO\r\n", PrintDataKind::Text));
    printer->FinishPrintJob(true);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->linesPerPage, 60);
    EXPECT_EQ(jobs[0]->columns, 100);
}

TEST_F(PrinterSessionTest, TheLastFormatsStartTheNextJobUnlessItBringsItsOwn)
{
    // Hex text, not bytes: 2B, the code C1, a count of 2 that covers itself and one parameter, and
    // the parameter 50.
    const QByteArray shf = "2bc10250";
    const QByteArray svf = "2bc20242";
    Scs(shf + svf + "c1");
    printer->FinishPrintJob(true);
    Scs("c2");
    printer->FinishPrintJob(true);
    const QByteArray ownSvf = "2bc20201";
    Scs(ownSvf + "c3");
    printer->FinishPrintJob(true);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(Contents(jobs[0]->inputFiles[0]).toHex(), shf + svf + "c1");
    // The second job brought no formats, so both saved ones stand before its data. The vertical
    // one is written first, whatever order the host sent them in.
    EXPECT_EQ(Contents(jobs[1]->inputFiles[0]).toHex(), svf + shf + "c2");
    // Only the vertical format is replaced by the job's own. The horizontal one still comes from
    // the first job, since the second one, which had none, did not clear it.
    EXPECT_EQ(Contents(jobs[2]->inputFiles[0]).toHex(), shf + ownSvf + "c3");
}

TEST_F(PrinterSessionTest, AJobLeftOpenEndsAfterTheReceiveTimeOut)
{
    struct Case {
        int profileSeconds;
        int ticks;
    };
    // 0 in the profile: 10 seconds.
    for (const Case c : {Case {0, 10}, Case {3, 3}}) {
        SCOPED_TRACE(c.profileSeconds);
        bed.profile->PrinterReceiveTimeout = c.profileSeconds;
        // The vector still holds the job of the case before, which would make the emptiness check
        // below fail.
        jobs.clear();
        Scs("c1");
        // Stops one tick short of the time-out: for 3 seconds, two ticks here must leave the job
        // open and the third one below ends it.
        for (int tick = 1; tick < c.ticks; ++tick)
            printer->Tick();
        EXPECT_TRUE(jobs.empty());
        printer->Tick();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(printer->State(), PrinterSession::JobState::NoJob);
        // The job number in front differs between the two cases, so only the end of the line is
        // compared.
        EXPECT_TRUE(LogLines().last().endsWith(QStringLiteral("] Receive timed out")));
    }
}

TEST_F(PrinterSessionTest, APrintFileThatCannotBeOpenedLosesTheJobAndSaysSo)
{
    // A temporary folder where no file can be made (even by root).
    EnvironmentGuard unwritable {"TMPDIR", QByteArray("/proc")};
    EXPECT_FALSE(Scs("c1"));
    // The rest of the job is refused as well; its end prints nothing.
    EXPECT_FALSE(Scs("c2"));
    printer->FinishPrintJob(true);
    EXPECT_TRUE(jobs.empty());
    const QStringList lines = LogLines();
    // The connection line, one error and one flush: the second refused block adds no line of its
    // own.
    ASSERT_EQ(lines.size(), 3);
    // The number is still 0 because a job whose file never opened does not use one up.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[0] ERROR: printer file "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" open failed")));
    EXPECT_EQ(lines[2], QStringLiteral("[0] Job flushed"));
}

TEST_F(PrinterSessionTest, ALostJobEndsAtTheReceiveTimeOutAndTheNextOnePrints)
{
    {
        // The guard lives only in this inner block, so that the next job opens its file in the
        // fixture's folder again.
        EnvironmentGuard unwritable {"TMPDIR", QByteArray("/proc")};
        EXPECT_FALSE(Scs("c1"));
    }
    // The countdown has to run for a lost job too. Otherwise a host that never ends the job would
    // have every later block refused.
    for (int tick = 0; tick < 10; ++tick)
        printer->Tick();
    EXPECT_EQ(printer->State(), PrinterSession::JobState::NoJob);
    // A lost job that times out is logged as flushed, not as timed out, since nothing of it is
    // handed on.
    EXPECT_EQ(LogLines().last(), QStringLiteral("[0] Job flushed"));
    EXPECT_TRUE(Scs("c2"));
    printer->FinishPrintJob(true);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(Contents(jobs[0]->inputFiles[0]), QByteArray::fromHex("c2"));
}

TEST_F(PrinterSessionTest, NumberedPrintFilesAreNamedAsTextAndAppendModeAppendsAfterTheFirst)
{
    // The %s and %d would be replaced if the name ever served as a format string; they must come
    // out as they are. The dot matters as well, because the number goes in front of the extension.
    bed.profile->PrinterFile = QStringLiteral("/out/100%s %d/job.prn");
    bed.profile->PrintOptions = printopt::ToDiskFile | printopt::NewFilePerJob;
    for (int i = 0; i < 2; ++i) {
        Scs("c1");
        printer->FinishPrintJob(true);
    }
    // The file name stays the same, so the session's count stands at 2 and neither of the next
    // jobs is the first one for this file.
    bed.profile->PrintOptions = printopt::ToDiskFile;
    for (int i = 0; i < 2; ++i) {
        Scs("c1");
        printer->FinishPrintJob(true);
    }
    // A new name starts counting again.
    bed.profile->PrinterFile = QStringLiteral("/out/other");
    bed.profile->PrintOptions = printopt::ToDiskFile | printopt::NewFilePerJob;
    Scs("c1");
    printer->FinishPrintJob(true);
    ASSERT_EQ(jobs.size(), 5u);
    const std::uint32_t create = PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenCreate;
    // Numbered jobs create their file, while the two appending ones open it without the create
    // bit. The number has three digits and goes to the end of a name that has no extension, as in
    // the last row.
    const struct {
        const char* file;
        std::uint32_t mode;
    } expected[] {
        {"/out/100%s %d/job.000.prn", create},
        {"/out/100%s %d/job.001.prn", create},
        {"/out/100%s %d/job.prn", PrinterThreadJob::FileOpenWrite},
        {"/out/100%s %d/job.prn", PrinterThreadJob::FileOpenWrite},
        {"/out/other.000", create},
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i]->outputFile.toStdString(), std::string(expected[i].file));
        EXPECT_EQ(jobs[i]->fileOpenMode, expected[i].mode);
        EXPECT_TRUE(jobs[i]->flags & jf::PrintToFile);
        // A job that goes to a file carries no printer name.
        EXPECT_TRUE(jobs[i]->printerName.isEmpty());
    }
}

TEST_F(PrinterSessionTest, ProfileOptionsBecomeJobFlags)
{
    struct Case {
        std::uint32_t options;
        std::uint32_t flags;
    };
    const std::uint32_t base = jf::ScsData | jf::DeleteInputFiles;
    // Each row also sets NoFontWidthScaling, which keeps ScaleFontWidth out of the result, so that
    // what is added to base comes from the row's other option.
    const Case cases[] {
        {printopt::NoFontWidthScaling, base},
        {printopt::NoFontWidthScaling | printopt::Landscape, base | jf::Landscape},
        {printopt::NoFontWidthScaling | printopt::MetricMargins, base | jf::MetricMargins},
        {printopt::NoFontWidthScaling | printopt::RawData, base | jf::Raw},
        {printopt::NoFontWidthScaling | printopt::NoInitialFormFeed, base | jf::SkipBlankPages},
        {printopt::NoFontWidthScaling | printopt::FinalFormFeed, base | jf::AppendFormFeed},
        {printopt::NoFontWidthScaling | printopt::DiscardTransparency, base | jf::ScsDropTransparent},
        {printopt::NoFontWidthScaling | printopt::NoTransparencyTranslation,
         base | jf::ScsPassTransparent},
        {printopt::NoFontWidthScaling | printopt::HexPassThrough, base | jf::HexEscapes | jf::Raw},
    };
    // The markers are set for all rows and stand in each job's data, but only the HexPassThrough
    // row may react to them: it gets HexEscapes from the option and Raw from the marker found.
    bed.profile->HexPassThroughStart = QStringLiteral("<<");
    bed.profile->HexPassThroughEnd = QStringLiteral(">>");
    bed.profile->PageMargins[0] = 2500;
    // Hex digits as text, which become the two bytes 1B and 45, the latter being the letter E.
    bed.profile->PrintScreenHeader = QStringLiteral("1B 45");
    bed.profile->PrinterName = QStringLiteral("queue1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        bed.profile->PrintOptions = c.options;
        jobs.clear();
        // The hex pass-through marker in the data makes the job raw.
        printer->ReceivePrintData("a<<41>>", PrintDataKind::Scs);
        printer->FinishPrintJob(false);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0]->flags, c.flags);
        EXPECT_EQ(jobs[0]->marginLeft, 2500);
        EXPECT_EQ(jobs[0]->printerName, QStringLiteral("queue1"));
        // Only the RawData option brings the header bytes; a job made raw by the marker has none.
        // The literal is in two parts because E is a hex digit and would otherwise be read as part
        // of the \x escape.
        EXPECT_EQ(jobs[0]->initBytes, (c.options & printopt::RawData) ? QByteArray("\x1b" "E")
                                                                       : QByteArray());
    }
}

// The hex pass-through start marker makes a job raw wherever the host's blocks cut it.
TEST_F(PrinterSessionTest, AHexMarkerAcrossTwoBlocksMakesTheJobRaw)
{
    bed.profile->PrintOptions = printopt::HexPassThrough;
    // Three characters, so that a block can end after the first or the second of them.
    bed.profile->HexPassThroughStart = QStringLiteral("<<<");
    bed.profile->HexPassThroughEnd = QStringLiteral(">>");
    // All rows hold three "<" in total, so counting them is not enough: they must be adjacent. In
    // the third row the beginning of the marker has to be carried over more than one block end,
    // and in the last two rows a "b" breaks it.
    const struct {
        std::vector<QByteArray> blocks;
        bool raw;
    } cases[] {
        {{"a<", "<<41>>"}, true},
        {{"a<<", "<41>>"}, true},
        {{"a", "<", "<", "<41>>"}, true},
        {{"a<<", "b<41>>"}, false},
        {{"a<", "<", "b<"}, false},
    };
    // The raw rows come first, so a marker still remembered from an earlier job would make the
    // last two rows fail.
    for (const auto& c : cases) {
        jobs.clear();
        for (const QByteArray& block : c.blocks)
            printer->ReceivePrintData(block, PrintDataKind::Text);
        printer->FinishPrintJob(false);
        ASSERT_EQ(jobs.size(), 1u);
        // The message reads blocks[1], so a new row needs at least two blocks.
        EXPECT_EQ((jobs[0]->flags & jf::Raw) != 0, c.raw) << c.blocks.size() << c.blocks[1].data();
    }
}

TEST_F(PrinterSessionTest, ThePrinterThreadsStatusesBecomeLogLines)
{
    struct Case {
        int status;
        std::uint32_t flags;
        int error;
        const char* line;
    };
    const Case cases[] {
        {PrinterJobStatus::Queued, 0, 0, "[7] Printing queued"},
        {PrinterJobStatus::Printing, 0, 0, "[7] Printing started"},
        {PrinterJobStatus::PrintingPage, 0, 0, "[7] Printing page 2"},
        {PrinterJobStatus::Printed, 0, 0, "[7] Printing complete"},
        {PrinterJobStatus::Printed, jf::PrintToFile, 0, "[7] Printing complete to file /out/f"},
        {PrinterJobStatus::Aborted, 0, 0, "[7] Printing complete (aborted)"},
        {PrinterJobStatus::PrinterNotAvailable, 0, 0, "[7] ERROR: Printing failed: printer not available"},
        {PrinterJobStatus::StartDocumentFailed, 0, 0, "[7] ERROR: Printing failed: StartDoc() failed"},
        {PrinterJobStatus::OutputOpenFailed, 0, 0, "[7] ERROR: Printing failed: unknown error"},
    };
    for (const Case& c : cases) {
        // This record never went through submitJob, so the session must also log a status for a
        // job it is not waiting for.
        PrinterThreadJob job;
        job.jobNumber = 7;
        // The page and the output file are set for all rows, but the page shows only in the
        // PrintingPage line and the file only with PrintToFile.
        job.page = 2;
        job.flags = c.flags;
        // With an error of 0 there is no system error to name, so the row of the failed open ends
        // in "unknown error".
        job.error = c.error;
        job.outputFile = QStringLiteral("/out/f");
        printer->OnPrintJobStatus(job, c.status);
        EXPECT_EQ(LogLines().last().toStdString(), std::string(c.line));
    }
    // Other statuses came after page 2, so the text still standing here shows that those lines did
    // not go to the status display.
    EXPECT_EQ(status, QStringLiteral("[7] Printing page 2"));
    // The lines also went to the session log, each with CR LF.
    EXPECT_TRUE(sessionLog.last().endsWith(QStringLiteral("unknown error\r\n")));
}

TEST_F(PrinterSessionTest, ALongLineGoesOnInRowsIndentedByTheStampAndOldRowsLeave)
{
    // 170 characters on a screen of 80 columns: 9 go to the stamp, so the rows take 71, 71 and 28
    // characters. With the connection line that makes 4 rows.
    const QString text = QString(100, u'x') + QString(70, u'y');
    printer->AddLogLine(text);
    const QStringList rows = printer->Log().Rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d $")).match(rows[1].left(9)).hasMatch());
    QString joined = rows[1].mid(9);
    for (int i = 2; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].left(9), QString(9, u' '));
        EXPECT_LE(rows[i].size(), 80);
        joined += rows[i].mid(9);
    }
    EXPECT_EQ(joined, text);
    // 4 rows and 30 more make 34, past the 24 rows of the screen, so the 10 oldest must leave.
    for (int i = 0; i < 30; ++i)
        printer->AddLogLine(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(printer->Log().Rows().size(), 24);
    EXPECT_TRUE(printer->Log().Rows().last().endsWith(QStringLiteral("line 29")));
}

TEST(ScsFormatScanTest, FindsTheFormatsAndNeverReadsPastTheBlock)
{
    struct Case {
        const char* name;
        const char* block;
        const char* horizontal;
        const char* vertical;
    };
    // In the set attribute row, 28 takes the first 2B C1 as its two bytes, and the real command
    // starts at the fourth byte. In the cut-off row a count of 5 asks for 2 + 5 = 7 bytes where
    // only 6 are left.
    const Case cases[] {
        {"both", "c12bc10250c22bc2024201", "2bc10250", "2bc20242"},
        {"the last of a kind", "2bc202012bc20202", "", "2bc20202"},
        {"inside transparent data", "35042bc20201c1", "", ""},
        {"inside ATRN data", "03022bc1", "", ""},
        {"after set attribute", "282bc12bc1020a", "2bc1020a", ""},
        {"cut off by the block end", "2bc105010203", "", ""},
        {"a count past the block", "35ff2bc20201", "", ""},
        {"a lone command byte", "c12b", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScsFormatScan found = ScsFormatScan::Scan(QByteArray::fromHex(c.block));
        EXPECT_EQ(found.horizontal.toHex(), QByteArray(c.horizontal));
        EXPECT_EQ(found.vertical.toHex(), QByteArray(c.vertical));
    }
}

} // namespace
