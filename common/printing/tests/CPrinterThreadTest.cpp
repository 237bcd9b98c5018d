#include "common/printing/CPrinterThread.h"

#include "common/CommonStrings.h"
#include "common/printing/FormatTime.h"
#include "common/printing/HexEscapeTranslator.h"
#include "common/printing/JobDataReader.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/MessagePump.h"
#include "platform/MessageWindow.h"
#include "platform/StringTable.h"
#include "testsupport/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <new>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
namespace QueueFlag = PrinterJobFlags;
namespace QueueStatus = PrinterJobStatus;

namespace {

constexpr std::uint32_t kQueueJobMessage = 1254;
constexpr std::uint32_t kWaitMs = 20000;

// One status message as the job's window saw it.
struct QueueMessage
{
    const PrinterThreadJob* job;
    std::uintptr_t owner;
    int status;
    int page;
};

// The window that follows the jobs: records every status; a test may act on one (cancel).
class QueueJobWindow : public platform::MessageWindow
{
public:
    std::vector<QueueMessage> messages;
    std::function<void(PrinterThreadJob&, int)> onStatus;

    // The statuses of the job, those sent with the worker's copy of it included.
    std::vector<int> statusesOf(const PrinterThreadJob& job) const
    {
        std::vector<int> statuses;
        for (const QueueMessage& message : messages) {
            if (message.owner == job.owner)
                statuses.push_back(message.status);
        }
        return statuses;
    }

    bool finished(const PrinterThreadJob& job) const
    {
        for (const QueueMessage& message : messages) {
            if (message.job == &job && QueueStatus::isFinal(message.status))
                return true;
        }
        return false;
    }

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (msg != kQueueJobMessage)
            return 0;
        auto* job = reinterpret_cast<PrinterThreadJob*>(lParam);
        const int status = static_cast<int>(wParam);
        messages.push_back({job, job->owner, status, job->page});
        if (onStatus)
            onStatus(*job, status);
        return 0;
    }
};

// A printer whose page jobs are pages of nothing: each page reports status 3 and checks for a
// cancel, as the real page paths do, so the queue, the statuses and stopping are seen on their
// own. The raw and file paths stay the real ones.
class QueuePagePrinter : public CPrinterThread
{
public:
    int pagesPerJob = 3;
    // The worker's working copy gets its status 3 message on its own thread.
    std::atomic<std::thread::id> workerThread{};

    using CPrinterThread::m_linesPerPage;

    int PrintTextPages(PrinterThreadJob& job) override
    {
        workerThread = std::this_thread::get_id();
        for (int page = 1; page <= pagesPerJob; ++page) {
            job.page = page;
            SendStatus(job, QueueStatus::PrintingPage);
            if (IsJobAborted(job))
                return FinishJob(job, QueueStatus::Aborted);
        }
        return FinishJob(job, QueueStatus::Printed);
    }
};

// Fails the test program when a wait that would otherwise hang for good does not end in time.
class QueueWatchdog
{
public:
    explicit QueueWatchdog(const char* what) : m_what(what)
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; })) {
                std::fprintf(stderr, "deadlock: %s did not return\n", m_what);
                std::_Exit(3);
            }
        });
    }
    ~QueueWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

class PrinterQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override { printer.StopThread(); }

    QString path(const QString& name) const { return folder.filePath(name); }

    QString input(const QString& name, const QByteArray& bytes)
    {
        const QString file = path(name);
        EXPECT_TRUE(testfiles::writeBytes(file, bytes));
        return file;
    }

    void prepare(PrinterThreadJob& job)
    {
        job.owner = ++m_owners;
        job.notifyWindow = window.handle();
        job.notifyMessage = kQueueJobMessage;
    }

    // A raw job that writes its input files into the output file instead of a queue.
    void prepareRaw(PrinterThreadJob& job, const QStringList& inputs, std::uint32_t flags = 0)
    {
        prepare(job);
        job.flags = QueueFlag::Raw | flags;
        job.inputFiles = inputs;
        job.outputFile = path(u"out.prn"_s);
    }

    bool waitFinished(const PrinterThreadJob& job)
    {
        return platform::pumpUntil([&] { return window.finished(job); }, kWaitMs);
    }

    int runRaw(PrinterThreadJob& job)
    {
        printer.SubmitJob(job);
        EXPECT_TRUE(waitFinished(job));
        return job.status;
    }

    std::uintptr_t m_owners = 0;
    QTemporaryDir folder;
    QueueJobWindow window;
    QueuePagePrinter printer;
};

