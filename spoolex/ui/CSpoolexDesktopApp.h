#pragma once
// Spoolex with its windows: the application object of the program. It starts the server (settings,
// log, queues), makes the main frame with its job view and listening socket, enters tray mode when
// the profile asks for it and the desktop has a notification area, and starts the printer thread.
// It serves About, Exit and Trace Socket, and routes the job-list and status-bar updates of the
// server core to the windows. GUI thread only.

#include "spoolex/CSpoolexApp.h"

#include <memory>

class CSpoolexMainFrame;

class CSpoolexDesktopApp : public CSpoolexApp
{
public:
    CSpoolexDesktopApp();
    // The server ends (EndServer), then the windows go (they store the column widths); the base
    // then stops the printer thread and destroys the queues.
    ~CSpoolexDesktopApp() override;

    // The server ends, once: each connection still open hands over the job it holds whole
    // (kept for the next start, unprinted) and drops the rest (CDataSocket::EndWithProgram), then
    // the "terminated" line and the settings. Every end of the program comes here: Exit, the
    // tray's Exit, SIGTERM and the session's end through the destructor, and a display that goes
    // away (the toolkit then ends the process at once, no destructor runs) through the process's
    // exit handlers.
    void EndServer();

    // False when the job view could not be set up. With printing off, no printer thread is
    // started (tests).
    bool InitInstance(bool printing = true);
    CSpoolexMainFrame* MainFrame() const { return m_frame.get(); }

    // About: the release in a message box. Exit: asks the main window to close (in tray mode it
    // only hides). Trace Socket: stops an open trace, else asks for a file and opens one.
    void OnAbout();
    void OnExit();
    // The program is told to end (SIGTERM): the window closes for good, even in tray mode,
    // without a question, and a box still open closes. Told during the start, the program ends
    // once the start is over (IsTerminated).
    void OnTerminate();
    bool IsTerminated() const { return m_terminated; }
    void OnTraceSocket();

    QString DefaultPrinterName() const override;
    bool IsInstalledPrinter(const QString& name) const override;

protected:
    void RefillJobView() override;
    void JobAddedToView(const CPrintJob& job) override;
    void ShowStatusMessage(const QString& text) override;
    void QueueListChanged() override;
    // Also in a message box, shown from the message loop once the main window is there; while
    // that box is open, later failures go to the error output only: one box at a time, however
    // often the log fails and works again.
    void LogFileFailed(const QString& text) override;
    // During the start, what the queues refuse is said in one box once the server listens and
    // prints; later, at once.
    void ShowQueueWarning(const QString& text) override;

private:
    void ShowLogFailureLater();
    void ShowStartWarningsLater();
    // A warning in a box of the program's, over the main window when it shows.
    void ShowWarningBox(const QString& text);

    std::unique_ptr<CSpoolexMainFrame> m_frame;
    // Why the log cannot be written, until its box is shown; whether that box is open.
    QString m_logFailureToShow;
    bool m_logBoxOpen = false;
    // The start is under way: the queues' warnings wait in the list.
    bool m_starting = false;
    QStringList m_startWarnings;
    bool m_terminated = false;
    bool m_serverEnded = false;
};
