// Raw output: the job's bytes go unchanged to a CUPS queue as a raw document (or, when the job
// names an output file, into that file instead of the queue).
#include "common/printing/CPrinterThread.h"

#include "common/TextEncoding.h"
#include "common/printing/CupsConnection.h"
#include "common/printing/NewOutputFile.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"

#include <QFile>

#include <cerrno>
#include <optional>

struct CPrinterThread::SpoolerJob
{
    // The CUPS side: connection, queue, job id, and whether the document was opened.
    http_t* http = nullptr;
    QByteArray printer;
    int jobId = 0;
    bool documentOpen = false;
    // The file side, used instead of CUPS when the job names an output file.
    std::optional<QFile> file;

    bool write(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return true;
        if (file)
            return file->write(bytes.constData(), bytes.size()) == bytes.size();
        return cupsWriteRequestData(http, bytes.constData(), static_cast<size_t>(bytes.size())) ==
               HTTP_STATUS_CONTINUE;
    }
};


int CPrinterThread::PrintRaw(PrinterThreadJob& job)
{
    SpoolerJob spooler;
    QString printerName = job.printerName;
    if (printerName.isEmpty() && job.deviceSettings)
        printerName = job.deviceSettings->printerName;

    if (!job.outputFile.isEmpty()) {
        spooler.file.emplace(job.outputFile);
        const bool exclusive = (job.fileOpenMode & PrinterThreadJob::FileOpenCreate)
                               && (job.fileOpenMode & PrinterThreadJob::FileOpenExclusive);
        errno = 0;
        int failed = 0;
        if (exclusive)
            failed = OpenNewOutputFile(*spooler.file, job.outputFile);
        else if (!spooler.file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            failed = errno != 0 ? errno : EACCES;
        if (failed != 0) {
            m_lastError = failed;
            spooler.file.reset();
            return FinishJob(job, PrinterJobStatus::StartDocumentFailed);
        }
    } else {
        spooler.http = ConnectToCupsServer();
        if (!spooler.http) {
            m_lastError = errno != 0 ? errno : ECONNREFUSED;
            return FinishJob(job, PrinterJobStatus::PrinterNotAvailable);
        }
        // The queue must exist; an empty name takes the default destination.
        const QByteArray requested = printerName.toUtf8();
        cups_dest_t* dest = cupsGetNamedDest(
            spooler.http, printerName.isEmpty() ? nullptr : requested.constData(), nullptr);
        if (!dest) {
            m_lastError = ENODEV;
            httpClose(spooler.http);
            return FinishJob(job, PrinterJobStatus::PrinterNotAvailable);
        }
        spooler.printer = dest->name;
        cupsFreeDests(1, dest);

        int optionCount = 0;
        cups_option_t* options = nullptr;
        if (job.deviceSettings && job.deviceSettings->copies > 1)
            optionCount = cupsAddIntegerOption("copies", job.deviceSettings->copies, optionCount,
                                               &options);
        const QByteArray title = job.title.toUtf8();
        spooler.jobId = cupsCreateJob(spooler.http, spooler.printer.constData(),
                                      title.isEmpty() ? nullptr : title.constData(), optionCount,
                                      options);
        cupsFreeOptions(optionCount, options);
        if (spooler.jobId == 0) {
            m_lastError = EIO;
            return EndSpoolerJob(spooler, job, PrinterJobStatus::StartDocumentFailed);
        }
        if (cupsStartDocument(spooler.http, spooler.printer.constData(), spooler.jobId,
                              title.isEmpty() ? nullptr : title.constData(), CUPS_FORMAT_RAW,
                              1) != HTTP_STATUS_CONTINUE) {
            m_lastError = EIO;
            return EndSpoolerJob(spooler, job, PrinterJobStatus::StartDocumentFailed);
        }
        spooler.documentOpen = true;
    }

    // The format SCS data is translated with.
    SetUpTextFormat(job, 132, 60);

    const bool wide = job.flags & PrinterJobFlags::Utf16Input;
    bool bannerDue = job.flags & PrinterJobFlags::Banner;
    for (const QString& path : job.inputFiles) {
        if (path.isEmpty())
            continue;
        // The init bytes (and the banner) come before a file's first block; a file without data
        // sends nothing.
        bool started = false;
        const int result = ForEachDataBlock(path, job, [&](QByteArrayView data) {
            if (!started) {
                started = true;
                if (!spooler.write(job.initBytes))
                    return false;
                if (bannerDue) {
                    bannerDue = false;
                    if (!spooler.write(WideToMultiByte(FormatBannerText(job), 0) + '\f'))
                        return false;
                }
            }
            if (job.flags & PrinterJobFlags::LineFeedReturns)
                return spooler.write(WithCrLf(data, wide));
            return spooler.write(data);
        });
        if (result == kSinkFailed || (result == 0 && started && !spooler.write(job.termBytes))) {
            m_lastError = errno != 0 ? errno : EIO;
            return EndSpoolerJob(spooler, job, PrinterJobStatus::PageOutputFailed);
        }
        if (result != 0)
            return EndSpoolerJob(spooler, job, result);
        if (IsJobAborted(job))
            return EndSpoolerJob(spooler, job, PrinterJobStatus::Aborted);
    }

    if (spooler.file) {
        if (!spooler.file->flush()) {
            m_lastError = errno != 0 ? errno : EIO;
            return EndSpoolerJob(spooler, job, PrinterJobStatus::EndDocumentFailed);
        }
    } else {
        spooler.documentOpen = false;
        if (cupsFinishDocument(spooler.http, spooler.printer.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            m_lastError = EIO;
            return EndSpoolerJob(spooler, job, PrinterJobStatus::EndDocumentFailed);
        }
    }
    return EndSpoolerJob(spooler, job, PrinterJobStatus::Printed);
}

int CPrinterThread::EndSpoolerJob(SpoolerJob& spooler, PrinterThreadJob& job, int status)
{
    const int error = m_lastError;
    // A job that did not print is cancelled, so that nothing of it comes out of the printer.
    const bool abandon = status != PrinterJobStatus::Printed;
    if (spooler.file) {
        spooler.file->close();
        spooler.file.reset();
    }
    if (spooler.http) {
        // A document still being sent cannot be followed by another request on its connection:
        // the connection is dropped, and the job is cancelled on a new one.
        httpClose(spooler.http);
        spooler.http = nullptr;
        if (abandon && spooler.jobId != 0) {
            if (http_t* http = ConnectToCupsServer()) {
                cupsCancelJob2(http, spooler.printer.constData(), spooler.jobId, 0);
                httpClose(http);
            }
        }
        spooler.documentOpen = false;
    }
    m_lastError = error;
    return FinishJob(job, status);
}
