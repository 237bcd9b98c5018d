// Print screen: the screen as one printed page (PrintScreenPage) in the printer font with its
// header and footer lines, and the raw, spooled and text print jobs for the printer thread.

#include "termora/engine/printscreen/ScreenPrinter.h"

#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/printscreen/PrintScreenPage.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenTextFile.h"
#include "termora/engine/screen/ScreenColours.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>

QString ScreenPrinter::StartFailureText(bool noPrinter)
{
    constexpr std::uint16_t kPrinterNotAvailable = 20681; // "printer not available"
    constexpr std::uint16_t kStartDocFailed = 20684;      // "StartDoc() failed"
    // A print screen is no job of the log, so no number.
    return PrinterSession::PrintingFailedText(
        LoadResourceString(noPrinter ? kPrinterNotAvailable : kStartDocFailed));
}

// Only the name is handed back: with automatic removal off the file outlives the QTemporaryFile,
// so whoever takes the name must see to its deletion.
QString ScreenPrinter::NewTemporaryFile()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/OrvaneXXXXXX"));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

// Takes over the file whatever the outcome: an accepted job carries DeleteInputFiles, and a
// refused one has its file removed here. Callers must not use or delete the path afterwards.
bool ScreenPrinter::SubmitPrintFile(const QString& path, std::uint32_t flags)
{
    auto job = std::make_unique<PrinterThreadJob>();
    job->printerName = m_session.m_profile->PrinterName;
    job->inputFiles = QStringList {path};
    job->title = m_session.m_name;
    job->flags = flags | PrinterJobFlags::DeleteInputFiles;
    job->owner = reinterpret_cast<std::uintptr_t>(&m_session);
    // Zero or a negative tray leaves the job's paperBin at its default.
    if (m_session.m_profile->PaperTray > 0)
        job->paperBin = m_session.m_profile->PaperTray;
    // A session without a frame counts as a refused job.
    if (m_session.m_frame && m_session.m_frame->SubmitPrintJob(std::move(job)))
        return true;
    QFile::remove(path);
    return false;
}

// Writes the screen's text to a fresh temporary file in the printer file format and submits it
// with the Raw flag. False means that the file could not be made or written, or that the job was
// refused.
bool ScreenPrinter::PrintScreenRaw()
{
    ScreenFileWriter& files = m_session.ScreenFiles();
    const QString path = NewTemporaryFile();
    bool append = false;
    if (path.isEmpty()
        || !files.WriteTextFile(path, append, m_session.m_files.printerFileFormat, files.PrintFileText(false))) {
        // Also reached when no file could be made; removing an empty name does nothing.
        QFile::remove(path);
        return false;
    }
    return SubmitPrintFile(path, PrinterJobFlags::Raw);
}

int ScreenPrinter::SpooledScreens() const
{
    return m_session.m_files.printSpool.screens;
}

// Adds one screen to the spool file, making that file for the first screen after a flush. True
// means the screen was kept or, when it filled the spool, that the whole job was accepted.
bool ScreenPrinter::SpoolPrintScreen()
{
    ScreenFileWriter& writer = m_session.ScreenFiles();
    SessionFiles& files = m_session.m_files;
    if (files.printSpool.file.isEmpty()) {
        // If no file can be made the name stays empty, so the next print screen tries again.
        files.printSpool = {NewTemporaryFile(), 0, false};
        if (files.printSpool.file.isEmpty())
            return false;
    }
    // Each screen, the first included, is preceded by a line end in the same format.
    if (!writer.WriteTextFile(files.printSpool.file, files.printSpool.append, files.printerFileFormat,
                              QStringLiteral("\r\n"))
        || !writer.WriteTextFile(files.printSpool.file, files.printSpool.append, files.printerFileFormat,
                                 writer.PrintFileText(false)))
        return false;
    // With PrintScreensToSpool at 3, the first two screens only raise the count to 1 and 2, and
    // the third submits the job. At 1 or below, each screen is submitted at once.
    if (++files.printSpool.screens >= m_session.m_profile->PrintScreensToSpool)
        return FlushPrintScreens();
    m_presentation.DrawStatusLine();
    return true;
}

