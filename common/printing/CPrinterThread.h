#pragma once
// The print spooler of a program: one worker thread that takes print jobs from a queue and prints
// each one as text pages (on a CUPS queue, or into a PDF file), as raw bytes to a CUPS queue, or
// into a file (formatted text or raw bytes). Every step of a job is reported by sending the job's
// message to its window (wParam the status, lParam the job record): 1 queued, only when other jobs
// are ahead; 2 printing, with the submitted record; 3 for each page of the text and file paths,
// with the worker's working copy, which carries the page number (and, while output goes into a
// pipe, a few times a second with the bytes its reader took: PrinterThreadJob::outputTaken); then
// one final status with the submitted record, the last thing the worker does with it.
//
// Threads: the GUI thread submits, asks for statuses and stops; the worker prints. The status
// messages are synchronous, so a handler must not wait for the worker. A job is cancelled by
// setting its status to 13 (the submitted record, or the record given to a status 3 handler): the
// worker checks between pages and between input files. Stopping is cooperative in the same way:
// no thread is ever killed.
//
// A class that overrides ProcessJob or TransformData calls StopThread in its own destructor, so
// that the worker is gone before the overriding part of the object is.

#include "common/printing/DataBlockTranslator.h"
#include "common/printing/JobDataReader.h"
#include "common/printing/PrintTarget.h"
#include "common/printing/PrinterDeviceSettings.h"
#include "common/printing/PrinterFont.h"
#include "common/printing/PrinterThreadJob.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QFile;
class QFileDevice;
class QPainter;
class QPrinter;
class WholeOutputFile;

class CPrinterThread
{
public:
    CPrinterThread();
    virtual ~CPrinterThread();
    CPrinterThread(const CPrinterThread&) = delete;
    CPrinterThread& operator=(const CPrinterThread&) = delete;

    // Starts the worker (below-normal priority); false when the thread could not be made.
    virtual bool StartThread();
    virtual void WakeThread();
    // Asks the worker to stop after the page or input file it is printing and waits for it; see
    // the definition for how a status message sent meanwhile is delivered. Jobs still queued stay
    // queued; a later SubmitJob starts a new worker for them.
    virtual void StopThread();
    // Queues the job. The record stays the submitter's and must live until its final status: with
    // a notify window until the final status message was handled; without one until
    // GetJobStatus returns 0 for it (after its final status the worker only takes its address
    // off the queue). When the worker cannot be started the job ends at once with status
    // 6 (sent to its window).
    virtual void SubmitJob(PrinterThreadJob& job);
    // Prints one job on the worker; returns its final status, which it also sends.
    virtual int ProcessJob(PrinterThreadJob& job);
    // The job's status while it is queued or printing, 0 otherwise.
    virtual int GetJobStatus(const PrinterThreadJob& job);