TEST_F(PrinterQueueTest, StatusesInOrderAndQueuedOnlyBehindAnotherJob)
{
    PrinterThreadJob first;
    PrinterThreadJob second;
    prepare(first);
    prepare(second);
    printer.SubmitJob(first);
    // The worker holds the first job until the GUI thread delivers its messages, so the second
    // one is submitted behind it.
    printer.SubmitJob(second);
    ASSERT_TRUE(waitFinished(first));
    ASSERT_TRUE(waitFinished(second));

    const std::vector<int> printed{2, 3, 3, 3, 4};
    EXPECT_EQ(window.statusesOf(first), printed);
    EXPECT_EQ(window.statusesOf(second), (std::vector<int>{1, 2, 3, 3, 3, 4}));
    // Status 3 comes with the working copy and its page number; the rest with the submitted
    // record.
    std::vector<int> pages;
    for (const QueueMessage& message : window.messages) {
        if (message.status == QueueStatus::PrintingPage) {
            EXPECT_NE(message.job, &first);
            EXPECT_NE(message.job, &second);
            pages.push_back(message.page);
        } else {
            EXPECT_TRUE(message.job == &first || message.job == &second);
        }
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(first.status, QueueStatus::Printed);
    EXPECT_EQ(first.error, 0);
}

TEST_F(PrinterQueueTest, QueuedJobCancelledBeforeItsTurnSendsOnlyAborted)
{
    PrinterThreadJob first;
    PrinterThreadJob second;
    prepare(first);
    prepare(second);
    printer.SubmitJob(first);
    printer.SubmitJob(second);
    EXPECT_EQ(printer.GetJobStatus(second), QueueStatus::Queued);
    second.status = QueueStatus::Aborted;
    ASSERT_TRUE(waitFinished(second));

    EXPECT_EQ(window.statusesOf(second), (std::vector<int>{1, 13}));
    EXPECT_EQ(window.statusesOf(first).back(), QueueStatus::Printed);
    // It leaves the list once its final message was handled.
    EXPECT_TRUE(platform::pumpUntil([&] { return printer.GetJobStatus(second) == 0; }, kWaitMs));
}

TEST_F(PrinterQueueTest, CancelFromPageHandlerStopsAtTheNextPage)
{
    printer.pagesPerJob = 10;
    PrinterThreadJob job;
    prepare(job);
    window.onStatus = [](PrinterThreadJob& record, int status) {
        if (status == QueueStatus::PrintingPage && record.page == 2)
            record.status = QueueStatus::Aborted;
    };
    printer.SubmitJob(job);
    ASSERT_TRUE(waitFinished(job));

    EXPECT_EQ(window.statusesOf(job), (std::vector<int>{2, 3, 3, 13}));
    int lastPage = 0;
    for (const QueueMessage& message : window.messages) {
        if (message.status == QueueStatus::PrintingPage)
            lastPage = message.page;
    }
    EXPECT_EQ(lastPage, 2);
    EXPECT_EQ(job.status, QueueStatus::Aborted);
    EXPECT_EQ(job.error, 0);
}

TEST_F(PrinterQueueTest, StopWhileAJobPrintsEndsItWithoutDeadlockAndALaterJobStillPrints)
{
    printer.pagesPerJob = 1000000;
    PrinterThreadJob job;
    prepare(job);
    printer.SubmitJob(job);
    // The worker now waits in a page message for the GUI thread, which is about to stop it.
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            for (const QueueMessage& message : window.messages) {
                if (message.status == QueueStatus::PrintingPage)
                    return true;
            }
            return false;
        },
        kWaitMs));
    {
        QueueWatchdog watchdog("StopThread");
        printer.StopThread();
    }
    // The final status was delivered while StopThread waited.
    EXPECT_EQ(window.statusesOf(job).back(), QueueStatus::Aborted);
    EXPECT_EQ(job.status, QueueStatus::Aborted);

    printer.pagesPerJob = 1;
    PrinterThreadJob later;
    prepare(later);
    printer.SubmitJob(later);
    ASSERT_TRUE(waitFinished(later));
    EXPECT_EQ(window.statusesOf(later), (std::vector<int>{2, 3, 4}));
}

