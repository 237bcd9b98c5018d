#include "common/printing/CPrinterThread.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/printing/FormatTime.h"
#include "common/printing/HexEscapeTranslator.h"
#include "common/printing/Utf8TextTranslator.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "platform/MessagePump.h"
#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The banner page's text: user, host, class, job name, job number, created and printed times.
constexpr std::uint16_t kBannerTextId = 20862;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

CPrinterThread::CPrinterThread() = default;

CPrinterThread::~CPrinterThread()
{
    StopThread();
}

bool CPrinterThread::StartThread()
{
    if (m_thread.joinable())
        return true;
    m_running = true;
    m_stopRequested = false;
    m_workerEnded = false;
    try {
        m_thread = std::thread(&CPrinterThread::ThreadProc, this);
    } catch (const std::system_error&) {
        m_workerEnded = true;
        return false;
    }
    return true;
}

void CPrinterThread::WakeThread()
{
    {
        std::lock_guard lock(m_lock);
        m_wakeSignalled = true;
    }
    m_wakeEvent.notify_one();
}

// The worker may be blocked in a status message that only the GUI thread can deliver. When the
// GUI thread itself stops the worker, it therefore keeps dispatching its events while it waits:
// the pending message is handled, the worker goes on to its next page or input file, sees the
// stop and ends the job with 13 (its final message is delivered the same way). Off the GUI
// thread, or once the application quits, sends are not waited for, so a plain wait is enough.
// A status handler must not call this (it would wait for the worker that waits for it).
void CPrinterThread::StopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        m_running = false;
        m_stopRequested = true;
        m_wakeSignalled = true;
    }
    m_wakeEvent.notify_all();
    if (onGuiThread()) {
        while (!m_workerEnded)
            platform::pumpUntil([this] { return m_workerEnded.load(); }, 1000);
    }
    m_thread.join();
    std::lock_guard lock(m_lock);
    m_currentJob = nullptr;
    m_stopRequested = false;
}

void CPrinterThread::SubmitJob(PrinterThreadJob& job)
{
    bool othersQueued = false;
    bool wake = false;
    bool noWorker = false;
    const platform::WindowHandle window = job.notifyWindow;
    const std::uint32_t message = job.notifyMessage;
    {
        std::lock_guard lock(m_lock);
        job.status = PrinterJobStatus::Queued;
        m_jobs.push_back(&job);
        othersQueued = m_jobs.size() > 1;
        if (m_thread.joinable()) {
            m_wakeSignalled = true;
            wake = true;
        } else if (!StartThread()) {
            // Nothing would ever print it: the job ends at once, as on a printer that is not
            // there. Jobs queued before it wait for a later start.
            m_jobs.pop_back();
            job.status = PrinterJobStatus::PrinterNotAvailable;
            noWorker = true;
        }
    }
    if (noWorker) {
        SendStatus(window, message, job, PrinterJobStatus::PrinterNotAvailable);
        return;
    }
    if (wake)
        m_wakeEvent.notify_one();
    if (othersQueued)
        SendStatus(window, message, job, PrinterJobStatus::Queued);
}

void CPrinterThread::SetWorkFolder(const QString& folder)
{
    std::lock_guard lock(m_lock);
    m_workFolder = folder;
}

QString CPrinterThread::WorkFolder()
{
    std::lock_guard lock(m_lock);
    return m_workFolder;
}

int CPrinterThread::GetJobStatus(const PrinterThreadJob& job)
{
    std::lock_guard lock(m_lock);
    if (std::find(m_jobs.begin(), m_jobs.end(), &job) == m_jobs.end())
        return 0;
    return job.status;
}

