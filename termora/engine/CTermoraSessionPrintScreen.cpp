// Print screen and screen files: the screen as one printed page with its header and footer lines,
// the screen or the clipboard's text written into the log, print and clipboard files in their
// encodings, and the variables of those texts and names (printscreen/).

#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SessionView.h"
#include "termora/engine/presentation/PresentationState.h"
#include "termora/engine/printscreen/PrintScreenPage.h"
#include "termora/engine/printscreen/PrintVariables.h"
#include "termora/engine/printscreen/ScreenTextFile.h"
#include "termora/engine/screen/ScreenColours.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QGuiApplication>

#include <algorithm>

// Header, footer and file-name variables; a header or footer line as wide as the screen.
QString CTermoraSession::ExpandPrintVariables(const QString& text, bool fileNameMode) const
{
    return PrintVariables::ForSession(m_name).Expand(text, fileNameMode);
}

QString CTermoraSession::ExpandTitleLine(const QString& text) const
{
    return PrintVariables::ForSession(m_name).TitleLine(text, m_columns);
}

void CTermoraSession::SetLogFile(const QString& name, bool append)
{
    m_files.logFile = name;
    m_files.logAppend = append;
}

void CTermoraSession::StartLogging(bool append)
{
    if (m_files.logFile.isEmpty())
        return;
    m_files.logAppend = append;
    m_files.loggingEnabled = true;
}

void CTermoraSession::SetClipboardFile(const QString& name, bool append)
{
    m_files.clipboardFile = name;
    m_files.clipboardAppend = append;
}

// Writes the text to the file (its name's variables expanded in file-name mode), appending
// when `append` is set, in `encoding` (chosen first when neither is set); a failure is told
// to the user (20405, 20472). Once written `append` is set.
bool CTermoraSession::WriteTextFile(const QString& name, bool& append, int& encoding,
                                    const QString& text)
{
    if (name.isEmpty())
        return false;
    const QString path = ExpandPrintVariables(name, true);
    if (!append && encoding == 0)
        encoding = ScreenTextFile::ChooseEncoding(m_hostCodePage && DoubleByteMode(), m_ansiCodePage,
                                                  IsDbcsCodePage(m_ansiCodePage), text);
    const ScreenTextFile::Result result =
        ScreenTextFile::Write(path, append, encoding, text, m_ansiCodePage);
    if (!result.ok) {
        const std::uint16_t textId =
            result.openFailed ? sessiontext::FileOpenFailure : sessiontext::FileWriteFailure;
        platform::messageBox(FormatString(LoadResourceString(textId), path, result.error), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    append = true;
    return true;
}

// The screen (log and print file) or the clipboard's text (clipboard file) written to the
// session's file of that kind; the print file gets the header and footer lines. With
// `showNonDisplay` the content of non-display fields is written too. True when written.
bool CTermoraSession::SaveScreenToFile(int kind, bool showNonDisplay)
{
    const screentext::Flags flags = showNonDisplay ? screentext::kShowNonDisplay : 0;
    const QRect screen(0, 0, m_columns, m_rows);
    switch (kind) {
    case LogScreenFile:
        return WriteTextFile(m_files.logFile, m_files.logAppend, m_files.logFormat, CellsText(screen, true, flags));
    case PrintScreenFile: {
        const CTermoraSessionProfile& p = *m_profile;
        QString name = m_files.printerFile;
        bool append = m_files.printFileCounter > 0 && m_files.printFileAppend;
        if (p.PrintOptions & printopt::NewFilePerJob) {
            name = ScreenTextFile::NumberedName(name, m_files.printFileCounter);
            append = false;
        }
        const QString text = PrintFileText(showNonDisplay);
        if (!WriteTextFile(name, append, m_files.printerFileFormat, text))
            return false;
        m_files.printFileAppend = true;
        ++m_files.printFileCounter;
        return true;
    }
    case ClipboardScreenFile: {
        const QClipboard* board = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? QGuiApplication::clipboard()
            : nullptr;
        const QString text = board ? board->text() : QString();
        if (text.isEmpty())
            return false;
        // A character beyond the file's encoding turns an ANSI file into UTF-16 first.
        const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 256; });
        const QString path = ExpandPrintVariables(m_files.clipboardFile, true);
        if (wide && m_files.clipboardFileFormat != TEXT_FILE_UTF16LE && m_files.clipboardFileFormat != TEXT_FILE_UTF8) {
            if (m_files.clipboardAppend && !ConvertTextFileToUnicode(path))
                m_files.clipboardAppend = false;
            m_files.clipboardFileFormat = TEXT_FILE_UTF16LE;
        }
        const QString written = m_files.clipboardAppend ? QStringLiteral("\r\n") + text : text;
        return WriteTextFile(m_files.clipboardFile, m_files.clipboardAppend, m_files.clipboardFileFormat, written);
    }
    default:
        return false;
    }
}

