#include "termora/engine/printer/PrinterSession.h"

#include "termora/engine/printer/ScsFormatScan.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/FreeDiskSpace.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/TextEncoding.h"
#include "common/WriteFailureText.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/OutputTarget.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>

namespace {

// Seconds an open job waits for more data when the profile gives no receive time-out.
constexpr int kDefaultReceiveTimeout = 10;
constexpr int kDefaultPageLines = 66;
constexpr int kDefaultPageColumns = 132;
// A log line's text is cut to this many characters.
constexpr int kMaxLogLine = 512;

QString Text(std::uint16_t id)
{
    return LoadResourceString(id);
}

} // namespace

PrinterSession::PrinterSession(PrinterSessionPort port) : m_port(std::move(port)) {}

PrinterSession::~PrinterSession()
{
    // A job never handed on leaves no temporary file behind.
    ClosePrintFile(true);
}

void PrinterSession::Install(bool logFirstLine)
{
    m_installed = true;
    ClosePrintFile(true);
    SetState(JobState::NoJob);
    m_flushed = false;
    m_countdown = 0;
    m_savedHorizontalFormat.clear();
    m_savedVerticalFormat.clear();
    if (logFirstLine)
        AddLogLine(Text(sessiontext::PrinterWaitingForWork));
}

void PrinterSession::Remove()
{
    m_installed = false;
    m_log.Clear();
    ClosePrintFile(true);
    SetState(JobState::NoJob);
    m_countdown = 0;
    m_savedHorizontalFormat.clear();
    m_savedVerticalFormat.clear();
}

void PrinterSession::SetState(JobState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (m_port.trace)
        m_port.trace(QStringLiteral("printer job state %1").arg(int(state)));
}

int PrinterSession::ReceiveTimeout() const
{
    const std::int32_t seconds = m_port.profile().PrinterReceiveTimeout;
    return seconds > 0 ? seconds : kDefaultReceiveTimeout;
}

void PrinterSession::StartJob()
{
    if (m_state != JobState::NoJob)
        return;
    SetState(JobState::Receiving);
    m_flushed = false;
    m_countdown = 0;
    m_rawDetected = false;
    m_markerTail.clear();
    UseProfilePage();
}

void PrinterSession::UseProfilePage()
{
    const CTermoraSessionProfile& p = m_port.profile();
    m_pageLines = p.PageLines > 0 ? p.PageLines : kDefaultPageLines;
    m_pageColumns = p.PageColumns > 0 ? p.PageColumns : kDefaultPageColumns;
}

bool PrinterSession::KeepBlankLines() const
{
    return (m_port.profile().PrintOptions & printopt::NullLinesAsBlank) != 0;
}

void PrinterSession::SetJobPage(int lines, int columns)
{
    m_pageLines = lines;
    m_pageColumns = columns;
}

bool PrinterSession::ReceivePrintData(const QByteArray& data, PrintDataKind kind)
{
    StartJob();
    m_dataKind = kind;
    const bool stored = WritePrintData(data);
    if (!stored)
        m_flushed = true;
    m_countdown = ReceiveTimeout();
    return stored;
}