// A submitter without a window learns of the end by polling and may then free the record, or
// reuse its memory for another job. This printer plays that reuse: as the job's last page is
// done, the record's notify fields come to name another window, so that a worker still reading
// the record when it ends the job would send its final status there.
class ReusedRecordPrinter : public CPrinterThread
{
public:
    PrinterThreadJob* submitted = nullptr;
    platform::WindowHandle otherWindow = 0;

    int PrintRaw(PrinterThreadJob& job) override
    {
        const int status = CPrinterThread::PrintRaw(job);
        submitted->notifyWindow = otherWindow;
        submitted->notifyMessage = kQueueJobMessage;
        return status;
    }
};

TEST_F(PrinterQueueTest, JobWithoutWindowIsNotReadAfterItsFinalStatus)
{
    ReusedRecordPrinter reusing;
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, "A")});
    job.notifyWindow = 0;
    reusing.submitted = &job;
    reusing.otherWindow = window.handle();

    reusing.SubmitJob(job);
    ASSERT_TRUE(platform::pumpUntil([&] { return reusing.GetJobStatus(job) == 0; }, kWaitMs));
    platform::pumpUntil([] { return false; }, 100);

    EXPECT_EQ(job.status, QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(job.outputFile), QByteArray("A"));
    EXPECT_TRUE(window.messages.empty());
}

// A printer whose worker thread cannot be made.
class NoWorkerPrinter : public CPrinterThread
{
public:
    bool StartThread() override { return false; }
};

TEST_F(PrinterQueueTest, JobEndsWithPrinterNotAvailableWhenTheWorkerCannotStart)
{
    NoWorkerPrinter noWorker;
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, "A")});

    noWorker.SubmitJob(job);

    EXPECT_EQ(job.status, QueueStatus::PrinterNotAvailable);
    EXPECT_EQ(noWorker.GetJobStatus(job), 0);
    EXPECT_EQ(window.statusesOf(job), (std::vector<int>{QueueStatus::PrinterNotAvailable}));
    // The next job is not held behind the one that never printed.
    PrinterThreadJob next;
    prepareRaw(next, {input(u"b.txt"_s, "B")});
    noWorker.SubmitJob(next);
    EXPECT_EQ(window.statusesOf(next), (std::vector<int>{QueueStatus::PrinterNotAvailable}));
}

TEST_F(PrinterQueueTest, RawOutputSendsEachLineFeedAsCrLfWithInitAndTermBytes)
{
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, "AB\nC"), input(u"b.txt"_s, "D\n")},
               QueueFlag::LineFeedReturns);
    job.initBytes = "<i>";
    job.termBytes = "<t>";
    EXPECT_EQ(runRaw(job), QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(job.outputFile), QByteArray("<i>AB\r\nC<t><i>D\r\n<t>"));
    // Raw jobs report no pages.
    EXPECT_EQ(window.statusesOf(job), (std::vector<int>{2, 4}));
}

