// Text pages printed by the printer thread on a queue of the private CUPS scheduler: the pages
// arrive as one PDF document with the job's lines in order, on the paper bin the job asked for.
#include "common/CommonStrings.h"
#include "common/printing/CPrinterThread.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/Printers.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "tests/peers/CupsJobPeerFixture.h"
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Each test runs in a fixture object of its own, so it gets a fresh scheduler and an empty
// "pageq". Jobs and output of one test cannot reach the next.
class CupsPageJobPeerTest : public CupsJobPeerFixture
{
protected:
    CupsPageJobPeerTest() : CupsJobPeerFixture(QStringLiteral("pageq")) {}

    // Hides the fixture's two-argument input(), hence the qualified call inside. The name is
    // fixed, so a second call in the same test overwrites the first file.
    QString input(const QByteArray& data)
    {
        return CupsJobPeerFixture::input(QStringLiteral("in.txt"), data);
    }
};

TEST_F(CupsPageJobPeerTest, PagesArriveAsOnePdfDocument)
{
    PrinterThreadJob job;
    job.printerName = QStringLiteral("pageq");
    job.title = QStringLiteral("Queue test");
    // The form feed splits the text into two pages: "alpha" and "beta" on the first, "gamma" on
    // the second.
    job.inputFiles = {input("alpha\nbeta\n\fgamma\n")};
    job.flags = PrinterJobFlags::LineFeedReturns;
    ASSERT_EQ(print(job), PrinterJobStatus::Printed);
    // PrintingPage comes once for each page, so the two pages give four statuses in all.
    EXPECT_EQ(window.statuses(),
              (std::vector<int>{PrinterJobStatus::Printing, PrinterJobStatus::PrintingPage,
                                PrinterJobStatus::PrintingPage, PrinterJobStatus::Printed}));
    // print() returns on the status the window received, while the filter and the device file are
    // the scheduler's work. Reading the output before the queue is idle could find it missing or
    // cut short.
    ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("pageq"))) << cups.describe().toStdString();
    const QByteArray document = cups.output(QStringLiteral("pageq"));
    ASSERT_TRUE(document.startsWith("%PDF")) << cups.describe().toStdString();

    // Without pdftotext the test ends here and passes on the PDF signature alone; the UTF-8 test
    // below fails instead.
    if (!QFile::exists(QStringLiteral("/usr/bin/pdftotext")))
        return;
    QProcess text;
    text.start(QStringLiteral("/usr/bin/pdftotext"),
               {cups.outputFile(QStringLiteral("pageq")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(kWaitMs));
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty. That is why the size is checked as at least 2.
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    ASSERT_GE(pages.size(), 2);
    // simplified() turns line breaks and layout spaces into single spaces: "alpha", "beta" on two
    // lines compare as "alpha beta".
    EXPECT_EQ(pages[0].simplified(), QStringLiteral("alpha beta"));
    EXPECT_EQ(pages[1].simplified(), QStringLiteral("gamma"));
}

// Text in UTF-8 prints as the characters it names, not as the Windows-1252 reading of its bytes.
TEST_F(CupsPageJobPeerTest, Utf8TextPrintsAsUtf8)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/pdftotext")))
        GTEST_FAIL() << "pdftotext (package poppler-utils) is not installed";
    PrinterThreadJob job;
    job.printerName = QStringLiteral("pageq");
    job.title = QStringLiteral("UTF-8 test");
    // In UTF-8 the é is the bytes C3 A9, which Windows-1252 reads as two characters. The ő has no
    // place in Windows-1252 at all, so only a real UTF-8 reading can print it.
    job.inputFiles = {input(QStringLiteral("caf\u00e9 \u20ac \u0151\n").toUtf8())};
    job.flags = PrinterJobFlags::LineFeedReturns;
    job.textCodePage = 65001;
    ASSERT_EQ(print(job), PrinterJobStatus::Printed);
    ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("pageq"))) << cups.describe().toStdString();
    QProcess text;
    text.start(QStringLiteral("/usr/bin/pdftotext"),
               {cups.outputFile(QStringLiteral("pageq")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(kWaitMs));
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).simplified(),
              QStringLiteral("caf\u00e9 \u20ac \u0151"));
}

TEST_F(CupsPageJobPeerTest, PaperBinBecomesTheJobsMediaSource)
{
    QStringList names;
    QList<std::uint16_t> numbers;
    ASSERT_EQ(GetPrinterBinNames(QStringLiteral("pageq"), QString(), names, numbers), 0);
    // names and numbers run in parallel: the index found by the text seen by users picks the bin
    // number the job needs. A missing name gives -1, which must be caught before numbers is
    // indexed.
    const qsizetype manual = names.indexOf(QString::fromLatin1(CupsScheduler::kOtherBinText));
    ASSERT_GE(manual, 0) << names.join(u',').toStdString();
    const QString expected = PaperSourceOfBin(QStringLiteral("pageq"), numbers[manual]);
    // A missing media-source reads as an empty string below; without this check it could equal an
    // empty expectation and the test would pass.
    ASSERT_FALSE(expected.isEmpty());

    PrinterThreadJob job;
    job.printerName = QStringLiteral("pageq");
    job.inputFiles = {input("bin\n")};
    job.paperBin = numbers[manual];
    ASSERT_EQ(print(job), PrinterJobStatus::Printed);
    ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("pageq"))) << cups.describe().toStdString();
    EXPECT_EQ(cups.newestJobAttributes(QStringLiteral("pageq")).value(QStringLiteral("media-source")),
              expected);
}

TEST_F(CupsPageJobPeerTest, UnknownQueueIsNotAvailable)
{
    PrinterThreadJob job;
    job.printerName = QStringLiteral("no-such-queue");
    job.inputFiles = {input("x\n")};
    EXPECT_EQ(print(job), PrinterJobStatus::PrinterNotAvailable);
    ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("pageq")));
    // The fixture's own queue exists all the same, so this shows that the job was not sent there
    // in place of the unknown one.
    EXPECT_TRUE(cups.output(QStringLiteral("pageq")).isEmpty());
}

} // namespace