bool PrinterSession::WritePrintData(const QByteArray& data)
{
    // A lost job stores nothing more: each of its later blocks is refused until it ends.
    if (m_flushed)
        return false;
    if (data.isEmpty())
        return true;
    const CTermoraSessionProfile& p = m_port.profile();
    bool newFile = false;
    if (!m_printFile) {
        if (WaitingJobs() >= m_limits.waitingJobs) {
            ++m_jobCounter;
            AddLogLine(FormatString(Text(sessiontext::PrinterTooManyJobsWaiting), m_jobCounter,
                                    WaitingJobs()));
            return false;
        }
        if (!OpenPrintFile()) {
            AddLogLine(FormatString(Text(sessiontext::PrinterFileOpenFailed), m_jobCounter,
                                    QDir::tempPath()));
            return false;
        }
        ++m_jobCounter;
        AddLogLine(FormatString(Text(sessiontext::PrinterReceivingJob), m_jobCounter));
        newFile = true;
        m_jobBytes = 0;
    }
    if ((p.PrintOptions & printopt::HexPassThrough) && !(p.PrintOptions & printopt::RawData)
        && !m_rawDetected && !p.HexPassThroughStart.isEmpty()) {
        // The marker may begin at the end of the block before.
        const QByteArray marker = WideToMultiByte(p.HexPassThroughStart, m_port.ansiCodePage());
        const QByteArray seen = m_markerTail + data.left(marker.size() - 1);
        m_rawDetected = data.contains(marker) || seen.contains(marker);
        m_markerTail = data.size() >= marker.size() - 1 ? data.right(marker.size() - 1)
                                                         : (m_markerTail + data).right(marker.size() - 1);
    }

    QByteArray out;
    if (m_dataKind == PrintDataKind::Scs) {
        const ScsFormatScan found = ScsFormatScan::Scan(data);
        // A block with its own format command does not get the saved one of that kind.
        if (newFile && found.vertical.isEmpty())
            out += m_savedVerticalFormat;
        if (newFile && found.horizontal.isEmpty())
            out += m_savedHorizontalFormat;
        if (!found.vertical.isEmpty())
            m_savedVerticalFormat = found.vertical;
        if (!found.horizontal.isEmpty())
            m_savedHorizontalFormat = found.horizontal;
    }
    out += data;
    if (!JobHasRoom(out.size())) {
        ClosePrintFile(true);
        return false;
    }
    if (m_printFile->write(out) != out.size() || !m_printFile->flush()) {
        const int cause = FileErrorCauseFromErrno(errno, m_printFile->fileName());
        AddLogLine(FormatString(Text(sessiontext::PrinterFileWriteFailed), m_jobCounter,
                                m_printFile->fileName(), FileExceptionText(cause)));
        ClosePrintFile(true);
        return false;
    }
    m_jobBytes += out.size();
    return true;
}

bool PrinterSession::JobHasRoom(qsizetype bytes)
{
    if (m_jobBytes + bytes > m_limits.jobBytes) {
        AddLogLine(FormatString(Text(sessiontext::PrinterJobTooLarge), m_jobCounter,
                                QString::number(m_limits.jobBytes)));
        return false;
    }
    const std::optional<std::int64_t> free = FreeDiskBytes(QFileInfo(m_printFile->fileName()).path());
    if (free && bytes > *free - m_limits.diskReserve) {
        AddLogLine(FormatString(Text(sessiontext::PrinterDiskFull), m_jobCounter,
                                QString::number(*free)));
        return false;
    }
    return true;
}

bool PrinterSession::OpenPrintFile()
{
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/OrvaneXXXXXX"));
    file->setAutoRemove(false);
    if (!file->open())
        return false;
    m_printFile = std::move(file);
    return true;
}

bool PrinterSession::ClosePrintFile(bool abort)
{
    if (!m_printFile)
        return false;
    std::unique_ptr<QFile> file = std::move(m_printFile);
    file->close();
    if (abort) {
        file->remove();
        return false;
    }
    return true;
}

void PrinterSession::FinishPrintJob(bool log)
{
    if (m_state == JobState::NoJob)
        return;
    if (m_flushed) {
        if (log)
            AddLogLine(FormatString(Text(sessiontext::PrinterJobFlushed), m_jobCounter));
        ClosePrintFile(true);
    } else {
        const QString path = m_printFile ? m_printFile->fileName() : QString();
        if (ClosePrintFile(false)) {
            if (log)
                AddLogLine(FormatString(Text(sessiontext::PrinterReceiveComplete), m_jobCounter));
            std::unique_ptr<PrinterThreadJob> job = BuildPrintJob(path);
            const int number = job->jobNumber;
            const PrinterThreadJob* submitted = job.get();
            if (m_port.submitJob && m_port.submitJob(std::move(job))) {
                m_waitingJobs.push_back(submitted);
            } else {
                // No printer thread: the job is dropped, and the log says so.
                QFile::remove(path);
                PrinterThreadJob failed;
                failed.jobNumber = number;
                failed.status = PrinterJobStatus::PrinterNotAvailable;
                LogJobStatus(failed, PrinterJobStatus::PrinterNotAvailable);
            }
        }
    }
    SetState(JobState::NoJob);
    m_countdown = 0;
}