// Submits what has been gathered as one job; false when nothing is spooled or the job is refused.
bool ScreenPrinter::FlushPrintScreens()
{
    SessionFiles& files = m_session.m_files;
    if (files.printSpool.file.isEmpty())
        return false;
    // The spool is emptied before the job is submitted, because SubmitPrintFile gives the file
    // away either way. After a refusal the gathered screens are gone and the next one starts a new
    // file.
    const QString path = std::exchange(files.printSpool, SessionFiles::PrintSpool {}).file;
    // The printer thread is told of UTF-16 input only when the file was written that way; other
    // formats go without a flag.
    const bool printed = SubmitPrintFile(
        path, files.printerFileFormat == TEXT_FILE_UTF16LE ? PrinterJobFlags::Utf16Input : 0);
    m_presentation.DrawStatusLine();
    return printed;
}

bool ScreenPrinter::PrintText(const QString& text)
{
    // UTF-16 code units, no byte-order mark; written through the file as it was made (never opened
    // again by its name).
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/OrvaneXXXXXX"));
    file.setAutoRemove(false);
    // The code page has no effect here, since the UTF-16 branch of Encode ignores it.
    const QByteArray bytes = ScreenTextFile::Encode(text, TEXT_FILE_UTF16LE, m_session.m_ansiCodePage, false);
    if (!file.open())
        return false;
    const QString path = file.fileName();
    // The flush belongs to the check: write may only fill Qt's buffer, so a full disk can first
    // show when the buffer goes out.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(path);
        return false;
    }
    return SubmitPrintFile(path, PrinterJobFlags::Utf16Input);
}

// Collects the page's settings from the profile and the session, then lets PrintScreenPage::Print
// call back into the presentation to draw the cells. An empty header or footer setting leaves that
// line unset.
bool ScreenPrinter::PrintScreenOn(QPagedPaintDevice& printer)
{
    const CTermoraSessionProfile& p = *m_session.m_profile;
    const ScreenFileWriter& titles = m_session.ScreenFiles();
    PrintScreenPage::Settings page;
    page.columns = m_session.m_columns;
    page.rows = m_session.m_rows;
    if (!p.PrintScreenHeader.isEmpty())
        page.header = titles.ExpandTitleLine(p.PrintScreenHeader);
    if (!p.PrintScreenFooter.isEmpty())
        page.footer = titles.ExpandTitleLine(p.PrintScreenFooter);
    page.printOptions = p.PrintOptions;
    std::copy(std::begin(p.PageMargins), std::end(p.PageMargins), page.margins.begin());
    page.face = p.PrinterFont.faceName;
    // A size of zero or less falls back to 10 points.
    page.points = p.PrinterFontPoints > 0 ? p.PrinterFontPoints : 10;
    page.weight = p.PrinterFont.weight;
    page.fallbackFace = m_presentation.Fonts().FaceName();
    page.ink = screencolour::FromColourWord(p.PrinterFontColor);
    // The presentation's paint draws the cells in the printer's fonts and cell.
    const bool printed = PrintScreenPage::Print(printer, page, [this](ScreenPainter& painter, QSize cell) {
        m_presentation.PrintPass(painter, cell);
    });
    // The view paints afresh what the pass left dirty.
    m_presentation.RepaintAfterPass();
    // Returned only after the repaint, so the view is restored when printing failed as well.
    return printed;
}

bool ScreenPrinter::PrintScreenToFile(QPrinter& printer, const QString& path)
{
    QByteArray pdf;
    bool painted = false;
    {
        // The block ends the PDF writer first and the buffer after it, so the document is complete
        // in pdf before it is used below.
        QBuffer document(&pdf);
        document.open(QIODevice::WriteOnly);
        QPdfWriter writer(&document);
        // Resolution and layout are set before painting, so that PrintScreenOn meets the same page
        // measures as on the printer itself.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        painted = PrintScreenOn(writer);
    }
    // Returns before the chosen path is touched: a page that cannot be painted leaves an existing
    // file as it was.
    if (!painted) {
        m_session.TellUser(StartFailureText(false), platform::MB_ICONEXCLAMATION);
        return false;
    }
    return m_session.ScreenFiles().WriteDocumentFile(path, pdf);
}
