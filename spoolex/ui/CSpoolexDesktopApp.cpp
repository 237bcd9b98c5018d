#include "spoolex/ui/CSpoolexDesktopApp.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CAboutDialog.h"
#include "common/printing/Printers.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexChildView.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "common/ui/TraceFileChoice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPrinterInfo>

#include <cstdlib>
#include <utility>

using namespace spoolex_strings;

namespace {

// The application whose server has not ended yet, for the process's exit handler.
CSpoolexDesktopApp* g_running = nullptr;

void endServerAtExit()
{
    if (g_running)
        g_running->EndServer();
}

} // namespace

CSpoolexDesktopApp::CSpoolexDesktopApp()
{
    static const bool registered = std::atexit(endServerAtExit) == 0;
    Q_UNUSED(registered);
    g_running = this;
}

CSpoolexDesktopApp::~CSpoolexDesktopApp()
{
    EndServer();
    m_frame.reset();
}

void CSpoolexDesktopApp::EndServer()
{
    if (m_serverEnded)
        return;
    m_serverEnded = true;
    if (g_running == this)
        g_running = nullptr;
    BeginEnd();
    if (m_frame && m_frame->JobView())
        m_frame->JobView()->EndConnections();
    StopServer();
}

bool CSpoolexDesktopApp::InitInstance(bool printing)
{
    // It shares Termora's application name (their settings file); its boxes carry its own.
    platform::setProgramName(LoadResourceString(spoolex_strings::IDS_PRODUCT_NAME));
    // What the start refuses (a queue's spool folder, the data folder) waits until the server
    // listens and prints: a box open meanwhile would hold every client off.
    m_starting = true;
    StartServer();
    m_frame = std::make_unique<CSpoolexMainFrame>(*this);
    // A log that could not be written at the start says so now there is a window.
    ShowLogFailureLater();
    const bool trayMode = m_frame->IsTrayMode();
    if (!trayMode)
        m_frame->show();
    if (!m_frame->InitJobView())
        return false;
    m_frame->setFocus();
    if (trayMode) {
        m_frame->SetTrayMode(true);
        // Without a notification area the window is the program.
        if (!m_frame->IsTrayMode())
            m_frame->show();
    }
    if (printing)
        StartPrinterThread();
    m_starting = false;
    ShowStartWarningsLater();
    return true;
}

void CSpoolexDesktopApp::OnAbout()
{
    CAboutDialog dialog(LoadResourceString(IDS_PRODUCT_NAME), GetReleaseText(),
                        m_frame && m_frame->isVisible() ? m_frame.get() : nullptr);
    platform::runModalDialog(dialog);
}

void CSpoolexDesktopApp::OnExit()
{
    if (m_frame)
        m_frame->close();
}

void CSpoolexDesktopApp::OnTerminate()
{
    m_terminated = true;
    if (m_frame)
        m_frame->EndProgram(false);
    // A box still open (one the start shows before the message loop runs, "Port N is in use")
    // closes: every loop of the GUI thread ends.
    QCoreApplication::exit(0);
}

void CSpoolexDesktopApp::OnTraceSocket()
{
    CSocketTrace& trace = Trace();
    if (trace.IsActive() && !trace.IsPaused()) {
        trace.Stop();
        return;
    }
    const QString section = Section(QStringLiteral("Configuration"));
    if (GetProfileIntEx(section, QStringLiteral("TraceFileBinary"), -1) == -1)
        WriteProfileIntEx(section, QStringLiteral("TraceFileBinary"), 1);
    const bool binary = GetProfileIntEx(section, QStringLiteral("TraceFileBinary"), 1) != 0;
    const QString defaultName =
        DataFolder() + (binary ? QStringLiteral("Orvanelpd.trc") : QStringLiteral("Orvanelpd.txt"));
    const std::optional<TraceFileChoice> chosen = TraceFileChoice::Ask(
        m_frame.get(), LoadResourceString(IDS_SELECT_TRACE_FILE), defaultName,
        LoadResourceString(binary ? IDS_TRACE_FILE_FILTER : IDS_TEXT_FILE_FILTER),
        LoadResourceString(IDS_TRACE_FILE_EXISTS), LoadResourceString(IDS_PRODUCT_NAME));
    if (!chosen)
        return;
    const QString& path = chosen->path;
    const int cause = trace.Open(path, GetVersionText(), binary, chosen->append);
    if (cause != 0)
        platform::messageBox(FormatString(LoadResourceString(IDS_TRACE_OPEN_FAILED),
                                          trace.OpenFailureText(cause)),
                             LoadResourceString(IDS_PRODUCT_NAME),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, m_frame.get());
}

QString CSpoolexDesktopApp::DefaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool CSpoolexDesktopApp::IsInstalledPrinter(const QString& name) const
{
    return ::IsInstalledPrinter(name);
}

void CSpoolexDesktopApp::RefillJobView()
{
    if (m_frame && m_frame->JobView())
        m_frame->JobView()->RefreshJobList();
}

void CSpoolexDesktopApp::JobAddedToView(const CPrintJob& job)
{
    if (m_frame && m_frame->JobView())
        m_frame->JobView()->AddJobRow(job);
}

void CSpoolexDesktopApp::ShowStatusMessage(const QString& text)
{
    if (m_frame)
        m_frame->ShowStatusMessage(text);
}

void CSpoolexDesktopApp::QueueListChanged()
{
    if (m_frame)
        m_frame->RebuildQueueMenu();
}

void CSpoolexDesktopApp::LogFileFailed(const QString& text)
{
    CSpoolexApp::LogFileFailed(text);
    // Said on the error output; the box already open says the log fails.
    if (m_logBoxOpen)
        return;
    m_logFailureToShow = text;
    ShowLogFailureLater();
}

void CSpoolexDesktopApp::ShowLogFailureLater()
{
    if (!m_frame || m_logFailureToShow.isEmpty())
        return;
    // Never from inside the writing of a log line, which may be anywhere in the server: a box
    // runs a message loop of its own, in which the server goes on serving and logging. A box
    // asked for while one is open (from inside its loop) is not shown.
    QMetaObject::invokeMethod(
        m_frame.get(),
        [this] {
            if (m_logBoxOpen)
                return;
            const QString text = std::exchange(m_logFailureToShow, QString());
            if (text.isEmpty())
                return;
            m_logBoxOpen = true;
            ShowWarningBox(text);
            m_logBoxOpen = false;
            m_logFailureToShow.clear();
        },
        Qt::QueuedConnection);
}

void CSpoolexDesktopApp::ShowQueueWarning(const QString& text)
{
    if (!m_starting) {
        CSpoolexApp::ShowQueueWarning(text);
        return;
    }
    m_startWarnings.append(text);
}

void CSpoolexDesktopApp::ShowStartWarningsLater()
{
    if (!m_frame || m_startWarnings.isEmpty())
        return;
    QMetaObject::invokeMethod(
        m_frame.get(),
        [this] {
            const QStringList texts = std::exchange(m_startWarnings, QStringList());
            if (!texts.isEmpty() && !m_terminated)
                ShowWarningBox(texts.join(QStringLiteral("\n\n")));
        },
        Qt::QueuedConnection);
}

void CSpoolexDesktopApp::ShowWarningBox(const QString& text)
{
    platform::messageBox(text, LoadResourceString(IDS_PRODUCT_NAME),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION,
                         m_frame && m_frame->isVisible() ? m_frame.get() : nullptr);
}