void CPrinterThread::ThreadProc()
{
    // Printing yields to the program's interactive work.
    const auto tid = static_cast<id_t>(gettid());
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, std::min(niceness + 2, 19));

    while (m_running) {
        for (;;) {
            PrinterThreadJob* job = nullptr;
            {
                std::lock_guard lock(m_lock);
                if (m_jobs.empty() || !m_running)
                    break;
                job = m_jobs.front();
                m_currentJob = job;
            }
            try {
                ProcessJob(*job);
            } catch (...) {
                // An override's own step failed before or after the printing: the thread goes
                // on with the next job.
            }
            // The record may be gone now (its final status handler frees it): only its address
            // leaves the list.
            std::lock_guard lock(m_lock);
            m_jobs.pop_front();
            m_currentJob = nullptr;
        }
        std::unique_lock lock(m_lock);
        m_wakeEvent.wait(lock, [this] { return m_wakeSignalled || !m_running; });
        m_wakeSignalled = false;
    }
    m_workerEnded = true;
}

int CPrinterThread::ProcessJob(PrinterThreadJob& job)
{
    // Queued -> printing in one step, so a cancel that lands at the same moment is not lost.
    int previous = job.status.load();
    while (previous != PrinterJobStatus::Aborted &&
           !job.status.compare_exchange_weak(previous, PrinterJobStatus::Printing)) {
    }
    // Read now: once the final status is stored the worker does not touch the record again.
    const platform::WindowHandle window = job.notifyWindow;
    const std::uint32_t message = job.notifyMessage;
    if (previous == PrinterJobStatus::Aborted) {
        m_data = QByteArray();
        SendStatus(window, message, job, PrinterJobStatus::Aborted);
        return PrinterJobStatus::Aborted;
    }
    SendStatus(window, message, job, PrinterJobStatus::Printing);

    PrinterThreadJob work(job);
    ChooseTextDecoding(work, work.flags);
    m_printedTime = static_cast<std::int64_t>(std::time(nullptr));
    int status;
    // Nothing a job meets on the worker ends the program: a job that runs out of memory (or
    // meets any other exception) fails alone, as one whose input cannot be read.
    try {
        if (work.flags & PrinterJobFlags::PrintToFile)
            status = PrintToFile(work);
        else
            status = PrintOnPrinter(work);
    } catch (const std::bad_alloc&) {
        m_lastError = ENOMEM;
        status = FinishJob(work, PrinterJobStatus::InputReadFailed);
    } catch (...) {
        m_lastError = EIO;
        status = FinishJob(work, PrinterJobStatus::InputReadFailed);
    }

    job.error = work.error;
    job.outputWritten = work.outputWritten;
    job.outputTaken = work.outputTaken;
    job.outputSize = work.outputSize;
    // A new output file may have taken a numbered name.
    if (work.outputFile != job.outputFile)
        job.outputFile = work.outputFile;
    // The last access to the record: the final message below goes by the window read above.
    job.status = status;
    SendStatus(window, message, job, status);
    return status;
}

void CPrinterThread::ChooseTextDecoding(PrinterThreadJob& job, std::uint32_t flags)
{
    using namespace PrinterJobFlags;
    m_utf8Text = job.textCodePage == 65001
                 && !(flags & (Raw | ScsData | HexEscapes | Utf16Input));
    job.flags = m_utf8Text ? flags | Utf16Input : flags;
}

std::uint32_t CPrinterThread::SubmittedFlags(const PrinterThreadJob& job) const
{
    // UTF-16 input that the thread chose for UTF-8 text was not the job's.
    return m_utf8Text ? job.flags & ~PrinterJobFlags::Utf16Input : job.flags;
}

