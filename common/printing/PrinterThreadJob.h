#pragma once
// One print job: what to print, where and how, and its state. The submitter builds it, hands it to
// CPrinterThread::SubmitJob and keeps it alive until the job's final status message; the thread
// never frees it. It reaches the job's window as the lParam of the status messages.
//
// Only the status is touched by two threads at once (a window cancels a job by setting it to 13
// while the worker reads it); every other field belongs to the worker while the job is queued or
// printing, and to the submitter before and after.

#include "common/printing/PrinterDeviceSettings.h"
#include "common/printing/PrinterFont.h"
#include "platform/MessageWindow.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>

struct PrinterThreadJob
{
    // fileOpenMode bits: write, and create (truncate); without create an existing file is written
    // at its end and a missing one fails the job.
    static constexpr std::uint32_t FileOpenWrite = 0x0001;
    static constexpr std::uint32_t FileOpenCreate = 0x1000;
    // With create: a new file made exclusively, never over an existing one; when the name is
    // taken a number goes before its extension, and outputFile tells the name used
    // (OpenNewOutputFile).
    static constexpr std::uint32_t FileOpenExclusive = 0x2000;
    // Print-to-file jobs (flag PrintToFile): the output is written under a temporary name and
    // gets its place (a new file, the named file replaced, or appended to it) only when the job
    // has printed whole; a job cut short leaves the named file as it was (WholeOutputFile).
    static constexpr std::uint32_t FileOpenWhole = 0x4000;
    // Without create: a missing file is made new instead of failing the job, when the output
    // gets its place (with FileOpenWhole) or when the job starts; an existing one is written at
    // its end.
    static constexpr std::uint32_t FileOpenCreateMissing = 0x8000;

    PrinterThreadJob() = default;
    PrinterThreadJob(const PrinterThreadJob& other);
    PrinterThreadJob& operator=(const PrinterThreadJob& other);

    // The CUPS queue; empty: the one in deviceSettings, else the default destination.
    QString printerName;
    // Settings chosen for this job; none: the queue's own.
    std::optional<PrinterDeviceSettings> deviceSettings;
    // The files to print, in order; an empty entry is skipped.
    QStringList inputFiles;
    // The PrinterJobFlags::InputFileKind bits of each input file, by index: they replace the
    // job's for that file, so one job may print formatted text and then raw data. Empty (or
    // shorter than inputFiles): the job's own for every file (past its end).
    QList<std::uint32_t> inputFileFlags;
    // The flags input file `index` prints with, over the job's flags `jobFlags`.
    std::uint32_t InputFileFlags(qsizetype index, std::uint32_t jobFlags) const;
    // Print-to-file output; for page jobs on a printer (not to a file) a PDF file instead of the
    // queue; for raw jobs the file that receives the raw bytes instead of the queue.
    QString outputFile;
    // The document name in the spooler, and the page header's title when headerText is empty.
    QString title;
    QString headerText;
    // The host code page file for SCS data; empty: the built-in one.
    QString codePageFile;
    // Written before and after each input file's data in raw output.
    QByteArray initBytes;
    QByteArray termBytes;
    // Open and close a hex-escaped stretch (flag HexEscapes); an empty marker never matches.
    QByteArray hexStartMarker;
    QByteArray hexEndMarker;
    // Thousandths of an inch, or hundredths of a millimetre with flag MetricMargins.
    std::int32_t marginLeft = 0;
    std::int32_t marginTop = 0;
    std::int32_t marginRight = 0;
    std::int32_t marginBottom = 0;
    // None: the thread's default font.
    std::optional<PrinterFont> font;
    QColor textColor = QColor(0, 0, 0);
    // PrinterJobFlags bits.
    std::uint32_t flags = 0;
    // 0 or less: the default of the output kind.
    int columns = 0;
    int linesPerPage = 0;
    // Columns left empty at the start of each line.
    int indent = 0;
    // 0 or less: 8.
    int tabWidth = 0;
    // A paper bin number of the queue (GetPrinterBinNames); 0 or less: unchanged.
    int paperBin = 0;
    std::uint32_t fileOpenMode = FileOpenWrite | FileOpenCreate;
    // The code page of 8-bit text data, and of the text written to a file: 0 the ANSI code page
    // (Windows-1252), 65001 UTF-8. Raw and SCS data are not text in it.
    unsigned textCodePage = 0;
    // PrinterJobStatus; read and written from both threads.
    std::atomic<int> status{0};
    // The system error (errno) of a failed job, 0 otherwise.
    int error = 0;
    // The window that receives the status messages (wParam status, lParam the job); 0: none.
    platform::WindowHandle notifyWindow = 0;
    std::uint32_t notifyMessage = 0;
    // The submitter's own value (Termora: the session).
    std::uintptr_t owner = 0;
    // The page being printed, from 1 for each input file.
    int page = 0;
    // Output that went into a pipe (print to a file that is a pipe, written at the end): the
    // bytes written into the pipe, those of them its reader has taken (the rest still wait in
    // the pipe), and the output's size. The worker's copy carries them with the PrintingPage
    // reports of the pipe's progress, the submitted record with the final status; -1 while no
    // output went into a pipe.
    std::int64_t outputWritten = -1;
    std::int64_t outputTaken = -1;
    std::int64_t outputSize = 0;
    // The banner page's fields.
    QString user;
    QString host;
    QString jobClass;
    QString jobName;
    int jobNumber = 0;
    // Seconds since 1970.
    std::int64_t created = 0;
};
