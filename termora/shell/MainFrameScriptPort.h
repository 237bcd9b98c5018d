#pragma once
// MainFrameScriptPort: the main frame as the script language sees it (ScriptFrame). Script steps
// travel as WM_SCRIPT_EVENT (wParam 0 a step, 1 a deletion; lParam the script's id, never a
// pointer), script timers are the frame's, statuses go to the message pane or the session's
// status line, trace lines to the socket trace.

#include "termora/script/ScriptFrame.h"
#include "termora/shell/MainFrameScriptSessions.h"

class CMainFrame;
class CTermoraSession;

class MainFrameScriptPort : public ScriptFrame
{
public:
    explicit MainFrameScriptPort(CMainFrame& frame) : m_frame(frame), m_sessions(frame) {}

    void PostScriptEvent(std::uint32_t scriptId, bool ended) override;
    bool SetScriptTimer(std::uint32_t timerId, std::uint32_t milliseconds) override;
    void KillScriptTimer(std::uint32_t timerId) override;
    void ShowFrameStatus(const QString& text) override;
    void ShowSessionStatus(SessionAutomation& session, const QString& text) override;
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
    CMainFrame& m_frame;
    MainFrameScriptSessions m_sessions;
};
