// A session's screen printed through QPrinter on a queue of the private CUPS scheduler: the queue
// receives one PDF page with the header line, the screen's text and the footer line, their
// variables expanded.
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "testsupport/PeerRequired.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/printscreen/ScreenPrinter.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PrintScreenCupsPeerTest, TheScreenReachesTheQueueAsAPdfPageWithHeaderAndFooter)
{
    REQUIRE_PEER(CupsScheduler::missing());
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (package poppler-utils) is not installed";
    CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("screenq"))) << cups.describe().toStdString();
    ASSERT_FALSE(QPrinterInfo::printerInfo(QStringLiteral("screenq")).isNull())
        << "Qt does not see the scheduler's queue";

    sessiontest::SessionBed bed;
    bed.SetFamily(kFamilyVt220, 24, 80);
    bed.profile->SetName(*bed.store, QStringLiteral("HOST1"));
    bed.profile->PrintScreenHeader = QStringLiteral("Screen of $SESSION");
    bed.profile->PrintScreenFooter = QStringLiteral("--- $SESSION end ---");
    auto session = bed.MakeSession();
    session->ApplySettings();
    session->PretendConnected();
    session->InstallPersonality(kFamilyVt220);
    session->CreateFonts(0, 0);
    session->Receive(QByteArray("Queue peer line"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("screenq"));
    printer.setDocName(session->GetName());
    ASSERT_TRUE(session->PrintScreens().PrintScreenOn(printer));
    ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("screenq"))) << cups.describe().toStdString();
    const QByteArray output = cups.output(QStringLiteral("screenq"));
    ASSERT_TRUE(output.startsWith("%PDF")) << cups.describe().toStdString();

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("queue.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(output) == output.size());
    file.close();
    QProcess convert;
    convert.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(convert.waitForFinished(int(kWaitMs)));
    const QString text = QString::fromUtf8(convert.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Screen of HOST1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Queue peer line"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--- HOST1 end ---"))) << text.toStdString();
}

} // namespace