std::unique_ptr<PrinterThreadJob> PrinterSession::BuildPrintJob(const QString& path)
{
    namespace jf = PrinterJobFlags;
    const CTermoraSessionProfile& p = m_port.profile();
    const std::uint32_t options = p.PrintOptions;
    auto job = std::make_unique<PrinterThreadJob>();
    job->inputFiles = QStringList {path};
    if (options & printopt::ToDiskFile) {
        job->flags |= jf::PrintToFile;
        // A new PrinterFile starts counting again.
        if (p.PrinterFile != m_fileCounterName) {
            m_fileCounterName = p.PrinterFile;
            m_fileCounter = 0;
        }
        const QString expanded = m_port.expandFileName(p.PrinterFile);
        job->fileOpenMode = PrinterThreadJob::FileOpenWrite;
        if (options & printopt::NewFilePerJob) {
            // A file of its own for each job: name.NNN.ext, created.
            job->outputFile = NumberedFileName(expanded, m_fileCounter++);
            job->fileOpenMode |= PrinterThreadJob::FileOpenCreate;
        } else {
            // One file: the first job creates it, the later ones append.
            job->outputFile = expanded;
            if (m_fileCounter == 0)
                job->fileOpenMode |= PrinterThreadJob::FileOpenCreate;
            m_fileCounter = 1;
        }
        if (m_port.doubleByteHostCodePage())
            job->flags |= jf::Utf16Output;
    } else {
        job->printerName = p.PrinterName;
    }
    job->title = m_port.sessionName();
    job->linesPerPage = p.PageLines;
    job->columns = p.PageColumns;
    job->marginLeft = p.PageMargins[0];
    job->marginTop = p.PageMargins[1];
    job->marginRight = p.PageMargins[2];
    job->marginBottom = p.PageMargins[3];
    if (!p.PrinterFont.faceName.isEmpty()) {
        PrinterFont font;
        font.faceName = p.PrinterFont.faceName;
        font.height = std::int32_t(p.PrinterFontPoints) * 10;
        if (p.PrinterFont.weight > 0)
            font.weight = p.PrinterFont.weight;
        font.italic = p.PrinterFont.italic != 0;
        job->font = font;
    }
    // The profile holds the colour as 0x00BBGGRR.
    const std::uint32_t colour = p.PrinterFontColor;
    job->textColor = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    job->flags |= jf::DeleteInputFiles;
    if (!(options & printopt::NoFontWidthScaling))
        job->flags |= jf::ScaleFontWidth;
    if (options & printopt::Landscape)
        job->flags |= jf::Landscape;
    if (options & printopt::MetricMargins)
        job->flags |= jf::MetricMargins;
    if ((options & printopt::RawData) || m_rawDetected)
        job->flags |= jf::Raw;
    if (options & printopt::NoInitialFormFeed)
        job->flags |= jf::SkipBlankPages;
    if (options & printopt::FinalFormFeed)
        job->flags |= jf::AppendFormFeed;
    if (options & printopt::HexPassThrough) {
        job->flags |= jf::HexEscapes;
        job->hexStartMarker = WideToMultiByte(p.HexPassThroughStart, m_port.ansiCodePage());
        job->hexEndMarker = WideToMultiByte(p.HexPassThroughEnd, m_port.ansiCodePage());
    }
    if (p.PaperTray > 0)
        job->paperBin = p.PaperTray;
    job->jobNumber = m_jobCounter;
    job->owner = m_port.owner;
    job->created = QDateTime::currentSecsSinceEpoch();

    // The job as received: its page, SCS translation and the printer's init and term strings.
    job->linesPerPage = m_pageLines;
    job->columns = m_pageColumns;
    if (m_dataKind == PrintDataKind::Scs) {
        job->flags |= jf::ScsData;
        if (options & printopt::DiscardTransparency)
            job->flags |= jf::ScsDropTransparent;
        if (options & printopt::NoTransparencyTranslation)
            job->flags |= jf::ScsPassTransparent;
        job->codePageFile = m_port.hostCodePageFile();
    }
    if (options & printopt::RawData) {
        const auto hex = [](QString text) {
            text.remove(u' ');
            return HexToBytes(text).value_or(QByteArray());
        };
        job->initBytes = hex(p.PrintScreenHeader);
        job->termBytes = hex(p.PrintScreenFooter);
    }
    return job;
}

void PrinterSession::Tick()
{
    if (m_countdown > 0 && --m_countdown == 0)
        OnReceiveTimeout();
}

void PrinterSession::OnReceiveTimeout()
{
    if (m_printFile) {
        AddLogLine(FormatString(Text(sessiontext::PrinterReceiveTimedOut), m_jobCounter));
        FinishPrintJob(false);
        return;
    }
    // A job without a file (lost, or without data) ends too: left open, it would discard every
    // later job of a host that never ends its jobs itself (plain TN3270).
    FinishPrintJob(true);
}

