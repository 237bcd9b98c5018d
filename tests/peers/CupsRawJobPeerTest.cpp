// Raw jobs printed by the printer thread on a queue of the private CUPS scheduler: the queue's
// device file receives exactly the bytes the job sent, and a cancelled job leaves nothing there.
#include "common/CommonStrings.h"
#include "common/printing/CPrinterThread.h"
#include "common/printing/CupsConnection.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterDevMode.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "tests/peers/CupsJobPeerFixture.h"
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Also names the device file: the scheduler writes this queue's output to out/rawq.prn.
const QString kRawQueue = QStringLiteral("rawq");

// The states of the queue's jobs, oldest first.
std::vector<ipp_jstate_t> rawQueueJobStates()
{
    // An empty result means either no jobs or no connection, so callers must check the size before
    // they use an element.
    std::vector<ipp_jstate_t> states;
    http_t* http = ConnectToCupsServer();
    if (!http)
        return states;
    cups_job_t* jobs = nullptr;
    // The ALL selection includes finished jobs; a cancelled one would be absent from the active
    // list. On failure the count is negative, and then the loop does not run.
    const int count =
        cupsGetJobs2(http, &jobs, kRawQueue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        states.push_back(jobs[i].state);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return states;
}

class CupsRawJobPeerTest : public CupsJobPeerFixture
{
protected:
    CupsRawJobPeerTest() : CupsJobPeerFixture(kRawQueue) {}
};

TEST_F(CupsRawJobPeerTest, QueueReceivesTheRawBytesWithLineFeedsAsCrLf)
{
    PrinterThreadJob job;
    job.printerName = kRawQueue;
    job.title = QStringLiteral("raw test");
    job.flags = PrinterJobFlags::Raw | PrinterJobFlags::LineFeedReturns;
    // The literal is split because E is a hex digit: written together, the escape would swallow
    // it.
    job.initBytes = QByteArray("\x1b" "E", 2);
    job.termBytes = "\f";
    // The length 6 is given because the data holds a NUL, where a plain string conversion would
    // stop: A, B, LF, C, NUL, FF.
    job.inputFiles = {input(QStringLiteral("a.txt"), QByteArray("AB\nC\0\xff", 6)),
                      input(QStringLiteral("b.txt"), "D\n")};
    ASSERT_EQ(print(job), PrinterJobStatus::Printed) << cups.describe().toStdString();
    EXPECT_EQ(window.statuses(), (std::vector<int>{2, 4}));
    ASSERT_TRUE(cups.waitUntilIdle(kRawQueue)) << cups.describe().toStdString();
    // The init and term bytes surround each file, not the job as a whole. The first file gives 10
    // bytes (ESC E, AB, CR LF, C, NUL, FF, form feed), the second 6 (ESC E, D, CR LF, form feed),
    // 16 together. NUL and FF pass unchanged; the line feeds gain a CR.
    EXPECT_EQ(cups.output(kRawQueue), QByteArray("\x1b" "EAB\r\nC\0\xff\f\x1b" "ED\r\n\f", 16));
}

TEST_F(CupsRawJobPeerTest, UnknownQueueIsNotAvailable)
{
    PrinterThreadJob job;
    job.printerName = QStringLiteral("no-such-queue");
    job.flags = PrinterJobFlags::Raw;
    job.inputFiles = {input(QStringLiteral("a.txt"), "A")};
    EXPECT_EQ(print(job), PrinterJobStatus::PrinterNotAvailable);
    // The reason is left in the job record itself, next to the status the window receives.
    EXPECT_NE(job.error, 0);
}

TEST_F(CupsRawJobPeerTest, CancelledJobIsCancelledInTheQueue)
{
    PrinterThreadJob job;
    job.printerName = kRawQueue;
    job.flags = PrinterJobFlags::Raw;
    job.inputFiles = {input(QStringLiteral("a.txt"), "first"),
                      input(QStringLiteral("b.txt"), "second")};
    // The test cancels by writing Aborted into the job's record when Printing is reported. The
    // handler must be set before print(), which returns only after the job has ended or the wait
    // has run out.
    window.onStatus = [&](PrinterThreadJob& record, int status) {
        if (status == PrinterJobStatus::Printing)
            record.status = PrinterJobStatus::Aborted;
    };
    EXPECT_EQ(print(job), PrinterJobStatus::Aborted);
    ASSERT_TRUE(cups.waitUntilIdle(kRawQueue)) << cups.describe().toStdString();
    // An idle queue does not tell a cancelled job from a completed one, as both have left the
    // active list. The state does. Two input files still make one job, hence the size of 1.
    const std::vector<ipp_jstate_t> states = rawQueueJobStates();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.front(), IPP_JSTATE_CANCELED);
    EXPECT_FALSE(cups.output(kRawQueue).contains("first"));
}

TEST_F(CupsRawJobPeerTest, DeviceSettingsComeFromTheQueue)
{
    // Sets defaults on the queue itself, so the values read below can come only from the
    // scheduler. In IPP, orientation 4 is landscape.
    ASSERT_TRUE(cups.client(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), kRawQueue, QStringLiteral("-o"),
                             QStringLiteral("orientation-requested-default=4"),
                             QStringLiteral("-o"), QStringLiteral("copies-default=3")}))
        << cups.describe().toStdString();
    PrinterDeviceSettings settings;
    ASSERT_TRUE(GetPrinterDevMode(kRawQueue, settings)) << cups.describe().toStdString();
    EXPECT_EQ(settings.printerName, kRawQueue);
    EXPECT_EQ(settings.orientation, PrinterDeviceSettings::Orientation::Landscape);
    EXPECT_EQ(settings.copies, 3);
    // CUPS reports facts about the queue, such as printer-info and printer-state, among its
    // options. They are no job settings and must be filtered out.
    for (const auto& option : settings.options)
        EXPECT_FALSE(option.first.startsWith(QStringLiteral("printer-"))) << option.first.toStdString();

    // The preset name shows whether a failed lookup wrote into the caller's settings.
    PrinterDeviceSettings untouched;
    untouched.printerName = QStringLiteral("kept");
    EXPECT_FALSE(GetDocumentDevMode(QStringLiteral("no-such-queue"), untouched));
    EXPECT_EQ(untouched.printerName, QStringLiteral("kept"));
}

} // namespace
