#pragma once
// PrinterSession: the print jobs of one session. A 3287 or 5250 printer session receives its
// host's jobs here and shows their job log instead of a screen; the VT printer controller and auto
// print hand their data here too. Each job collects in a temporary print file, which goes to the
// application's printer thread when the host ends the job (PRINT-EOJ, UNBIND, the 5250 end of
// job) or when the receive time-out passes without data. The printer thread's status messages
// come back as log lines.
//
// Safe forms: a block that cannot be stored (the print file does not open or a write fails) is
// reported to the caller, so that the host hears a negative response instead of a positive one;
// a numbered print-file name is put together as text, never through a format string.
//
// A host cannot fill memory or disk: a session may have only so many jobs waiting for the printer
// thread (a new job past that is refused), a job may grow only so large, and a block is refused
// when the disk of the print files would keep less than a reserve free. A refused job is lost as
// one whose file cannot be written: the job log says why, and each of its blocks is refused until
// it ends.

#include "termora/engine/printer/PrintJobSink.h"
#include "termora/engine/printer/PrinterJobLog.h"
#include "termora/engine/printer/PrinterSessionPort.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct PrinterThreadJob;

class PrinterSession : public PrintJobSink
{
public:
    enum class JobState { NoJob = 0, Receiving = 1 };

    // What a host may not pass.
    struct Limits
    {
        // Jobs handed to the printer thread that have not ended yet.
        int waitingJobs = 32;
        // Bytes of one job's print file.
        std::int64_t jobBytes = std::int64_t(4096) * 1024 * 1024;
        // Bytes the disk of the print files keeps free.
        std::int64_t diskReserve = std::int64_t(64) * 1024 * 1024;
    };

    explicit PrinterSession(PrinterSessionPort port);
    ~PrinterSession() override;
    PrinterSession(PrinterSession&&) = default;

    // A printer session (3287, 5250 printer) keeps a job log and shows it; the first line of a
    // 3287 session says that it waits for work. Remove drops the log, an open print file and the
    // saved formats.
    void Install(bool logFirstLine);
    void Remove();
    bool Installed() const { return m_installed; }

    // ---- PrintJobSink ----
    void StartJob() override;
    void SetJobPage(int lines, int columns) override;
    void UseProfilePage() override;
    int JobColumns() const override { return m_pageColumns; }
    bool KeepBlankLines() const override;
    bool ReceivePrintData(const QByteArray& data, PrintDataKind kind) override;
    void FinishPrintJob(bool log) override;
    void AddLogLine(const QString& line) override;

    // A second has passed: the receive countdown runs; at 0 an open job ends.
    void Tick();
    // A status message of one of this session's jobs (message 1254 of the main frame).
    void OnPrintJobStatus(const PrinterThreadJob& job, int status);

    JobState State() const { return m_state; }
    int JobCounter() const { return m_jobCounter; }
    int Countdown() const { return m_countdown; }
    const PrinterJobLog& Log() const { return m_log; }
    const Limits& GetLimits() const { return m_limits; }
    void SetLimits(const Limits& limits) { m_limits = limits; }
    // The jobs handed to the printer thread that have not ended yet.
    int WaitingJobs() const { return int(m_waitingJobs.size()); }
    // The job log's printing failure line without a job number, for the user.
    static QString PrintingFailedText(const QString& reason);
    // The job's record as it would go to the printer thread, for the file at `path`.
    std::unique_ptr<PrinterThreadJob> BuildPrintJob(const QString& path);

private:
    void SetState(JobState state);
    bool WritePrintData(const QByteArray& data);
    // False, after the job log's line, when `bytes` more would take the job past its size limit
    // or the disk past its reserve.
    bool JobHasRoom(qsizetype bytes);
    // The job log's line of a job status (the statuses of a job that never reached the thread
    // too); a session without a job log tells the user a failure.
    void LogJobStatus(const PrinterThreadJob& job, int status);
    // Why a job ended with the failure status: the pipe nobody reads, the system's error, or
    // the status's own text.
    static QString FailureReason(const PrinterThreadJob& job, int status);
    bool OpenPrintFile();
    // Closes the print file: true when one was open; with `abort` it is deleted (false).
    bool ClosePrintFile(bool abort);
    void OnReceiveTimeout();
    int ReceiveTimeout() const;

    PrinterSessionPort m_port;
    bool m_installed = false;
    JobState m_state = JobState::NoJob;
    bool m_flushed = false;
    int m_countdown = 0;
    int m_pageLines = 66;
    int m_pageColumns = 132;
    bool m_rawDetected = false;
    // The end of the job's data so far that may begin the hex pass-through start marker.
    QByteArray m_markerTail;
    // The bytes of the current job's print file.
    std::int64_t m_jobBytes = 0;
    Limits m_limits;
    // The jobs handed to the printer thread until their final status (compared, never read).
    std::vector<const PrinterThreadJob*> m_waitingJobs;
    int m_jobCounter = 0;
    PrintDataKind m_dataKind = PrintDataKind::Text;
    std::unique_ptr<QFile> m_printFile;
    QByteArray m_savedHorizontalFormat;
    QByteArray m_savedVerticalFormat;
    PrinterJobLog m_log;
    // Print to file: the jobs written to the profile's PrinterFile so far, and that name.
    int m_fileCounter = 0;
    QString m_fileCounterName;
};