void PrinterSession::OnPrintJobStatus(const PrinterThreadJob& job, int status)
{
    // A job that ended waits no more (the record is freed after this message).
    if (PrinterJobStatus::isFinal(status))
        std::erase(m_waitingJobs, &job);
    LogJobStatus(job, status);
}

void PrinterSession::LogJobStatus(const PrinterThreadJob& job, int status)
{
    namespace st = PrinterJobStatus;
    const int number = job.jobNumber;
    const auto printing = [&](std::uint16_t what) {
        AddLogLine(FormatString(Text(sessiontext::PrinterPrinting), number, Text(what)));
    };
    // A session without a job log (the VT printer controller, print screens) tells only a
    // failure, with its cause: to the user, once.
    if (!m_installed) {
        if (st::isFinal(status) && status != st::Printed && status != st::Aborted && m_port.tellUser)
            m_port.tellUser(PrintingFailedText(FailureReason(job, status)));
        return;
    }
    switch (status) {
    case st::Queued:
        printing(sessiontext::PrinterQueued);
        return;
    case st::Printing:
        printing(sessiontext::PrinterStarted);
        return;
    case st::Aborted:
        printing(sessiontext::PrinterCompleteAborted);
        return;
    case st::PrintingPage: {
        const QString line = FormatString(Text(sessiontext::PrinterPrintingPage), number, job.page);
        AddLogLine(line);
        if (m_port.showStatus)
            m_port.showStatus(line);
        return;
    }
    case st::Printed:
        if (job.flags & PrinterJobFlags::PrintToFile)
            AddLogLine(FormatString(Text(sessiontext::PrinterCompleteToFile), number, job.outputFile));
        else
            printing(sessiontext::PrinterComplete);
        return;
    default:
        break;
    }
    AddLogLine(FormatString(Text(sessiontext::PrinterPrintingFailed), number,
                            FailureReason(job, status)));
}

QString PrinterSession::FailureReason(const PrinterThreadJob& job, int status)
{
    namespace st = PrinterJobStatus;
    // A pipe that no program reads (or whose reader takes nothing) is named.
    if (job.error == ENXIO && (job.flags & PrinterJobFlags::PrintToFile)
        && OutputTarget::NamesPipe(job.outputFile))
        return FormatString(Text(sessiontext::NoPipeReader), job.outputFile);
    // What the rule refused at the output file's name is named.
    if (job.error != 0 && (job.flags & PrinterJobFlags::PrintToFile)
        && (status == st::OutputOpenFailed || status == st::OutputWriteFailed))
        return WriteFailureText(job.outputFile, job.error);
    if (job.error != 0)
        return GetSystemErrorText(std::uint32_t(job.error)).trimmed();
    // 5 to 12 and 14 have texts of their own (20680 to 20688, in the order below).
    static constexpr struct { int status; std::uint16_t text; } kFailures[] {
        {st::InvalidParameters, 20680}, {st::PrinterNotAvailable, 20681},
        {st::StartDocumentFailed, 20684}, {st::InputOpenFailed, 20682},
        {st::InputReadFailed, 20683}, {st::StartPageFailed, 20686},
        {st::PageOutputFailed, 20687}, {st::EndPageFailed, 20688},
        {st::EndDocumentFailed, 20685},
    };
    for (const auto& failure : kFailures)
        if (failure.status == status)
            return Text(failure.text);
    return Text(sessiontext::PrinterUnknownError);
}

QString PrinterSession::PrintingFailedText(const QString& reason)
{
    // "[%d] ERROR: Printing failed: %s" without a job number: the job is no job of a log.
    QString line = Text(sessiontext::PrinterPrintingFailed);
    if (line.startsWith(u"[%d]"))
        line = line.mid(4).trimmed();
    return FormatString(line, reason);
}

void PrinterSession::AddLogLine(const QString& line)
{
    const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss "));
    QString text = stamp + line.left(kMaxLogLine);
    while (text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    if (m_port.trace)
        m_port.trace(text);
    // Only a printer session keeps a job log (and writes it to the session log).
    if (!m_installed)
        return;
    if (m_port.logText)
        m_port.logText(text + QStringLiteral("\r\n"));
    m_log.Add(text, int(stamp.size()), std::max(m_port.columns(), 1), std::max(m_port.rows(), 1));
    if (m_port.logChanged)
        m_port.logChanged();
}