    // The job's data as text pages: on the job's CUPS queue, or into a PDF file when the job has
    // an output file.
    virtual int PrintTextPages(PrinterThreadJob& job);
    // The job's data unchanged as a raw document to its CUPS queue (or to its output file).
    virtual int PrintRaw(PrinterThreadJob& job);
    // The job's data formatted as text, or raw with flag Raw, into its output file; each input
    // file by its own flags (PrinterThreadJob::inputFileFlags).
    virtual int PrintToFile(PrinterThreadJob& job);
    // A job for a printer: its data as raw data or as text pages; a job whose input files print
    // differently prints each run of files that print alike as a document of its own.
    int PrintOnPrinter(PrinterThreadJob& job);
    // The program's own folder, where a file job with FileOpenWhole keeps its output until it
    // gets its place when that need not be beside the named file (WholeOutputFile); empty: the
    // system's temporary folder.
    void SetWorkFolder(const QString& folder);
    QString WorkFolder();
    // Opens the output of a file job: the named file itself, or with FileOpenWhole (and for a
    // pipe, which is never written from the job directly) the temporary one of `whole`; `output`
    // is what the job writes. Never blocks on a pipe. 0, or the errno.
    int OpenOutputFile(PrinterThreadJob& job, QFile& direct, WholeOutputFile& whole,
                       QFileDevice*& output);
    // One input file of a file job into the output: 0, or the status the job ends with.
    int PrintFileInto(PrinterThreadJob& job, const QString& path, QFileDevice& file,
                      bool& bannerDue);
    virtual void PrintBannerPage(QPainter& painter, PrinterThreadJob& job);
    virtual bool PrintPageHeader(const PrintTarget& target, PrinterThreadJob& job);
    // One page of data from position (moved past what was printed); job null: 8-bit data without
    // flags (the banner). False when writing failed.
    virtual bool PrintLines(const PrintTarget& target, const QByteArray& data, qsizetype& position,
                            qsizetype end, PrinterThreadJob* job);
    virtual bool PrintLine(const PrintTarget& target, const QString& line, PrinterThreadJob* job);
    // Ends a page job that stopped with the status (ends the page for 11, aborts the document
    // for 8 to 13), then FinishJob.
    virtual int EndGdiJob(QPrinter* printer, QPainter* painter, PrinterThreadJob& job, int status);
    // What a raw job writes to: a CUPS job, or the job's output file.
    struct SpoolerJob;
    // Ends a raw job that stopped with the status (cancels the CUPS job for 8 to 13, else
    // finishes the document), then FinishJob.
    virtual int EndSpoolerJob(SpoolerJob& spooler, PrinterThreadJob& job, int status);
    // Ends a job: its error code, the data buffer, the input files (flag DeleteInputFiles, only
    // when it printed), the device settings the thread obtained. Returns the status.
    virtual int FinishJob(PrinterThreadJob& job, int status);
    // Translates the job's hex-escaped stretches (flag HexEscapes) in place; false on failure.
    virtual bool TransformData(QByteArray& data, const PrinterThreadJob& job);

