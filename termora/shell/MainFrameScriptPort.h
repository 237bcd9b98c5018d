#pragma once
// MainFrameScriptPort: the main frame as the script language sees it (ScriptFrame). Script steps
// travel as WM_SCRIPT_EVENT (wParam 0 a step, 1 a deletion; lParam the script's id, never a
// pointer), script timers are the frame's, statuses go to the message pane or the session's
// status line (a script's progress at most once a tenth of a second, through a FramePacer: the
// last text of each place shows when the pacer's time is over), trace lines to the socket trace.

#include "common/FramePacer.h"
#include "termora/script/ScriptFrame.h"
#include "termora/shell/MainFrameScriptSessions.h"

#include <set>

class CMainFrame;
class CTermoraSession;

class MainFrameScriptPort : public ScriptFrame
{
public:
    explicit MainFrameScriptPort(CMainFrame& frame)
        : m_frame(frame), m_sessions(frame), m_statusPacer([this] { ShowHeldStatus(); }, kProgressMilliseconds)
    {
    }
    // The least time between two progress texts shown.
    static constexpr int kProgressMilliseconds = 80;

    void PostScriptEvent(std::uint32_t scriptId, bool ended) override;
    bool SetScriptTimer(std::uint32_t timerId, std::uint32_t milliseconds) override;
    void KillScriptTimer(std::uint32_t timerId) override;
    void ShowFrameStatus(const QString& text, StatusPace pace) override;
    void ShowSessionStatus(SessionAutomation& session, const QString& text,
                           StatusPace pace) override;
    void TraceScriptLine(SessionAutomation* session, const QString& text) override;
    int SessionNumber(const SessionAutomation& session) const override;
    QString ClipboardText(bool& hasView) const override;
    bool ScriptEnhancementsDisabled() const override;
    int VersionNumber() const override;
    void AddRecentScript(const QString& path) override;
    QWidget* DialogParent() override;
    void ShowHelp(std::uint32_t context) override;
    Placement PlacementGeometry(SessionAutomation* session) const override;
    OutputFile SessionOutputFile(SessionAutomation& session, int output) const override;
    void SetSessionOutputFile(SessionAutomation& session, int output,
                              const OutputFile& file) override;
    CTermoraPersistentData* SettingsStore() override;
    ScriptSessionPort& Sessions() override { return m_sessions; }

    // The open session behind the port, or null.
    CTermoraSession* OpenSession(const SessionAutomation* session) const;

private:
    // Whether a status may show now; when not, the place waits for the pacer.
    bool StatusDue(StatusPace pace);
    void ShowHeldStatus();

    CMainFrame& m_frame;
    MainFrameScriptSessions m_sessions;
    FramePacer m_statusPacer;
    // What waits for the pacer: the frame's text, and the sessions whose text (already theirs)
    // waits to show.
    bool m_frameTextHeld = false;
    QString m_heldFrameText;
    std::set<const SessionAutomation*> m_heldSessions;
};
