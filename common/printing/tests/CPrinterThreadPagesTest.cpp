/*
 * Prints small text jobs into a PDF and reads the pages back with pdftotext to check text,
 * positions and page shape. The tests call ProcessJob directly instead of queueing, so the final
 * status and the finished document are there when it returns. The fixture writes each job's data
 * to a new input file and addresses the job to a recorder window, whose list of statuses shows the
 * order of events and whose onStatus hook can change the job's record while it runs. Jobs share
 * one output path, so a test reads the pages before it runs its next job.
 */
#include "common/printing/CPrinterThread.h"

#include "common/CommonStrings.h"
#include "common/printing/PrintSetupPrompt.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/tests/PrintJobRecorderWindow.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/PdfWords.h"
#include "testsupport/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
namespace PageFlag = PrinterJobFlags;

namespace {

using testsupport::kPdfToText;
using testsupport::PdfPage;
using testsupport::PdfWord;
using testsupport::pdfWords;
using testsupport::runPdfToText;

// The text of each page, as pdftotext lays it out.
QStringList pdfPageTexts(const QString& pdf)
{
    // The last argument sends the text to standard output instead of a file, and -layout keeps the
    // arrangement of the page, so that a header's left and right parts stay on one line.
    QString text = QString::fromUtf8(runPdfToText({u"-layout"_s, pdf, u"-"_s}));
    // One piece at most is dropped from the end: "a\f\f" splits into "a" and two empty pieces, so
    // an empty second page still counts as a page.
    QStringList pages = text.split(u'\f');
    // pdftotext ends every page with a form feed.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The non-empty lines of a page without their outer blanks (pdftotext's indentation is only
// relative; positions are checked with pdfWords).
QStringList pdfLines(const QString& page)
{
    QStringList lines;
    for (const QString& line : page.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// Holds the printer, the window and a temporary folder for one test; the folder goes with its
// input files and PDF when the test ends.
class PageJobPdfTest : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a missing tool or folder is
    // reported once and not as a row of missing words.
    void SetUp() override
    {
        // tools/install-deps installs it: a machine without it cannot check the pages.
        ASSERT_TRUE(QFile::exists(kPdfToText)) << "pdftotext (package poppler-utils) is missing";
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(folder.isValid());
    }

    // A page job over the data, painted into the folder's out.pdf.
    PrinterThreadJob pdfJob(const QByteArray& data, std::uint32_t flags)
    {
        PrinterThreadJob job;
        // The counter gives every job of a test its own input file, so preparing a second job does
        // not overwrite the data of the first.
        const QString input = folder.filePath(u"in%1.txt"_s.arg(++inputs));
        EXPECT_TRUE(testfiles::writeBytes(input, data));
        job.inputFiles = {input};
        job.outputFile = pdf();
        job.flags = flags;
        window.Address(job);
        return job;
    }

    QString pdf() const { return folder.filePath(u"out.pdf"_s); }

    QTemporaryDir folder;
    CPrinterThread printer;
    PrintJobRecorderWindow window;
    int inputs = 0;
};

TEST_F(PageJobPdfTest, LinesAndPagesInOrder)
{
    // The form feed ends page one after its four lines, one of them empty, and the line feed at
    // the very end starts no third page. LineFeedReturns sends each line back to the first column.
    PrinterThreadJob job = pdfJob("first line\nsecond line\n\n  indented\n\fthird page\n",
                                  PageFlag::LineFeedReturns);
    ASSERT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
    // A page's status comes with its number; the statuses for the job as a whole carry 0.
    EXPECT_EQ(window.seen, (std::vector<std::pair<int, int>>{{PrinterJobStatus::Printing, 0},
                                                              {PrinterJobStatus::PrintingPage, 1},
                                                              {PrinterJobStatus::PrintingPage, 2},
                                                              {PrinterJobStatus::Printed, 0}}));
    const QStringList pages = pdfPageTexts(pdf());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pdfLines(pages[0]),
              (QStringList{u"first line"_s, u"second line"_s, u"indented"_s}));
    EXPECT_EQ(pdfLines(pages[1]), (QStringList{u"third page"_s}));
}

TEST_F(PageJobPdfTest, BannerPageThenHeaderedPages)
{
    PrinterThreadJob job = pdfJob("a\nb\nc\n", PageFlag::Banner | PageFlag::PageHeader |
                                                   PageFlag::LineFeedReturns);
    job.user = u"alice"_s;
    job.jobName = u"payroll"_s;
    job.title = u"Monthly"_s;
    // With four lines to a page the header uses up two, which leaves a and b for page 1 and c for
    // page 2.
    job.linesPerPage = 4;
    ASSERT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
    const QStringList pages = pdfPageTexts(pdf());
    ASSERT_EQ(pages.size(), 3);
    const QStringList banner = pdfLines(pages[0]);
    ASSERT_GE(banner.size(), 4) << pages[0].toStdString();
    EXPECT_TRUE(banner[0].startsWith(u"User:"_s) && banner[0].endsWith(u"alice"_s));
    EXPECT_TRUE(pages[0].contains(u"payroll"_s));
    // The banner carries the user and the job name but no page header.
    EXPECT_FALSE(pages[0].contains(u"Page"_s));
    const QStringList first = pdfLines(pages[1]);
    ASSERT_EQ(first.size(), 3);
    EXPECT_TRUE(first[0].startsWith(u"Monthly"_s) && first[0].endsWith(u"Page 1"_s));
    EXPECT_EQ(first.mid(1), (QStringList{u"a"_s, u"b"_s}));
    const QStringList second = pdfLines(pages[2]);
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[0].endsWith(u"Page 2"_s));
    EXPECT_EQ(second[1], u"c"_s);
    // The banner page is not a numbered page.
    std::vector<int> pageNumbers;
    // The job's own statuses are skipped. Though the PDF has three pages, the numbers left are 1
    // and 2.
    for (const auto& [status, page] : window.seen) {
        if (status == PrinterJobStatus::PrintingPage)
            pageNumbers.push_back(page);
    }
    EXPECT_EQ(pageNumbers, (std::vector<int>{1, 2}));
}

TEST_F(PageJobPdfTest, ColumnsCutTheLineAndLineFeedKeepsTheColumn)
{
    // No flags, so a line feed moves down without returning to the first column.
    PrinterThreadJob job = pdfJob("0123456789ABCDEF\nAB\nCD", 0);
    job.columns = 10;
    ASSERT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
    const std::vector<PdfPage> pages = pdfWords(pdf());
    ASSERT_EQ(pages.size(), 1u);
    const PdfWord* digits = pages[0].find(u"0123456789"_s);
    ASSERT_NE(digits, nullptr) << "the line is cut at the last column";
    // Ten characters of a fixed pitch give the width of one, which serves as the measure for the
    // next job in the same font.
    const double charWidth = (digits->xMax - digits->xMin) / 10;
    // After the cut line the column is 17 (beyond the page): "AB" is not drawn; then "CD" from
    // column 19 is not either. Only the first line shows.
    EXPECT_EQ(pages[0].words.size(), 1u);

    PrinterThreadJob kept = pdfJob("AB\nCD\n", 0);
    ASSERT_EQ(printer.ProcessJob(kept), PrinterJobStatus::Printed);
    const std::vector<PdfPage> keptPages = pdfWords(pdf());
    ASSERT_EQ(keptPages.size(), 1u);
    const PdfWord* ab = keptPages[0].find(u"AB"_s);
    const PdfWord* cd = keptPages[0].find(u"CD"_s);
    ASSERT_TRUE(ab && cd);
    // CD starts where AB stopped, two characters further right, and lies below it; y grows
    // downwards in these positions.
    EXPECT_NEAR(cd->xMin - ab->xMin, 2 * charWidth, 0.5);
    EXPECT_GT(cd->yMin, ab->yMax - 0.5);

    // A backspace in the last column: the character after it is drawn there, over the other.
    PrinterThreadJob last = pdfJob("ABCDE\bF\n", 0);
    // Five columns put E in the last one. The backspace steps back onto it, and F must be printed
    // there rather than cut off.
    last.columns = 5;
    ASSERT_EQ(printer.ProcessJob(last), PrinterJobStatus::Printed);
    const QStringList lastPages = pdfPageTexts(pdf());
    ASSERT_EQ(lastPages.size(), 1);
    // The two letters are looked for one by one, since pdftotext promises no order for glyphs
    // drawn over each other.
    EXPECT_TRUE(lastPages[0].contains(u'E') && lastPages[0].contains(u'F'))
        << lastPages[0].toStdString();
}

// A point is 1/72 inch, so a margin of 1000 thousandths of an inch and one of 2540 hundredths of a
// millimetre both put the text at 72 points. The top margins are set but not measured.
TEST_F(PageJobPdfTest, MarginsLinesPerInchAndWidthScaling)
{
    struct GeometryCase
    {
        const char* name;
        std::uint32_t flags;
        std::int32_t left;
        std::int32_t top;
        // In points from the left edge of the page, as pdftotext reports positions: 500
        // thousandths of an inch make 36.
        double expectedLeft;
        // Points between two lines; 0: not checked.
        double lineStep;
    };
    const std::vector<GeometryCase> cases = {
        {"one inch", 0, 1000, 500, 72.0, 0},
        {"metric 25.4 mm", PageFlag::MetricMargins, 2540, 1270, 72.0, 0},
        {"negative margin is the edge", 0, -2000, 0, 0.0, 0},
        {"six lines per inch", PageFlag::LinesPerInch, 500, 0, 36.0, 12.0},
        {"eight lines per inch metric", PageFlag::LinesPerInch | PageFlag::MetricMargins, 0, 0,
         0.0, 9.0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // LineFeedReturns puts Xb straight below Xa. The two words differ so that each can be
        // found by its text.
        PrinterThreadJob job = pdfJob("Xa\nXb\n", c.flags | PageFlag::LineFeedReturns);
        job.marginLeft = c.left;
        job.marginTop = c.top;
        // With this flag the font's number gives the line spacing in hundredths of a line per
        // inch: 600 makes 72 / 6 = 12 points between lines, 800 makes 72 / 8 = 9.
        if (c.flags & PageFlag::LinesPerInch)
            job.font = PrinterFont{u"Courier New"_s, c.lineStep == 12.0 ? 600 : 800};
        ASSERT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
        const std::vector<PdfPage> pages = pdfWords(pdf());
        ASSERT_EQ(pages.size(), 1u);
        const PdfWord* a = pages[0].find(u"Xa"_s);
        const PdfWord* b = pages[0].find(u"Xb"_s);
        ASSERT_TRUE(a && b) << runPdfToText({u"-bbox"_s, pdf(), u"-"_s}).toStdString();
        EXPECT_NEAR(a->xMin, c.expectedLeft, 1.0);
        // Without a fixed number of lines per inch the step depends on the font, so there is no
        // figure to compare with.
        if (c.lineStep > 0) {
            EXPECT_NEAR(b->yMin - a->yMin, c.lineStep, 0.3);
        }
    }

    // Width scaling: 20 columns fill the width between the margins.
    PrinterThreadJob wide = pdfJob("ABCDEFGHIJKLMNOPQRST\n", PageFlag::ScaleFontWidth);
    // Exactly as many columns as the text has letters, so the line should run from one margin to
    // the other: from 72 points to 72 points before the right edge.
    wide.columns = 20;
    wide.marginLeft = 1000;
    wide.marginRight = 1000;
    ASSERT_EQ(printer.ProcessJob(wide), PrinterJobStatus::Printed);
    const std::vector<PdfPage> pages = pdfWords(pdf());
    ASSERT_EQ(pages.size(), 1u);
    const PdfWord* line = pages[0].find(u"ABCDEFGHIJKLMNOPQRST"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->xMin, 72.0, 1.0);
    EXPECT_NEAR(line->xMax, pages[0].width - 72.0, 3.0);
}

// Compares width with height instead of fixed sizes, so the test does not depend on the default
// paper.
TEST_F(PageJobPdfTest, LandscapeTurnsThePage)
{
    PrinterThreadJob job = pdfJob("wide\n", PageFlag::Landscape);
    ASSERT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
    const std::vector<PdfPage> pages = pdfWords(pdf());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(pages[0].width, pages[0].height);
}

// The worker cannot show the print set-up dialog: it asks the job's window, which answers in the
// worker's record. A cancel there ends the job before its document; a landscape choice turns the
// pages.
TEST_F(PageJobPdfTest, PrintSetupIsAskedOfTheJobsWindow)
{
    const struct
    {
        const char* name;
        bool accept;
        int status;
        bool landscape;
    } cases[] = {
        {"cancelled", false, PrinterJobStatus::Aborted, false},
        {"landscape chosen", true, PrinterJobStatus::Printed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the PDF of an earlier case; otherwise the check for its existence could be
        // answered by an old file.
        QFile::remove(pdf());
        // The window is shared by the cases, and the checks below look at the first and second
        // status of this job alone.
        window.seen.clear();
        int dialogs = 0;
        // Answers the dialog in place of a user. It returns the handler it replaces, which is put
        // back once the job has ended.
        const platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&](QDialog& dialog) {
                // Counted before the type is checked, so a dialog of another kind also breaks the
                // expected count of one.
                ++dialogs;
                auto* print = qobject_cast<QPrintDialog*>(&dialog);
                if (!print)
                    return int(QDialog::Rejected);
                // Landscape is chosen in the cancelled case too; no page is reported there, so
                // flagsOnPage stays 0.
                print->printer()->setPageOrientation(QPageLayout::Landscape);
                return int(c.accept ? QDialog::Accepted : QDialog::Rejected);
            });
        std::uint32_t flagsOnPage = 0;
        // Plays the part of the job's window. The set-up is answered inside the call, in the
        // worker's record, and the flags are taken at the first page report, when the answer must
        // already be in them.
        window.onStatus = [&](PrinterThreadJob& record, int status) {
            if (status == PrinterJobStatus::AskPrintSetup)
                AnswerPrintSetup(record, nullptr,
                                 [](const QString&, PrinterDeviceSettings&) { return false; });
            if (status == PrinterJobStatus::PrintingPage)
                flagsOnPage = record.flags;
        };
        PrinterThreadJob job = pdfJob("page\n", PageFlag::PrintSetupDialog);
        EXPECT_EQ(printer.ProcessJob(job), c.status);
        // Restored before the checks, because a failing ASSERT leaves the test at once. Both this
        // handler and onStatus refer to variables of this pass of the loop and must not outlive
        // it.
        platform::setModalDialogHandler(previous);
        window.onStatus = nullptr;
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(window.statuses().front(), PrinterJobStatus::Printing);
        EXPECT_EQ(window.statuses().at(1), PrinterJobStatus::AskPrintSetup);
        EXPECT_EQ(QFile::exists(pdf()), c.accept);
        EXPECT_EQ((flagsOnPage & PageFlag::Landscape) != 0, c.landscape);
        if (c.accept) {
            const std::vector<PdfPage> pages = pdfWords(pdf());
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_GT(pages[0].width, pages[0].height);
        }
    }
}

// Without a window to ask, the job prints with the settings it came with.
TEST_F(PageJobPdfTest, PrintSetupWithoutAWindowPrintsAsGiven)
{
    PrinterThreadJob job = pdfJob("page\n", PageFlag::PrintSetupDialog);
    // Must follow pdfJob, which has addressed the job to the recorder window.
    job.notifyWindow = 0;
    EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
    EXPECT_TRUE(QFile::exists(pdf()));
}

TEST_F(PageJobPdfTest, CancelledJobLeavesNoDocument)
{
    // Three pages, so the cancel at the second one falls in the middle of the document.
    PrinterThreadJob job = pdfJob("p1\fp2\fp3", 0);
    window.onStatus = [](PrinterThreadJob& record, int status) {
        if (status == PrinterJobStatus::PrintingPage && record.page == 2)
            record.status = PrinterJobStatus::Aborted;
    };
    // The window's change to the record's status is taken up by the running job and becomes its
    // result. Page 1 was already under way, yet no file may remain.
    EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Aborted);
    EXPECT_EQ(window.seen.back().first, PrinterJobStatus::Aborted);
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(PageJobPdfTest, FailuresBeforeAndDuringTheDocument)
{
    PrinterThreadJob missing = pdfJob("x", 0);
    // The first input is readable and the second is missing: the whole job fails, and nothing of
    // the first is left as a document.
    missing.inputFiles.append(folder.filePath(u"not-there.txt"_s));
    EXPECT_EQ(printer.ProcessJob(missing), PrinterJobStatus::InputOpenFailed);
    EXPECT_FALSE(QFile::exists(pdf()));

    PrinterThreadJob unwritable = pdfJob("x", 0);
    // The input is good here, so the failure comes from the output, whose folder does not exist.
    unwritable.outputFile = folder.filePath(u"no/such/folder/out.pdf"_s);
    EXPECT_EQ(printer.ProcessJob(unwritable), PrinterJobStatus::StartDocumentFailed);

    // No queue to print on: the scheduler does not answer.
    EnvironmentGuard server("CUPS_SERVER", QByteArray("127.0.0.1:1"));
    PrinterThreadJob noQueue = pdfJob("x", 0);
    // pdfJob has set an output file. Without clearing it the job would be painted into the PDF and
    // would never look for the named printer.
    noQueue.outputFile.clear();
    noQueue.printerName = u"nowhere"_s;
    EXPECT_EQ(printer.ProcessJob(noQueue), PrinterJobStatus::PrinterNotAvailable);
}

} // namespace