int CPrinterThread::PrintOnPrinter(PrinterThreadJob& job)
{
    using namespace PrinterJobFlags;
    if (job.inputFileFlags.isEmpty())
        return (job.flags & Raw) ? PrintRaw(job) : PrintTextPages(job);
    // Each run of input files that print alike is a document of its own, in order: raw data
    // and pages cannot share one.
    const std::uint32_t submitted = SubmittedFlags(job);
    int status = PrinterJobStatus::Printed;
    for (qsizetype first = 0; first < job.inputFiles.size();) {
        const std::uint32_t flags = job.InputFileFlags(first, submitted);
        qsizetype end = first + 1;
        while (end < job.inputFiles.size() && job.InputFileFlags(end, submitted) == flags)
            ++end;
        PrinterThreadJob run(job);
        run.inputFiles = job.inputFiles.mid(first, end - first);
        run.inputFileFlags.clear();
        // The banner and the print set-up come once, with the first document.
        ChooseTextDecoding(run, first == 0 ? flags : flags & ~(Banner | PrintSetupDialog));
        status = (run.flags & Raw) ? PrintRaw(run) : PrintTextPages(run);
        job.error = run.error;
        if (status != PrinterJobStatus::Printed)
            return status;
        first = end;
        if (first < job.inputFiles.size() && IsJobAborted(job))
            return FinishJob(job, PrinterJobStatus::Aborted);
    }
    return status;
}

void CPrinterThread::SendStatus(PrinterThreadJob& job, int status)
{
    SendStatus(job.notifyWindow, job.notifyMessage, job, status);
}

void CPrinterThread::SendStatus(platform::WindowHandle window, std::uint32_t message,
                                PrinterThreadJob& job, int status)
{
    if (window == 0)
        return;
    platform::MessageWindow::sendMessage(window, message, static_cast<std::uintptr_t>(status),
                                         reinterpret_cast<std::intptr_t>(&job));
}

bool CPrinterThread::IsJobAborted(const PrinterThreadJob& job) const
{
    if (job.status == PrinterJobStatus::Aborted || m_stopRequested)
        return true;
    // Only the worker changes the current job, so reading it here on the worker needs no lock.
    return m_currentJob && m_currentJob != &job &&
           m_currentJob->status == PrinterJobStatus::Aborted;
}

bool CPrinterThread::MakeBlockTranslator(const PrinterThreadJob& job,
                                         std::unique_ptr<DataBlockTranslator>& translator)
{
    translator.reset();
    // Hex escapes are translated block by block, as the file is read.
    if (job.flags & PrinterJobFlags::HexEscapes)
        translator = std::make_unique<HexEscapeTranslator>(job.hexStartMarker, job.hexEndMarker);
    else if (m_utf8Text)
        translator = std::make_unique<Utf8TextTranslator>();
    return true;
}

std::unique_ptr<JobDataReader> CPrinterThread::MakeJobDataReader(const PrinterThreadJob& job)
{
    std::unique_ptr<DataBlockTranslator> translator;
    if (!MakeBlockTranslator(job, translator)) {
        if (m_lastError == 0)
            m_lastError = EILSEQ;
        return nullptr;
    }
    return std::make_unique<JobDataReader>(std::move(translator),
                                           (job.flags & PrinterJobFlags::Utf16Input) != 0,
                                           (job.flags & PrinterJobFlags::AppendFormFeed) != 0);
}

int CPrinterThread::OpenJobData(const QString& path, PrinterThreadJob& job, JobDataReader& reader,
                                qsizetype& position)
{
    m_data = QByteArray();
    position = 0;
    if (const int failed = reader.Open(path, m_lastError); failed != 0)
        return failed;
    if (job.flags & PrinterJobFlags::SkipBlankPages)
        return SkipBlankData(reader, job, position);
    return FillPage(reader, job, position);
}

int CPrinterThread::SkipBlankData(JobDataReader& reader, const PrinterThreadJob& job,
                                  qsizetype& position)
{
    for (;;) {
        if (const int failed = FillPage(reader, job, position); failed != 0)
            return failed;
        bool reachedEnd = false;
        const qsizetype next = BlankPagesEnd(job, m_data, position, m_data.size(), reachedEnd);
        if (!reachedEnd || reader.AtEnd()) {
            position = reachedEnd ? m_data.size() : next;
            return 0;
        }
        // Blank up to a page begun but not whole: FillPage reads on from its start.
        position = next;
    }
}

