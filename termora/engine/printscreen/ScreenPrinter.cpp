// Print screen: the screen as one printed page with its header and footer lines, and the raw,
// spooled and text print jobs for the printer thread.

#include "termora/engine/printscreen/ScreenPrinter.h"

#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterThreadJob.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionView.h"
#include "termora/engine/presentation/PresentationState.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenTextFile.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/engine/screen/ScreenColours.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryFile>

#include <algorithm>

QString ScreenPrinter::NewTemporaryFile()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/OrvaneXXXXXX"));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

bool ScreenPrinter::SubmitPrintFile(const QString& path, std::uint32_t flags)
{
    auto job = std::make_unique<PrinterThreadJob>();
    job->printerName = m_session.m_profile->PrinterName;
    job->inputFiles = QStringList {path};
    job->title = m_session.m_name;
    job->flags = flags | PrinterJobFlags::DeleteInputFiles;
    job->owner = reinterpret_cast<std::uintptr_t>(&m_session);
    if (m_session.m_frame && m_session.m_frame->SubmitPrintJob(std::move(job)))
        return true;
    QFile::remove(path);
    return false;
}

bool ScreenPrinter::PrintScreenRaw()
{
    ScreenFileWriter& files = m_session.ScreenFiles();
    const QString path = NewTemporaryFile();
    bool append = false;
    if (path.isEmpty()
        || !files.WriteTextFile(path, append, m_session.m_files.printerFileFormat, files.PrintFileText(false))) {
        QFile::remove(path);
        return false;
    }
    return SubmitPrintFile(path, PrinterJobFlags::Raw);
}

int ScreenPrinter::SpooledScreens() const
{
    return m_session.m_files.printSpool.screens;
}

bool ScreenPrinter::SpoolPrintScreen()
{
    ScreenFileWriter& writer = m_session.ScreenFiles();
    SessionFiles& files = m_session.m_files;
    if (files.printSpool.file.isEmpty()) {
        files.printSpool = {NewTemporaryFile(), 0, false};
        if (files.printSpool.file.isEmpty())
            return false;
    }
    if (!writer.WriteTextFile(files.printSpool.file, files.printSpool.append, files.printerFileFormat,
                              QStringLiteral("\r\n"))
        || !writer.WriteTextFile(files.printSpool.file, files.printSpool.append, files.printerFileFormat,
                                 writer.PrintFileText(false)))
        return false;
    if (++files.printSpool.screens >= m_session.m_profile->PrintScreensToSpool)
        return FlushPrintScreens();
    m_session.DrawStatusLine();
    return true;
}

bool ScreenPrinter::FlushPrintScreens()
{
    SessionFiles& files = m_session.m_files;
    if (files.printSpool.file.isEmpty())
        return false;
    const QString path = std::exchange(files.printSpool, SessionFiles::PrintSpool {}).file;
    const bool printed = SubmitPrintFile(
        path, files.printerFileFormat == TEXT_FILE_UTF16LE ? PrinterJobFlags::Utf16Input : 0);
    m_session.DrawStatusLine();
    return printed;
}

bool ScreenPrinter::PrintText(const QString& text)
{
    // UTF-16 code units, no byte-order mark.
    const QString path = NewTemporaryFile();
    QFile file(path);
    const QByteArray bytes = ScreenTextFile::Encode(text, TEXT_FILE_UTF16LE, m_session.m_ansiCodePage, false);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        QFile::remove(path);
        return false;
    }
    file.close();
    return SubmitPrintFile(path, PrinterJobFlags::Utf16Input);
}

void ScreenPrinter::BeginPass(ScreenPainter& /*painter*/) {}

void ScreenPrinter::EndPass(ScreenPainter& /*painter*/) {}

bool ScreenPrinter::PrintScreenOn(QPagedPaintDevice& printer)
{
    const CTermoraSessionProfile& p = *m_session.m_profile;
    const PresentationState& look = *m_session.m_look;
    const ScreenFileWriter& titles = m_session.ScreenFiles();
    const int rows = m_session.m_rows;
    if (look.cellWidth <= 0 || look.cellHeight <= 0)
        return false;
    printer.setPageOrientation((p.PrintOptions & printopt::Landscape) ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    // The screen fonts are sized for the screen: the page is drawn at the screen's resolution and
    // scaled to the paper, so that glyphs and cells keep their proportions.
    if (auto* paper = dynamic_cast<QPrinter*>(&printer)) {
        const QScreen* display = QGuiApplication::primaryScreen();
        paper->setResolution(display ? int(display->logicalDotsPerInchY()) : 96);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool statusLine = (p.PrintOptions & printopt::PrintStatusLine) != 0;
    // The lines the page needs: the screen, a header and a blank, a blank and a footer, one more.
    const int lines = rows + 5 + (statusLine ? 1 : 0) - (p.PrintScreenHeader.isEmpty() ? 2 : 0)
        - (p.PrintScreenFooter.isEmpty() ? 2 : 0);
    const QRect page = painter.viewport();
    const int width = m_session.m_columns * look.cellWidth;
    const int height = lines * look.cellHeight;
    // The screen's cells scaled to the printable width (or height), as the printer font would be.
    const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
    painter.scale(scale, scale);
    if (p.PrintOptions & printopt::CentreOnPage)
        painter.translate((page.width() / scale - width) / 2, (page.height() / scale - height) / 2);
    QtScreenPainter screen(painter, look.fonts);
    const QRgb ink = screencolour::FromColourWord(p.PrinterFontColor);
    const QRgb paper = qRgb(255, 255, 255);
    screen.SelectFont(ScreenPainter::Font::Normal);
    int y = 0;
    if (!p.PrintScreenHeader.isEmpty()) {
        screen.DrawText(0, 0, look.cellWidth, titles.ExpandTitleLine(p.PrintScreenHeader), ink, paper);
        y += 2 * look.cellHeight;
    }
    screen.SetOrigin(QPoint(0, -y));
    m_session.Paint(screen, true);
    y += (rows + (statusLine ? 1 : 0)) * look.cellHeight;
    if (!p.PrintScreenFooter.isEmpty()) {
        screen.SetOrigin(QPoint(0, -y));
        screen.SelectFont(ScreenPainter::Font::Normal);
        screen.DrawText(0, look.cellHeight, look.cellWidth, titles.ExpandTitleLine(p.PrintScreenFooter), ink,
                        paper);
    }
    painter.end();
    // The view paints afresh what the pass left dirty.
    m_session.m_screenChanged = true;
    if (m_session.m_shown && m_session.m_view)
        m_session.m_view->InvalidateAll();
    return true;
}
