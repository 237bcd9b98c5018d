#pragma once
// PrintJobSink: where every family's host print data goes (the 3287 and 5250 printer sessions'
// jobs, the VT printer controller and auto print). The data of one host job collects in a print
// file; ending the job hands the file to the application's printer thread.
// The session owns the sink (its printer session); a family reaches it through SessionServices.

#include <QByteArray>
#include <QString>

// How the job's data is read: SCS (3287 SCS-DATA, 5250 printer records) or plain text (LU3 buffer
// prints, VT printer data).
enum class PrintDataKind { Scs = 1, Text = 3 };

class PrintJobSink
{
public:
    virtual ~PrintJobSink() = default;

    // Starts a job when none is open: the page size comes from the profile.
    virtual void StartJob() = 0;
    // The open job's lines per page and columns (an LU3 print's fixed line lengths).
    virtual void SetJobPage(int lines, int columns) = 0;
    // The open job's page back to the profile's page size: a print in the profile's format
    // within a job an LU3 print of fixed line lengths opened.
    virtual void UseProfilePage() = 0;
    // The open job's columns (the profile's page columns unless SetJobPage changed them).
    virtual int JobColumns() const = 0;
    // An LU3 print keeps its blank lines (as empty lines) instead of dropping them.
    virtual bool KeepBlankLines() const = 0;
    // A block of the current job's data (a job is started when none is open) and re-arms the
    // receive time-out. False when the block could not be stored: the print file could not be
    // opened or written, and the job is lost (the host must not be told it printed); every later
    // block of a lost job is false too, until the job ends.
    virtual bool ReceivePrintData(const QByteArray& data, PrintDataKind kind) = 0;
    // Ends the current job: its file goes to the printer thread (nothing when no job is open, or
    // when the job was lost). With `log` the job log tells "Receive complete".
    virtual void FinishPrintJob(bool log) = 0;
    // A line for a printer session's job log (time-stamped there).
    virtual void AddLogLine(const QString& line) = 0;

protected:
    PrintJobSink() = default;
    PrintJobSink(const PrintJobSink&) = default;
    PrintJobSink& operator=(const PrintJobSink&) = default;
};