int CPrinterThread::ForEachDataBlock(const QString& path, PrinterThreadJob& job,
                                     const std::function<bool(QByteArrayView)>& sink)
{
    m_data = QByteArray();
    const std::unique_ptr<JobDataReader> reader = MakeJobDataReader(job);
    if (!reader)
        return PrinterJobStatus::InputReadFailed;
    QByteArray block;
    if (job.flags & PrinterJobFlags::SkipBlankPages) {
        // The blank pages at the start are passed over; what follows them goes on as it comes.
        qsizetype position = 0;
        if (const int failed = OpenJobData(path, job, *reader, position); failed != 0)
            return failed;
        block = m_data.sliced(position);
        m_data = QByteArray();
    } else if (const int failed = reader->Open(path, m_lastError); failed != 0) {
        return failed;
    }
    for (;;) {
        if (!reader->AtEnd()) {
            if (const int failed = reader->ReadMore(block, m_lastError); failed != 0)
                return failed;
        }
        if (!block.isEmpty() && !sink(block))
            return kSinkFailed;
        block.clear();
        if (reader->AtEnd())
            return 0;
        if (IsJobAborted(job))
            return PrinterJobStatus::Aborted;
    }
}

bool CPrinterThread::TransformData(QByteArray& data, const PrinterThreadJob& job)
{
    if (!(job.flags & PrinterJobFlags::HexEscapes))
        return true;
    HexEscapeTranslator translator(job.hexStartMarker, job.hexEndMarker);
    translator.Start(data.size());
    QByteArray out;
    translator.Translate(data, true, out);
    data = std::move(out);
    return true;
}

qsizetype CPrinterThread::SkipBlankPages(const PrinterThreadJob& job, const QByteArray& data,
                                         qsizetype position, qsizetype end) const
{
    bool reachedEnd = false;
    const qsizetype next = BlankPagesEnd(job, data, position, end, reachedEnd);
    return reachedEnd ? std::min(end, data.size()) : next;
}

qsizetype CPrinterThread::BlankPagesEnd(const PrinterThreadJob& job, const QByteArray& data,
                                        qsizetype position, qsizetype end, bool& reachedEnd) const
{
    const bool wide = job.flags & PrinterJobFlags::Utf16Input;
    const qsizetype step = wide ? 2 : 1;
    const int linesPerPage = std::max(1, m_linesPerPage);
    end = std::min(end, data.size());
    qsizetype pageStart = position;
    int lines = 0;
    reachedEnd = false;
    for (qsizetype at = position; at + step <= end; at += step) {
        unsigned c = static_cast<unsigned char>(data[at]);
        if (wide)
            c |= static_cast<unsigned>(static_cast<unsigned char>(data[at + 1])) << 8;
        switch (c) {
        case ' ':
        case '\r':
        case 0x0F:
        case 0:
            break;
        case '\n':
            if (++lines >= linesPerPage) {
                pageStart = at + step;
                lines = 0;
            }
            break;
        case '\f':
            pageStart = at + step;
            lines = 0;
            break;
        default:
            return pageStart;
        }
    }
    reachedEnd = true;
    return pageStart;
}

int CPrinterThread::FinishJob(PrinterThreadJob& job, int status)
{
    job.error = (status == PrinterJobStatus::Printed || status == PrinterJobStatus::Aborted)
                    ? 0
                    : m_lastError;
    m_lastError = 0;
    m_data = QByteArray();
    // Only a printed job gives up its input: a failed or cancelled one can be printed again. A
    // file that cannot be removed is left; the job has printed all the same.
    if (status == PrinterJobStatus::Printed && (job.flags & PrinterJobFlags::DeleteInputFiles)) {
        for (const QString& path : job.inputFiles) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    }
    if (m_ownsDeviceSettings) {
        job.deviceSettings.reset();
        m_ownsDeviceSettings = false;
    }
    return status;
}

QString CPrinterThread::FormatBannerText(const PrinterThreadJob& job) const
{
    return FormatString(LoadResourceString(kBannerTextId), job.user, job.host, job.jobClass,
                        job.jobName, job.jobNumber, FormatTime(job.created, "%c"),
                        FormatTime(m_printedTime, "%c"));
}
