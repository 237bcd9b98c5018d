/*
 * Carries out on the main frame what scripts ask of it. A session arrives as a SessionAutomation
 * and is looked up among the frame's open ones before use, so a call for a session closed
 * meanwhile does nothing or answers with an empty value. Statuses pass through one pacer shared by
 * the frame and its sessions: a text either shows at once or is held, and the pacer's callback,
 * ShowHeldStatus, later shows what is still held.
 */
#include "termora/shell/MainFrameScriptPort.h"

#include "common/CSocketTrace.h"
#include "platform/AppBase.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/ShellMessages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <utility>

// The argument is only compared, never dereferenced, so a pointer to a session already gone is
// allowed and null gives null. The cast to the base comes first because the base part of a
// CTermoraSession may lie at another address than the object itself.
CTermoraSession* MainFrameScriptPort::OpenSession(const SessionAutomation* session) const
{
    for (CTermoraSession* open : m_frame.Slots().OpenSessions())
        if (static_cast<const SessionAutomation*>(open) == session)
            return open;
    return nullptr;
}

void MainFrameScriptPort::PostScriptEvent(std::uint32_t scriptId, bool ended)
{
    // The qualified name picks the window base's own post, even if the frame has a member of the
    // same name.
    m_frame.platform::MessageWindow::post(shellmsg::WM_SCRIPT_EVENT, ended ? 1 : 0, std::intptr_t(scriptId));
}

bool MainFrameScriptPort::SetScriptTimer(std::uint32_t timerId, std::uint32_t milliseconds)
{
    m_frame.platform::MessageWindow::setTimer(timerId, milliseconds);
    // The answer comes from asking for the timer after setting it, so a timer that could not be
    // set gives false.
    return m_frame.platform::MessageWindow::hasTimer(timerId);
}

void MainFrameScriptPort::KillScriptTimer(std::uint32_t timerId)
{
    m_frame.platform::MessageWindow::killTimer(timerId);
}

bool MainFrameScriptPort::StatusDue(StatusPace pace)
{
    // Only progress may be refused. Any other pace shows at once, and is reported to the pacer as
    // painted just like a progress text that was let through.
    if (pace == StatusPace::Progress && !m_statusPacer.Request())
        return false;
    m_statusPacer.Painted();
    return true;
}

void MainFrameScriptPort::ShowFrameStatus(const QString& text, StatusPace pace)
{
    // A text shown now also clears the held mark, so an older progress text cannot replace it when
    // the pacer calls back.
    m_frameTextHeld = !StatusDue(pace);
    if (m_frameTextHeld)
        m_heldFrameText = text;
    else
        m_frame.SetMessageText(text);
}

void MainFrameScriptPort::ShowSessionStatus(SessionAutomation& session, const QString& text,
                                            StatusPace pace)
{
    CTermoraSession* open = OpenSession(&session);
    if (!open)
        return;
    // The text is the session's (and traced) at once; only its showing waits.
    open->NoteStatusMessage(text);
    if (StatusDue(pace)) {
        // The newest text shows now, so a showing still waiting for this session would only repeat
        // it.
        m_heldSessions.erase(&session);
        open->DisplayStatusMessage();
    } else {
        // The set keeps the session, not the text: three progress texts during one wait leave one
        // entry, and the session then shows the last text it noted.
        m_heldSessions.insert(&session);
    }
}

void MainFrameScriptPort::ShowHeldStatus()
{
    m_statusPacer.Painted();
    if (m_frameTextHeld)
        m_frame.SetMessageText(m_heldFrameText);
    m_frameTextHeld = false;
    // The set is emptied before the loop, so a session held again while these are shown goes into
    // the new set and does not disturb the iteration.
    const auto held = std::exchange(m_heldSessions, {});
    for (const SessionAutomation* session : held)
        if (CTermoraSession* open = OpenSession(session))
            open->DisplayStatusMessage();
}

// The session is not used: the line goes to the frame's one trace. While that is inactive or
// paused the line is dropped, not kept for later.
void MainFrameScriptPort::TraceScriptLine(SessionAutomation*, const QString& text)
{
    CSocketTrace* trace = m_frame.Trace();
    if (trace && trace->IsActive() && !trace->IsPaused())
        trace->Write(CSocketTrace::Kind::Log, 0, QStringView(text));
}

int MainFrameScriptPort::SessionNumber(const SessionAutomation& session) const
{
    const CTermoraSession* open = OpenSession(&session);
    return open ? open->GetSessionNumber() : 0;
}

QString MainFrameScriptPort::ClipboardText(bool& hasView) const
{
    // hasView lets the caller tell an empty clipboard (true and no text) from a frame without an
    // active view (false and no text).
    hasView = m_frame.GetActiveView() != nullptr;
    return hasView && QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
}

bool MainFrameScriptPort::ScriptEnhancementsDisabled() const
{
    auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
    return app && app->IsScriptEnhancementsDisabled();
}

int MainFrameScriptPort::VersionNumber() const
{
    auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
    return app ? app->GetVersionNumber() : 0;
}

void MainFrameScriptPort::AddRecentScript(const QString& path)
{
    // The script menus are updated only when the store answers true.
    if (m_frame.Store().AddRecentScript(path))
        m_frame.UpdateScriptMenus();
}

QWidget* MainFrameScriptPort::DialogParent()
{
    return &m_frame;
}

void MainFrameScriptPort::ShowHelp(std::uint32_t context)
{
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        app->WinHelp(context);
}

// The session may be null or closed; screen and cell then keep their defaults, while the frame's
// geometry is still filled in.
ScriptFrame::Placement MainFrameScriptPort::PlacementGeometry(SessionAutomation* session) const
{
    Placement placement;
    placement.frame = m_frame.frameGeometry();
    if (QScreen* screen = m_frame.screen())
        placement.workArea = screen->availableGeometry();
    if (const CTermoraSession* open = OpenSession(session)) {
        placement.screen = open->Presentation().GetScreenRect();
        placement.cell = QSize(open->Presentation().CellWidth(), open->Presentation().CellHeight());
    }
    return placement;
}

ScriptFrame::OutputFile MainFrameScriptPort::SessionOutputFile(SessionAutomation& session,
                                                               int output) const
{
    CTermoraSession* open = OpenSession(&session);
    if (!open)
        return {};
    const SessionFiles& files = open->Files();
    if (output == ScreenFileWriter::LogScreenFile)
        return {files.logFile, files.logAppend};
    if (output == ScreenFileWriter::PrintScreenFile)
        return {files.printerFile, files.printFileAppend};
    // An output that is neither the log nor the print file counts as the clipboard file;
    // SetSessionOutputFile must choose the same way, or a value written would be read back from
    // another file.
    return {files.clipboardFile, files.clipboardAppend};
}

void MainFrameScriptPort::SetSessionOutputFile(SessionAutomation& session, int output,
                                               const OutputFile& file)
{
    CTermoraSession* open = OpenSession(&session);
    if (!open)
        return;
    if (output == ScreenFileWriter::LogScreenFile) {
        open->ScreenFiles().SetLogFile(file.name, file.append);
    } else if (output == ScreenFileWriter::PrintScreenFile) {
        open->ScreenFiles().SetPrintFile(file.name);
        // SetPrintFile takes only the name, so the append flag is stored separately, in the field
        // SessionOutputFile reads.
        open->Files().printFileAppend = file.append;
    } else {
        open->ScreenFiles().SetClipboardFile(file.name, file.append);
    }
}

CTermoraPersistentData* MainFrameScriptPort::SettingsStore()
{
    return &m_frame.Store();
}