// The header line, the screen's text (with the status line when the profile asks) and the
// footer line, as a print file gets them.
QString CTermoraSession::PrintFileText(bool showNonDisplay)
{
    const CTermoraSessionProfile& p = *m_profile;
    QString text;
    if (!p.PrintScreenHeader.isEmpty())
        text += ExpandTitleLine(p.PrintScreenHeader) + QStringLiteral("\r\n\r\n");
    text += CellsText(QRect(0, 0, m_columns, m_rows), true,
                      showNonDisplay ? screentext::kShowNonDisplay : 0);
    if (p.PrintOptions & printopt::PrintStatusLine) {
        BuildStatusText();
        text += m_look->statusLine + QStringLiteral("\r\n");
    }
    if (!p.PrintScreenFooter.isEmpty())
        text += QStringLiteral("\r\n") + ExpandTitleLine(p.PrintScreenFooter) + QStringLiteral("\r\n");
    return text;
}

// A new empty file in the temporary folder ("Orvane..."); empty when none could be made.
QString CTermoraSession::NewTemporaryFile()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/OrvaneXXXXXX"));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

// The file as a print job of the profile's printer (the thread deletes it afterwards).
bool CTermoraSession::SubmitPrintFile(const QString& path, std::uint32_t flags)
{
    auto job = std::make_unique<PrinterThreadJob>();
    job->printerName = m_profile->PrinterName;
    job->inputFiles = QStringList {path};
    job->title = m_name;
    job->flags = flags | PrinterJobFlags::DeleteInputFiles;
    job->owner = reinterpret_cast<std::uintptr_t>(this);
    if (m_frame && m_frame->SubmitPrintJob(std::move(job)))
        return true;
    QFile::remove(path);
    return false;
}

// Print screen on the application's printer thread: the screen (with its header and footer
// lines) written to a temporary file sent as it is (raw printing), added to the spool file of
// print screens (printed as one job once PrintScreensToSpool screens are in it, or when it is
// flushed), or any text printed as UTF-16 text pages. False when nothing was handed on.
bool CTermoraSession::PrintScreenRaw()
{
    const QString path = NewTemporaryFile();
    bool append = false;
    if (path.isEmpty() || !WriteTextFile(path, append, m_files.printerFileFormat, PrintFileText(false))) {
        QFile::remove(path);
        return false;
    }
    return SubmitPrintFile(path, PrinterJobFlags::Raw);
}

bool CTermoraSession::SpoolPrintScreen()
{
    if (m_files.printSpool.file.isEmpty()) {
        m_files.printSpool = {NewTemporaryFile(), 0, false};
        if (m_files.printSpool.file.isEmpty())
            return false;
    }
    if (!WriteTextFile(m_files.printSpool.file, m_files.printSpool.append, m_files.printerFileFormat, QStringLiteral("\r\n"))
        || !WriteTextFile(m_files.printSpool.file, m_files.printSpool.append, m_files.printerFileFormat, PrintFileText(false)))
        return false;
    if (++m_files.printSpool.screens >= m_profile->PrintScreensToSpool)
        return FlushPrintScreens();
    DrawStatusLine();
    return true;
}

bool CTermoraSession::FlushPrintScreens()
{
    if (m_files.printSpool.file.isEmpty())
        return false;
    const QString path = std::exchange(m_files.printSpool, SessionFiles::PrintSpool {}).file;
    const bool printed = SubmitPrintFile(
        path, m_files.printerFileFormat == TEXT_FILE_UTF16LE ? PrinterJobFlags::Utf16Input : 0);
    DrawStatusLine();
    return printed;
}

bool CTermoraSession::PrintText(const QString& text)
{
    // UTF-16 code units, no byte-order mark.
    const QString path = NewTemporaryFile();
    QFile file(path);
    const QByteArray bytes = ScreenTextFile::Encode(text, TEXT_FILE_UTF16LE, m_ansiCodePage, false);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        QFile::remove(path);
        return false;
    }
    file.close();
    return SubmitPrintFile(path, PrinterJobFlags::Utf16Input);
}

// Prints the screen as one page on the printer (a file or a queue) in the profile's printer font,
// with the header and footer lines, centred or at the margins; false when the printer cannot be
// painted on.
bool CTermoraSession::PrintScreenOn(QPagedPaintDevice& printer)
{
    const CTermoraSessionProfile& p = *m_profile;
    PrintScreenPage::Settings page;
    page.columns = m_columns;
    page.rows = m_rows;
    if (!p.PrintScreenHeader.isEmpty())
        page.header = ExpandTitleLine(p.PrintScreenHeader);
    if (!p.PrintScreenFooter.isEmpty())
        page.footer = ExpandTitleLine(p.PrintScreenFooter);
    page.printOptions = p.PrintOptions;
    std::copy(std::begin(p.PageMargins), std::end(p.PageMargins), page.margins.begin());
    page.face = p.PrinterFont.faceName;
    page.points = p.PrinterFontPoints > 0 ? p.PrinterFontPoints : 10;
    page.weight = p.PrinterFont.weight;
    page.fallbackFace = m_look->fonts.FaceName();
    page.ink = screencolour::FromColourWord(p.PrinterFontColor);
    const bool printed = PrintScreenPage::Print(printer, page, [this](ScreenPainter& painter, QSize cell) {
        m_look->printCell = cell;
        Paint(painter, true);
        m_look->printCell = QSize();
        UpdateRendererSettings();
    });
    // The view paints afresh what the pass left dirty.
    m_screenChanged = true;
    if (m_shown && m_view)
        m_view->InvalidateAll();
    return printed;
}