TEST_F(PrinterQueueTest, RawOutputKeepsBytesWithoutTheFlagAndExpandsUtf16LineFeeds)
{
    PrinterThreadJob plain;
    prepareRaw(plain, {input(u"a.txt"_s, QByteArray("A\r\n\0\xff", 5))});
    EXPECT_EQ(runRaw(plain), QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(plain.outputFile), QByteArray("A\r\n\0\xff", 5));

    PrinterThreadJob wide;
    // "A\n" and a unit 0x0A0B that holds a line feed byte but is no line feed.
    prepareRaw(wide, {input(u"w.txt"_s, QByteArray("\xff\xfe" "A\0\n\0\x0b\x0a", 8))},
               QueueFlag::LineFeedReturns | QueueFlag::Utf16Input);
    EXPECT_EQ(runRaw(wide), QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(wide.outputFile), QByteArray("A\0\r\0\n\0\x0b\x0a", 8));
}

// Raw data is read in blocks: what comes out is the same across the block edges, in both raw
// paths (a raw document, and a file job with flag Raw).
TEST_F(PrinterQueueTest, RawDataLargerThanABlockComesOutWhole)
{
    QByteArray data;
    for (int i = 0; data.size() < 2 * CPrinterThread::kDataBlockSize + 3; ++i)
        data += QByteArray::number(i) + (i % 7 == 0 ? "\n" : " ");
    // A line feed right at the first block's edge.
    data[CPrinterThread::kDataBlockSize - 1] = '\n';
    QByteArray expected = data;
    expected.replace("\n", "\r\n");
    // One record each: the window tells jobs apart by their address.
    PrinterThreadJob jobs[2];
    const std::uint32_t paths[2] = {0u, QueueFlag::PrintToFile};
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t path = paths[i];
        SCOPED_TRACE(path);
        PrinterThreadJob& job = jobs[i];
        prepareRaw(job, {input(u"big.txt"_s, data)}, QueueFlag::LineFeedReturns | path);
        job.initBytes = "<i>";
        job.termBytes = "<t>";
        EXPECT_EQ(runRaw(job), QueueStatus::Printed);
        EXPECT_TRUE(testfiles::readBytes(job.outputFile) == "<i>" + expected + "<t>");
    }
}

// A job that runs out of memory on the worker fails alone; the thread prints the next one.
TEST_F(PrinterQueueTest, AJobThatRunsOutOfMemoryFailsAloneAndTheNextPrints)
{
    class ExhaustedPrinter : public CPrinterThread
    {
    public:
        ~ExhaustedPrinter() override { StopThread(); }
        bool MakeBlockTranslator(const PrinterThreadJob& job,
                                 std::unique_ptr<DataBlockTranslator>& translator) override
        {
            if (job.title == u"huge"_s)
                throw std::bad_alloc();
            return CPrinterThread::MakeBlockTranslator(job, translator);
        }
    } exhausted;
    PrinterThreadJob huge;
    prepareRaw(huge, {input(u"a.txt"_s, "a")}, QueueFlag::HexEscapes);
    huge.title = u"huge"_s;
    PrinterThreadJob next;
    prepareRaw(next, {input(u"b.txt"_s, "b")}, QueueFlag::HexEscapes);
    next.outputFile = path(u"next.prn"_s);
    exhausted.SubmitJob(huge);
    exhausted.SubmitJob(next);
    ASSERT_TRUE(waitFinished(huge));
    ASSERT_TRUE(waitFinished(next));
    EXPECT_EQ(huge.status, QueueStatus::InputReadFailed);
    EXPECT_EQ(huge.error, ENOMEM);
    EXPECT_EQ(next.status, QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(next.outputFile), QByteArray("b"));
}

TEST_F(PrinterQueueTest, EmptyEntryInTheInputListIsSkipped)
{
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, "one "), QString(), input(u"b.txt"_s, "two")});
    EXPECT_EQ(runRaw(job), QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(job.outputFile), QByteArray("one two"));
}

