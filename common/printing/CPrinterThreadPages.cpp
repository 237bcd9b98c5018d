// Text pages: the job's data painted as pages of monospaced text. The pages are painted on a
// QPrinter into a PDF document: the job's output file, or a temporary file that is handed to the
// job's CUPS queue once the last page is painted (so a failed or cancelled job never reaches the
// queue).
#include "common/printing/CPrinterThread.h"

#include "common/TextEncoding.h"
#include "common/printing/CupsConnection.h"
#include "common/printing/PrinterDevMode.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/Printers.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// The face when the job's (or the default "Courier New") is not installed.
constexpr char kFallbackPageFace[] = "DejaVu Sans Mono";
// The banner page's font size, tenths of a point.
constexpr int kBannerFontHeight = 140;

QFont pageFontOf(const PrinterFont& face, int tenthsOfPoint)
{
    QStringList families;
    if (!face.faceName.isEmpty())
        families.append(face.faceName);
    families.append(QString::fromLatin1(kFallbackPageFace));
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(std::max(1, tenthsOfPoint) / 10.0);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(face.weight, 1, 1000)));
    font.setItalic(face.italic);
    font.setKerning(false);
    return font;
}

// The width of one character of the font on the device.
qreal naturalCharWidth(const QFontMetricsF& metrics)
{
    qreal width = metrics.averageCharWidth();
    if (width <= 0)
        width = metrics.horizontalAdvance(QLatin1Char('0'));
    return width > 0 ? width : 1.0;
}

