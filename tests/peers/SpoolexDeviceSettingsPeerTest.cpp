// A Spoolex queue's stored device settings on a queue of the private CUPS scheduler: a job the
// queue prints arrives at the scheduler with the copies, paper source and options the queue keeps.
#include "common/printing/PrinterDevMode.h"
#include "spoolex/tests/SpoolexPrintBed.h"
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "testsupport/PeerRequired.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kCupsQueue = QStringLiteral("pageq");

// Creates or empties the file and returns true only if it opens and takes the full count, so a
// short write fails too: for "hello\n" write must return 6. The file closes on return, which hands
// buffered bytes to the system before the job is added.
bool writeSpoolFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(SpoolexDeviceSettingsPeerTest, QueueSettingsReachTheScheduler)
{
    REQUIRE_PEER(CupsScheduler::missing());
    CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
    ASSERT_TRUE(cups.addQueue(kCupsQueue)) << cups.describe().toStdString();

    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing);
    CPrintQueue* queue = bed.app->GetOrCreateQueue(QStringLiteral("lp"), true);
    queue->SetOptions(CPrintQueue::kDefaultOptions | CPrintQueue::SuppressBanner);
    // Starts from what the scheduler's queue reports, so it must already exist there; only the
    // copies, the paper source and one added option differ from that.
    PrinterDeviceSettings settings;
    ASSERT_TRUE(GetPrinterDevMode(kCupsQueue, settings)) << cups.describe().toStdString();
    settings.copies = 2;
    settings.paperSource = QString::fromLatin1(CupsScheduler::kOtherBin);
    settings.options.append({QStringLiteral("Collate"), QStringLiteral("True")});
    queue->SetPrinter(kCupsQueue, PrinterDevModeToBytes(settings));
    // Stops here if the queue kept no settings from those bytes, before a job is printed without
    // them.
    ASSERT_TRUE(queue->DeviceSettings());

    // The job skips the network: both files go straight into the spool folder, and must be there
    // before AddJob names the control file. Its l line names this data file.
    ASSERT_TRUE(writeSpoolFile(queue->GetDataSpoolPath(QStringLiteral("dfA001host")), "hello\n"));
    ASSERT_TRUE(writeSpoolFile(queue->GetControlSpoolPath(QStringLiteral("cfA001host")),
                               "Hhost\nPbob\nldfA001host\nNreport.txt\n"));
    ASSERT_NE(bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA001host"), true), nullptr);
    ASSERT_TRUE(bed.waitForFinished(1, kWaitMs));
    // Spoolex finishing the job does not mean the scheduler has, so its output and attributes are
    // read only once it is idle.
    ASSERT_TRUE(cups.waitUntilIdle(kCupsQueue)) << cups.describe().toStdString();
    EXPECT_TRUE(cups.output(kCupsQueue).startsWith("%PDF")) << cups.describe().toStdString();

    const QMap<QString, QString> job = cups.newestJobAttributes(kCupsQueue);
    EXPECT_EQ(job.value(QStringLiteral("copies")), QStringLiteral("2"));
    EXPECT_EQ(job.value(QStringLiteral("InputSlot")), QString::fromLatin1(CupsScheduler::kOtherBin));
    // The scheduler keeps a true/false option as a boolean.
    EXPECT_EQ(job.value(QStringLiteral("Collate")).toLower(), QStringLiteral("true"));
}

} // namespace
