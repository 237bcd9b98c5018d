#pragma once
// ScreenPrinter: print screen: the screen as one page on a printer or PDF in the printer font with
// the profile's header and footer lines (laid out by PrintScreenPage), and the print jobs for the
// application's printer thread (the screen sent raw, print screens gathered in a spool file, any
// text as UTF-16 text pages). The session owns one among its collaborators and the shell reaches
// it through the session's PrintScreens() accessor; compiled into the engine beside the session
// (it paints the session's screen). GUI thread only.

#include <QString>
#include <cstdint>

class CTermoraSession;
class ScreenPresentation;
class QPagedPaintDevice;
class QPrinter;
class ScreenPainter;

class ScreenPrinter
{
public:
    ScreenPrinter(CTermoraSession& session, ScreenPresentation& presentation)
        : m_session(session), m_presentation(presentation)
    {
    }

    // Prints the screen as one page on the printer (a file or a queue) in the profile's printer
    // font, with the profile's header and footer lines, centred or at the margins
    // (PrintScreenPage); false when the printer cannot be painted on.
    bool PrintScreenOn(QPagedPaintDevice& printer);
    // The page as PrintScreenOn makes it for the printer, printed into the file the user chose
    // ("Print to File..."): made as a PDF document in memory with the printer's page layout and
    // resolution, then written to `path` as a print file is (ScreenFileWriter: by
    // platform::WritePlace's rule, a pipe off the GUI thread), never by the print system's own open
    // of the name. Every failure is told to the user, once; true when the page was written or
    // handed on.
    bool PrintScreenToFile(QPrinter& printer, const QString& path);
    // The screen (with its header and footer lines) written to a temporary file sent as it is
    // (raw printing), added to the spool file of print screens (printed as one job once
    // PrintScreensToSpool screens are in it, or when it is flushed), or any text printed as
    // UTF-16 text pages. False when nothing was handed on.
    bool PrintScreenRaw();
    bool SpoolPrintScreen();
    bool FlushPrintScreens();
    int SpooledScreens() const;
    bool PrintText(const QString& text);
    // What the user is told when a print screen cannot start: the job log's printing failure
    // line (without a job number) with "printer not available" when there is no printer, else
    // "StartDoc() failed".
    static QString StartFailureText(bool noPrinter);

private:
    // A new empty file in the temporary folder ("Orvane..."); empty when none could be made.
    static QString NewTemporaryFile();
    // The file as a print job of the profile's printer (the thread deletes it afterwards).
    bool SubmitPrintFile(const QString& path, std::uint32_t flags);

    CTermoraSession& m_session;
    // Draws the printed page's cells and shows the spooled screens' count.
    ScreenPresentation& m_presentation;
};