// Sends the painted document to the queue as a PDF document, with the settings the job brought
// (none: the queue's own) and the media source of the job's paper bin. 0, or 14 with the error.
int sendPagesToQueue(const QString& pdfPath, const QString& printerName, const QString& title,
                     const PrinterDeviceSettings* jobSettings, const QString& mediaSource,
                     int& error)
{
    QFile pdf(pdfPath);
    if (!pdf.open(QIODevice::ReadOnly)) {
        error = errno != 0 ? errno : EIO;
        return PrinterJobStatus::EndDocumentFailed;
    }
    http_t* http = ConnectToCupsServer();
    if (!http) {
        error = errno != 0 ? errno : ECONNREFUSED;
        return PrinterJobStatus::EndDocumentFailed;
    }
    const QByteArray printer = printerName.toUtf8();
    const QByteArray name = title.toUtf8();
    const char* document = name.isEmpty() ? nullptr : name.constData();

    int optionCount = 0;
    cups_option_t* options = nullptr;
    if (jobSettings) {
        for (const auto& [option, value] : jobSettings->options)
            optionCount = cupsAddOption(option.toUtf8().constData(), value.toUtf8().constData(),
                                        optionCount, &options);
        if (jobSettings->copies > 1)
            optionCount =
                cupsAddIntegerOption("copies", jobSettings->copies, optionCount, &options);
        if (!jobSettings->paperSource.isEmpty() && mediaSource.isEmpty())
            optionCount = cupsAddOption("InputSlot", jobSettings->paperSource.toUtf8().constData(),
                                        optionCount, &options);
    }
    if (!mediaSource.isEmpty())
        optionCount = cupsAddOption("media-source", mediaSource.toUtf8().constData(), optionCount,
                                    &options);
    const int jobId = cupsCreateJob(http, printer.constData(), document, optionCount, options);
    cupsFreeOptions(optionCount, options);

    bool sent = jobId != 0 && cupsStartDocument(http, printer.constData(), jobId, document,
                                                CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    while (sent && !pdf.atEnd()) {
        const QByteArray chunk = pdf.read(65536);
        sent = !chunk.isEmpty() &&
               cupsWriteRequestData(http, chunk.constData(), static_cast<size_t>(chunk.size())) ==
                   HTTP_STATUS_CONTINUE;
    }
    sent = sent && cupsFinishDocument(http, printer.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    httpClose(http);
    if (sent)
        return 0;
    error = EIO;
    if (jobId != 0) {
        // The connection of a document cut short takes no other request: cancel on a new one.
        if (http_t* cancel = ConnectToCupsServer()) {
            cupsCancelJob2(cancel, printer.constData(), jobId, 0);
            httpClose(cancel);
        }
    }
    return PrinterJobStatus::EndDocumentFailed;
}

} // namespace

// The print set-up dialog (flag PrintSetupDialog) is shown by the job's window, which the worker
// asks through the status message: the worker has no user interface. A job without a window
// prints with the settings it was given.
int CPrinterThread::PrintTextPages(PrinterThreadJob& job)
{
    using namespace PrinterJobFlags;
    if (job.flags & PrintSetupDialog) {
        SendStatus(job, PrinterJobStatus::AskPrintSetup);
        if (job.status == PrinterJobStatus::Aborted)
            return FinishJob(job, PrinterJobStatus::Aborted);
    }
    const bool toQueue = job.outputFile.isEmpty();

    // The queue and its settings: the job's, else the queue's own (which the thread then owns).
    QString printerName;
    PrinterDeviceSettings settings;
    QString mediaSource;
    bool jobBroughtSettings = false;
    if (toQueue) {
        printerName = job.printerName;
        if (printerName.isEmpty() && job.deviceSettings)
            printerName = job.deviceSettings->printerName;
        PrinterDeviceSettings queue;
        if (!GetPrinterDevMode(printerName, queue)) {
            m_lastError = ENODEV;
            return FinishJob(job, PrinterJobStatus::PrinterNotAvailable);
        }
        printerName = queue.printerName;
        if (job.deviceSettings) {
            settings = *job.deviceSettings;
            settings.printerName = printerName;
            jobBroughtSettings = true;
        } else {
            settings = queue;
            job.deviceSettings = queue;
            m_ownsDeviceSettings = true;
        }
        if (job.paperBin > 0)
            mediaSource = PaperSourceOfBin(printerName, job.paperBin);
    }

    QTemporaryFile spoolFile(QDir::tempPath() + QStringLiteral("/printer-pages-XXXXXX.pdf"));
    if (toQueue && !spoolFile.open()) {
        m_lastError = errno != 0 ? errno : EIO;
        return FinishJob(job, PrinterJobStatus::StartDocumentFailed);
    }

    // The paper and its unprintable edges: the queue's, or a PDF page without edges.
    const QPageLayout::Orientation orientation =
        (job.flags & Landscape) ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPrinter printer(QPrinter::HighResolution);
    QMarginsF unprintable;
    if (toQueue) {
        QPrinter queuePrinter(QPrinter::HighResolution);
        queuePrinter.setPrinterName(printerName);
        if (queuePrinter.isValid() && queuePrinter.printerName() == printerName) {
            queuePrinter.setPageOrientation(orientation);
            const QPageLayout layout = queuePrinter.pageLayout();
            printer.setPageSize(layout.pageSize());
            unprintable = layout.minimumMargins();
            if (layout.units() != QPageLayout::Point) {
                QPageLayout points(layout);
                points.setUnits(QPageLayout::Point);
                unprintable = points.minimumMargins();
            }
        }
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(toQueue ? spoolFile.fileName() : job.outputFile);
    printer.setPageOrientation(orientation);
    printer.setFullPage(true);
    printer.setDocName(job.title);

    // Margins, from the paper's edge, never inside the unprintable edges.
    const int dpi = printer.resolution();
    const QRect paper = printer.pageLayout().fullRectPixels(dpi);
    const auto pointsToPixels = [dpi](qreal points) {
        return std::max(0, qRound(points * dpi / 72.0));
    };
    const int edgeLeft = pointsToPixels(unprintable.left());
    const int edgeTop = pointsToPixels(unprintable.top());
    const int edgeRight = pointsToPixels(unprintable.right());
    const int edgeBottom = pointsToPixels(unprintable.bottom());
    const long long marginUnit = (job.flags & MetricMargins) ? 2540 : 1000;
    const auto marginPixels = [&](std::int32_t margin, int edge, int limit) {
        const long long pixels = static_cast<long long>(margin) * dpi / marginUnit - edge;
        return static_cast<int>(std::clamp<long long>(pixels, 0, limit));
    };
    const int left = marginPixels(job.marginLeft, edgeLeft, paper.width());
    const int top = marginPixels(job.marginTop, edgeTop, paper.height());
    const int right = marginPixels(job.marginRight, edgeRight, paper.width());
    const int bottom = marginPixels(job.marginBottom, edgeBottom, paper.height());
    const int areaWidth = std::max(1, paper.width() - edgeLeft - edgeRight - left - right);
    const int areaHeight = std::max(1, paper.height() - edgeTop - edgeBottom - top - bottom);
    const QPointF origin(edgeLeft + left, edgeTop + top);
    m_pageAreaHeight = areaHeight;

    SetUpTextFormat(job, std::clamp(job.indent, 0, 32766) + 80, 60);

    // The font: the job's, or the default; with flag LinesPerInch the job's height is lines per
    // inch times 100, which sets both the size and the line height.
    const PrinterFont face = job.font ? *job.font : m_defaultFont;
    const bool linesPerInch = (job.flags & LinesPerInch) && job.font;
    int tenths = face.height > 0 ? face.height : 100;
    if (linesPerInch)
        tenths = std::max(1, 72000 / std::max(1, face.height));
    const QFont font = pageFontOf(face, tenths);
    const QFontMetricsF metrics(font, &printer);
    const qreal natural = naturalCharWidth(metrics);
    m_charWidth = (job.flags & ScaleFontWidth) ? std::max(1, areaWidth / m_columns)
                                               : std::max(1, qRound(natural));
    m_fontWidthScale = m_charWidth / natural;
    m_lineHeight = std::max(1, qRound(metrics.lineSpacing()));
    if (linesPerInch) {
        const long long thousandths = (1000000LL / (72000 / tenths) + 5) / 10;
        const long long pixels = (job.flags & MetricMargins)
                                     ? (thousandths * 254 + 50) / 100 * dpi / 2540
                                     : thousandths * dpi / 1000;
        m_lineHeight = static_cast<int>(std::clamp<long long>(pixels, 1, areaHeight));
    }
    if (job.linesPerPage <= 0)
        m_linesPerPage = std::clamp(areaHeight / m_lineHeight, 1, 32767);
    if (job.flags & PageHeader)
        m_linesPerPage = std::max(m_linesPerPage, 3);
    const QColor textColor = job.textColor.isValid() ? job.textColor : QColor(Qt::black);

    QPainter painter;
    bool documentStarted = false;
    bool bannerDue = (job.flags & Banner) != 0;
    const PrintTarget target{&painter, nullptr};
    for (const QString& path : job.inputFiles) {
        if (path.isEmpty())
            continue;
        qsizetype position = 0;
        const std::unique_ptr<JobDataReader> reader = MakeJobDataReader(job);
        if (!reader)
            return EndGdiJob(&printer, &painter, job, PrinterJobStatus::InputReadFailed);
        if (const int failed = OpenJobData(path, job, *reader, position); failed != 0)
            return EndGdiJob(&printer, &painter, job, failed);
        job.page = 1;
        m_currentLine = m_firstLine;
        m_fortranLineCarried = false;
        m_currentColumn = m_firstColumn;
        for (;;) {
            if (const int failed = FillPage(*reader, job, position); failed != 0)
                return EndGdiJob(&printer, &painter, job, failed);
            if (position >= m_data.size())
                break;
            // The document starts with its first page, so a job with nothing to print makes
            // no empty sheet.
            if (!documentStarted) {
                errno = 0;
                if (!painter.begin(&printer)) {
                    m_lastError = errno != 0 ? errno : EIO;
                    return FinishJob(job, PrinterJobStatus::StartDocumentFailed);
                }
                documentStarted = true;
            } else if (!printer.newPage()) {
                m_lastError = errno != 0 ? errno : EIO;
                return EndGdiJob(&printer, &painter, job, PrinterJobStatus::StartPageFailed);
            }
            painter.resetTransform();
            painter.translate(origin);
            painter.setPen(textColor);
            painter.setBackgroundMode(Qt::TransparentMode);
            if (bannerDue) {
                bannerDue = false;
                PrintBannerPage(painter, job);
            } else {
                SendStatus(job, PrinterJobStatus::PrintingPage);
                painter.setFont(font);
                if (job.flags & PageHeader)
                    PrintPageHeader(target, job);
                PrintLines(target, m_data, position, m_data.size(), &job);
                if (const int failed = SkipBlankData(*reader, job, position); failed != 0)
                    return EndGdiJob(&printer, &painter, job, failed);
                ++job.page;
            }
            if (IsJobAborted(job))
                return EndGdiJob(&printer, &painter, job, PrinterJobStatus::Aborted);
        }
        m_data = QByteArray();
    }

    if (!documentStarted)
        return FinishJob(job, PrinterJobStatus::Printed);
    if (!painter.end()) {
        m_lastError = EIO;
        return EndGdiJob(&printer, nullptr, job, PrinterJobStatus::EndDocumentFailed);
    }
    if (toQueue) {
        int error = 0;
        const int failed = sendPagesToQueue(spoolFile.fileName(), printerName, job.title,
                                            jobBroughtSettings ? &settings : nullptr, mediaSource, error);
        if (failed != 0) {
            m_lastError = error;
            return EndGdiJob(&printer, nullptr, job, failed);
        }
    }
    return FinishJob(job, PrinterJobStatus::Printed);
}

void CPrinterThread::PrintBannerPage(QPainter& painter, PrinterThreadJob& job)
{
    const PrinterFont face = job.font ? *job.font : m_defaultFont;
    const QFont font = pageFontOf(face, kBannerFontHeight);
    const int charWidth = m_charWidth;
    const int lineHeight = m_lineHeight;
    const double widthScale = m_fontWidthScale;
    const int linesPerPage = m_linesPerPage;
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const qreal natural = naturalCharWidth(metrics);
    m_charWidth = std::max(1, qRound(natural));
    m_fontWidthScale = m_charWidth / natural;
    m_lineHeight = std::max(1, qRound(metrics.lineSpacing()));
    // The banner fills its page in its own font, whatever the job's lines per page.
    m_linesPerPage = std::max(1, m_pageAreaHeight / m_lineHeight);

    const QByteArray banner = WideToMultiByte(FormatBannerText(job), 0);
    qsizetype position = 0;
    PrintLines(PrintTarget{&painter, nullptr}, banner, position, banner.size(), nullptr);

    painter.restore();
    m_charWidth = charWidth;
    m_lineHeight = lineHeight;
    m_fontWidthScale = widthScale;
    m_linesPerPage = linesPerPage;
}

// A page document that stops early: the painter ends, and a document that is abandoned (statuses
// 8 to 13) leaves no output behind: its PDF file is removed, and nothing went to the queue.
int CPrinterThread::EndGdiJob(QPrinter* printer, QPainter* painter, PrinterThreadJob& job,
                              int status)
{
    const int error = m_lastError;
    const bool painting = painter && painter->isActive();
    if (painting)
        painter->end();
    const bool abandoned = status >= PrinterJobStatus::InputOpenFailed &&
                           status <= PrinterJobStatus::Aborted;
    if (painting && abandoned && printer && !printer->outputFileName().isEmpty())
        QFile::remove(printer->outputFileName());
    m_lastError = error;
    return FinishJob(job, status);
}