    void DrawTextSegment(QPainter& painter, QString& text, int startColumn, int line);
    // Writes text to the output file: UTF-16 LE with flag Utf16Output, otherwise 8-bit.
    bool WriteText(PrinterThreadJob& job, QFileDevice& file, const QString& text);
    // Opens one input file for the text paths: m_data then holds its first page (FillPage) from
    // position, past its blank pages with flag SkipBlankPages. 0, 8 (open) or 9 (read or
    // translation).
    int OpenJobData(const QString& path, PrinterThreadJob& job, JobDataReader& reader,
                    qsizetype& position);
    // The reader of one input file: its data through the job's translation (MakeBlockTranslator).
    // Null when the job's data cannot be translated.
    std::unique_ptr<JobDataReader> MakeJobDataReader(const PrinterThreadJob& job);
    // Makes m_data hold, from position, at least all of one page (as many lines as a page takes,
    // or up to a form feed) or else the rest of the file; what is before position is dropped
    // (position moves with it). 0, or 9 when reading or translating failed.
    int FillPage(JobDataReader& reader, const PrinterThreadJob& job, qsizetype& position);
    // Moves position past the blank pages that follow it, as SkipBlankPages on the whole data.
    int SkipBlankData(JobDataReader& reader, const PrinterThreadJob& job, qsizetype& position);
    // Hands one input file's data to the sink in blocks of at most kDataBlockSize (translated
    // data in smaller ones). Returns 0, 8 or 9 (as OpenJobData), 13 when the job was cancelled
    // between blocks, or kSinkFailed once the sink returned false.
    int ForEachDataBlock(const QString& path, PrinterThreadJob& job,
                         const std::function<bool(QByteArrayView)>& sink);
    static constexpr qsizetype kDataBlockSize = JobDataReader::kBlockSize;
    // Raw output with flag LineFeedReturns: every line feed as CR LF, by byte or (UTF-16 data)
    // by 16-bit unit.
    static QByteArray WithCrLf(QByteArrayView data, bool wide);
    static constexpr int kSinkFailed = -1;
    // How often output going into a pipe reports its reader's progress, at most.
    static constexpr int kPipeProgressMs = 250;
    // The translation of the job's data in blocks: null when it has none. The base translates
    // hex escapes block by block (HexEscapeTranslator). False when the data cannot be translated
    // (m_lastError may say why).
    virtual bool MakeBlockTranslator(const PrinterThreadJob& job,
                                     std::unique_ptr<DataBlockTranslator>& translator);
    // The position of the first page from position on that is not blank, or end.
    qsizetype SkipBlankPages(const PrinterThreadJob& job, const QByteArray& data,
                             qsizetype position, qsizetype end) const;
    // The same, but up to the start of the last page begun when the data is blank to its end
    // (reachedEnd set).
    qsizetype BlankPagesEnd(const PrinterThreadJob& job, const QByteArray& data, qsizetype position,
                            qsizetype end, bool& reachedEnd) const;
    // The banner page's text (string 20862).
    QString FormatBannerText(const PrinterThreadJob& job) const;

protected:
    // Sets the job's flags, with UTF-16 input for 8-bit text that is UTF-8 (m_utf8Text).
    void ChooseTextDecoding(PrinterThreadJob& job, std::uint32_t flags);
    // The job's flags as they were before ChooseTextDecoding.
    std::uint32_t SubmittedFlags(const PrinterThreadJob& job) const;
    // Sends the job's status message (none without a notify window); waits for the handler.
    void SendStatus(PrinterThreadJob& job, int status);
    // The same with the window and message read earlier, for the sends after which the record
    // may already be gone.
    static void SendStatus(platform::WindowHandle window, std::uint32_t message,
                           PrinterThreadJob& job, int status);
    // True when the record being printed, or the submitted one, was set to 13, or the thread is
    // stopping: the print paths then end the job with 13 at the next page or input file.
    bool IsJobAborted(const PrinterThreadJob& job) const;
    // The job's columns, lines per page, tab width and indent for the text paths (the defaults
    // where the job gives none), and the position at the first line and column.
    void SetUpTextFormat(const PrinterThreadJob& job, int defaultColumns, int defaultLinesPerPage);

    // Text formatting state (logical units of the page for the widths and heights; lines and
    // columns from 1).
    int m_charWidth = 0;
    int m_lineHeight = 0;
    int m_linesPerPage = 60;
    int m_columns = 132;
    int m_currentLine = 1;
    int m_firstLine = 1;
    int m_currentColumn = 1;
    int m_firstColumn = 1;
    int m_tabWidth = 8;
    // FORTRAN carriage control: the line that starts the next page was moved there for want of
    // room, so its spacing is spent.
    bool m_fortranLineCarried = false;
    // Horizontal scale of the page font, so that its characters are exactly the character width.
    double m_fontWidthScale = 1.0;
    // Height of the page area inside the margins (device pixels), for the banner page's lines.
    int m_pageAreaHeight = 0;
    // When the job being printed started, seconds since 1970.
    std::int64_t m_printedTime = 0;
    PrinterFont m_defaultFont;
    // The data of the input file being printed: on the text paths the stretch that holds the
    // page being printed.
    QByteArray m_data;
    // True while the job's device settings were read by the thread (not given by the job);
    // FinishJob clears them.
    bool m_ownsDeviceSettings = false;
    // The system error (errno) of the last failure, for the job's error field.
    int m_lastError = 0;
    // The job's 8-bit text is UTF-8: read as the UTF-16 it becomes (Utf8TextTranslator).
    bool m_utf8Text = false;

private:
    void ThreadProc();

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wakeEvent;
    bool m_wakeSignalled = false;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_workerEnded{true};
    // Submitted jobs; the one printing stays at the head until it is done.
    std::deque<PrinterThreadJob*> m_jobs;
    PrinterThreadJob* m_currentJob = nullptr;
    QString m_workFolder;
};