TEST_F(PrinterQueueTest, InputFilesAreDeletedOnlyAfterTheJobPrinted)
{
    const QString first = input(u"a.txt"_s, "A");
    PrinterThreadJob failing;
    prepareRaw(failing, {first, path(u"missing.txt"_s)}, QueueFlag::DeleteInputFiles);
    EXPECT_EQ(runRaw(failing), QueueStatus::InputOpenFailed);
    EXPECT_NE(failing.error, 0);
    EXPECT_TRUE(QFile::exists(first));

    const QString second = input(u"b.txt"_s, "B");
    PrinterThreadJob printing;
    prepareRaw(printing, {first, second}, QueueFlag::DeleteInputFiles);
    EXPECT_EQ(runRaw(printing), QueueStatus::Printed);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(PrinterQueueTest, CancelOfTheSubmittedRecordStopsARawJobAfterTheCurrentFile)
{
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, "first"), input(u"b.txt"_s, "second")},
               QueueFlag::DeleteInputFiles);
    window.onStatus = [&](PrinterThreadJob& record, int status) {
        if (status == QueueStatus::Printing && &record == &job)
            record.status = QueueStatus::Aborted;
    };
    EXPECT_EQ(runRaw(job), QueueStatus::Aborted);
    EXPECT_EQ(window.statusesOf(job), (std::vector<int>{2, 13}));
    EXPECT_EQ(testfiles::readBytes(job.outputFile), QByteArray("first"));
    // A cancelled job keeps its input.
    EXPECT_TRUE(QFile::exists(job.inputFiles.at(1)));
}

TEST_F(PrinterQueueTest, AppendedFormFeedHexEscapesAndBannerInRawOutput)
{
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, "x[4142]y")},
               QueueFlag::AppendFormFeed | QueueFlag::HexEscapes | QueueFlag::Banner);
    job.hexStartMarker = "[";
    job.hexEndMarker = "]";
    job.user = u"alice"_s;
    job.host = u"mainframe"_s;
    job.jobClass = u"A"_s;
    job.jobName = u"REPORT"_s;
    job.jobNumber = 42;
    job.created = 1700000000;
    EXPECT_EQ(runRaw(job), QueueStatus::Printed);
    const QByteArray out = testfiles::readBytes(job.outputFile);
    EXPECT_TRUE(out.startsWith("User:       alice\r\n\r\nHost:       mainframe\r\n\r\n"
                               "Class:      A\r\n\r\nJob Name:   REPORT\r\n\r\n"
                               "Job Number: 42\r\n\r\nCreated:    "))
        << out.toStdString();
    const QByteArray created = FormatTime(1700000000, "%c").toLocal8Bit();
    EXPECT_TRUE(out.contains("Created:    " + created + "\r\n\r\nPrinted:    "));
    EXPECT_TRUE(out.endsWith("\r\n\r\n\fxABy\f")) << out.toStdString();
}

// A job's file is read in pieces: a marker across two of them is still found.
TEST_F(PrinterQueueTest, AHexMarkerAcrossTwoPiecesOfTheFileIsFound)
{
    const QByteArray before(JobDataReader::kTranslatedPiece - 1, 'x');
    PrinterThreadJob job;
    prepareRaw(job, {input(u"a.txt"_s, before + "<<41" + QByteArray(JobDataReader::kTranslatedPiece, '4')
                                           + ">>y")},
               QueueFlag::HexEscapes);
    job.hexStartMarker = "<<";
    job.hexEndMarker = ">>";
    EXPECT_EQ(runRaw(job), QueueStatus::Printed);
    EXPECT_EQ(testfiles::readBytes(job.outputFile),
              before + "A" + QByteArray(JobDataReader::kTranslatedPiece / 2, 'D') + "y");
}

