// A session's screen printed through QPrinter on a queue of the private CUPS scheduler: the queue
// receives one PDF page with the header line, the screen's text and the footer line, their
// variables expanded; the view's Print Screen prints at once, the profile's paper tray as the
// job's media source; Print Preview printed to a PDF file keeps the margins.
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "platform/ModalDialog.h"
#include "testsupport/PdfWords.h"
#include "testsupport/PeerRequired.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/printscreen/ScreenPrinter.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/tests/PreviewPrintedToPdf.h"

#include <QDialog>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A view whose active session is the test's.
class PrintView : public CTermoraView
{
public:
    PrintView() : CTermoraView(nullptr, QStringLiteral("Termora")) {}
    CTermoraSession* GetActiveSession() const override { return session; }
    CTermoraSession* session = nullptr;
};

// The scheduler with the test's queue, and a VT session whose screen shows one line.
class PrintScreenCupsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PEER(CupsScheduler::missing());
        ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
        ASSERT_TRUE(cups.addQueue(kQueue)) << cups.describe().toStdString();
        ASSERT_FALSE(QPrinterInfo::printerInfo(kQueue).isNull())
            << "Qt does not see the scheduler's queue";
        bed.SetFamily(kFamilyVt220, 24, 80);
    }

    std::unique_ptr<sessiontest::TestSession> Session(const QByteArray& line)
    {
        auto session = bed.MakeSession();
        session->ApplySettings();
        session->PretendConnected();
        session->InstallPersonality(kFamilyVt220);
        session->Presentation().CreateFonts(0, 0);
        session->Receive(line);
        return session;
    }

    const QString kQueue = QStringLiteral("screenq");
    CupsScheduler cups;
    sessiontest::SessionBed bed;
};

TEST_F(PrintScreenCupsPeerTest, TheScreenReachesTheQueueAsAPdfPageWithHeaderAndFooter)
{
    bed.profile->SetName(*bed.store, QStringLiteral("HOST1"));
    bed.profile->PrintScreenHeader = QStringLiteral("Screen of $SESSION");
    bed.profile->PrintScreenFooter = QStringLiteral("--- $SESSION end ---");
    auto session = Session(QByteArray("Queue peer line"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kQueue);
    printer.setDocName(session->GetName());
    ASSERT_TRUE(session->PrintScreens().PrintScreenOn(printer));
    ASSERT_TRUE(cups.waitUntilIdle(kQueue)) << cups.describe().toStdString();
    const std::optional<QString> pdf = cups.pdfText(kQueue);
    ASSERT_TRUE(pdf) << cups.describe().toStdString();
    const QString& text = *pdf;
    EXPECT_TRUE(text.contains(QStringLiteral("Screen of HOST1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Queue peer line"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--- HOST1 end ---"))) << text.toStdString();
}

// The view's Print Screen command prints at once on the session's printer, and the profile's
// paper tray reaches the queue as the job's media source: the manual feed (bin 4, the number a
// profile stores for it) of the queue's two bins.
TEST_F(PrintScreenCupsPeerTest, PrintScreenPrintsAtOnceFromThePaperTray)
{
    bed.profile->PrinterName = kQueue;
    bed.profile->PaperTray = 4;
    auto session = Session(QByteArray("Tray peer line"));
    PrintView view;
    view.session = session.get();
    ASSERT_TRUE(view.onCommand(57608, platform::kCommandNotify, nullptr));
    view.session = nullptr;

    ASSERT_TRUE(cups.waitUntilIdle(kQueue)) << cups.describe().toStdString();
    EXPECT_EQ(cups.newestJobAttributes(kQueue).value(QStringLiteral("media-source")),
              QStringLiteral("manual"))
        << cups.describe().toStdString();
    const std::optional<QString> pdf = cups.pdfText(kQueue);
    ASSERT_TRUE(pdf) << cups.describe().toStdString();
    EXPECT_TRUE(pdf->contains(QStringLiteral("Tray peer line"))) << pdf->toStdString();
}

// On a queue whose paper has unprintable edges, the page Print Preview prints to a PDF file keeps
// the profile's margins, as the page printed on the queue does: the text starts an inch from the
// paper's left and top edges in both.
TEST_F(PrintScreenCupsPeerTest, PrintPreviewToAPdfFileKeepsTheMarginsOfAQueueWithEdges)
{
    ASSERT_TRUE(QFile::exists(testsupport::kPdfToText))
        << "pdftotext (package poppler-utils) is missing";
    const QString edgeQueue = QStringLiteral("edgeq");
    QByteArray ppd = cups.passThroughPpd();
    ppd.replace("*ImageableArea A4: \"0 0 595 842\"", "*ImageableArea A4: \"18 18 577 824\"");
    ASSERT_TRUE(cups.addQueue(edgeQueue, ppd)) << cups.describe().toStdString();
    bed.profile->PrinterName = edgeQueue;
    std::fill(std::begin(bed.profile->PageMargins), std::end(bed.profile->PageMargins), 1000);
    auto session = Session(QByteArray("Margin peer line"));
    PrintView view;
    view.session = session.get();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previewed = folder.filePath(QStringLiteral("previewed.pdf"));
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&](QDialog& dialog) {
            return frametest::PrintToFile(dialog, previewed);
        });
    ASSERT_TRUE(view.onCommand(57609, platform::kCommandNotify, nullptr));
    ASSERT_TRUE(view.onCommand(57608, platform::kCommandNotify, nullptr));
    platform::setModalDialogHandler(previous);
    view.session = nullptr;
    ASSERT_TRUE(cups.waitUntilIdle(edgeQueue)) << cups.describe().toStdString();

    for (const QString& pdf : {previewed, cups.outputFile(edgeQueue)}) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<testsupport::PdfPage> pages = testsupport::pdfWords(pdf);
        ASSERT_EQ(pages.size(), 1u);
        const testsupport::PdfWord* word = pages[0].find(QStringLiteral("Margin"));
        ASSERT_NE(word, nullptr);
        EXPECT_GE(word->xMin, 72 - 0.5);
        EXPECT_LE(word->xMin, 72 + 3);
        EXPECT_GE(word->yMin, 72 - 0.5);
        EXPECT_LE(word->yMin, 72 + 6);
    }
}

} // namespace