TEST(PrinterQueueData, HexEscapes)
{
    struct Case
    {
        const char* data;
        const char* start;
        const char* end;
        QByteArray expected;
    };
    const Case cases[] = {
        {"a<4142>b", "<", ">", "aABb"},
        {"a<4G>b", "<", ">", "ab"},
        {"<6a6B>", "<", ">", "jk"},
        // One digit left at the end of the data gives its value.
        {"x<414", "<", ">", QByteArray("xA\x04", 3)},
        {"<<7e>>", "<<", ">>", "~"},
        // An empty marker never matches; a marker longer than the rest does not either.
        {"a<41>", "", ">", "a<41>"},
        {"a<", "<<", ">", "a<"},
        {"q<00>", "<", ">", QByteArray("q\0", 2)},
    };
    CPrinterThread printer;
    for (const Case& c : cases) {
        PrinterThreadJob job;
        job.flags = QueueFlag::HexEscapes;
        job.hexStartMarker = c.start;
        job.hexEndMarker = c.end;
        QByteArray data(c.data);
        EXPECT_TRUE(printer.TransformData(data, job));
        EXPECT_EQ(data, c.expected) << c.data;
    }
    // Taken in blocks, the data gives the same wherever it is cut: a marker or a pair across two
    // blocks, or one byte at a time.
    for (const Case& c : cases) {
        const QByteArray data(c.data);
        for (qsizetype cut = 0; cut <= data.size(); ++cut) {
            HexEscapeTranslator translator(c.start, c.end);
            translator.Start(data.size());
            QByteArray out;
            EXPECT_EQ(translator.Translate(QByteArrayView(data).first(cut), false, out), 0);
            EXPECT_EQ(translator.Translate(QByteArrayView(data).sliced(cut), true, out), 0);
            EXPECT_EQ(out, c.expected) << c.data << " cut at " << cut;
        }
        HexEscapeTranslator translator(c.start, c.end);
        translator.Start(data.size());
        QByteArray out;
        for (const char byte : data)
            translator.Translate(QByteArrayView(&byte, 1), false, out);
        translator.Translate(QByteArrayView(), true, out);
        EXPECT_EQ(out, c.expected) << c.data << " byte by byte";
    }
    PrinterThreadJob unflagged;
    unflagged.hexStartMarker = "<";
    unflagged.hexEndMarker = ">";
    QByteArray data("a<4142>b");
    EXPECT_TRUE(printer.TransformData(data, unflagged));
    EXPECT_EQ(data, QByteArray("a<4142>b"));
}

TEST(PrinterQueueData, SkipBlankPages)
{
    struct Case
    {
        QByteArray data;
        int linesPerPage;
        bool wide;
        qsizetype expected;
    };
    const Case cases[] = {
        {"\f\ftext", 60, false, 2},
        {" \n \n\n", 60, false, 5},
        // Blank lines before the text belong to its page.
        {"\n\nX", 60, false, 0},
        {"\n\n\nX", 2, false, 2},
        {QByteArray(" \r\x0f\0\fX", 6), 60, false, 5},
        {"\f\tX", 60, false, 1},
        {QByteArray("\f\0\f\0T\0", 6), 60, true, 4},
        {QByteArray("\n\0\n\0T\0", 6), 1, true, 4},
        {QByteArray("\x20\x0a" "\f\0", 4), 60, true, 0},
        {"", 60, false, 0},
    };
    QueuePagePrinter printer;
    for (const Case& c : cases) {
        PrinterThreadJob job;
        job.flags = c.wide ? QueueFlag::Utf16Input : 0;
        printer.m_linesPerPage = c.linesPerPage;
        EXPECT_EQ(printer.SkipBlankPages(job, c.data, 0, c.data.size()), c.expected)
            << c.data.toHex().toStdString();
    }
}

TEST(PrinterQueueData, FormatTime)
{
    EXPECT_EQ(FormatTime(1700000000, "%Y-%m"), u"2023-11"_s);
    // A result that does not fit in 128 characters is empty.
    EXPECT_EQ(FormatTime(1700000000, QByteArray(130, 'x').constData()), QString());
    EXPECT_EQ(FormatTime(1700000000, QByteArray(127, 'x').constData()), QString(127, u'x'));
}

} // namespace
