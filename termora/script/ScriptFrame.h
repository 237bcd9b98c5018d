#pragma once
// ScriptFrame: what scripts need of the main window, as a narrow port (the frame implements it;
// the script tests give a recording fake). Steps run on posted messages: PostScriptEvent asks the
// frame to hand the script's id back to ScriptHost::OnScriptEvent on a later turn of the message
// loop, and a script timer's expiry to ScriptHost::OnTimer. Scripts reach the session itself only
// through SessionAutomation.

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class CTermoraPersistentData;
class QWidget;
class ScriptSessionPort;
class SessionAutomation;

class ScriptFrame
{
public:
    virtual ~ScriptFrame() = default;

    // WM_SCRIPT_EVENT for the script id: a step (`ended` false) or its deletion.
    virtual void PostScriptEvent(std::uint32_t scriptId, bool ended) = 0;
    // A one-shot timer of the frame; false when it cannot be set.
    virtual bool SetScriptTimer(std::uint32_t timerId, std::uint32_t milliseconds) = 0;
    virtual void KillScriptTimer(std::uint32_t timerId) = 0;

    // How soon a status text must show. Progress is a script's line as it runs: the frame may hold
    // it back for a tenth of a second at most, the last text of a place winning, so that a
    // script running thousands of statements a second does not spend its time laying out the
    // status bar. Now shows at once (and drops a progress text held back for the same place).
    enum class StatusPace { Now, Progress };
    // The status bar's message pane, and a session's status line (which the session traces).
    virtual void ShowFrameStatus(const QString& text, StatusPace pace) = 0;
    virtual void ShowSessionStatus(SessionAutomation& session, const QString& text,
                                   StatusPace pace) = 0;
    // A log-line record in the socket trace when it is on and not paused.
    virtual void TraceScriptLine(SessionAutomation* session, const QString& text) = 0;
    // The session's number (its tab), 0 when it is not open.
    virtual int SessionNumber(const SessionAutomation& session) const = 0;

    // The clipboard's text through the active view; null when there is no view.
    virtual QString ClipboardText(bool& hasView) const = 0;
    // The administrator turned script enhancements off.
    virtual bool ScriptEnhancementsDisabled() const = 0;
    // The program version as a whole number.
    virtual int VersionNumber() const = 0;
    // The recent scripts list of the settings.
    virtual void AddRecentScript(const QString& path) = 0;
    // The window that owns script message boxes and dialogs.
    virtual QWidget* DialogParent() = 0;
    // The program's help at a help context, as the frame's other Help buttons open it.
    virtual void ShowHelp(std::uint32_t context) = 0;

    // Desktop geometry for dialog placement: the work area of the frame's monitor, the frame's
    // rectangle, and, with a session, its screen rectangle and cell size.
    struct Placement
    {
        QRect workArea;
        QRect frame;
        QRect screen;
        QSize cell;
    };
    virtual Placement PlacementGeometry(SessionAutomation* session) const = 0;

    // A session's output file for the screen commands (0 log, 1 printer, 2 clipboard) and
    // whether it is appended to ("filespec").
    struct OutputFile
    {
        QString name;
        bool append = false;
    };
    virtual OutputFile SessionOutputFile(SessionAutomation& session, int output) const = 0;
    virtual void SetSessionOutputFile(SessionAutomation& session, int output,
                                      const OutputFile& file) = 0;
    // The settings store (profiles, terminal models) for the converter of old scripts; null when
    // there is none.
    virtual CTermoraPersistentData* SettingsStore() = 0;
    // The session slots, profiles, TLS, printer and transfer the session commands use.
    virtual ScriptSessionPort& Sessions() = 0;

protected:
    ScriptFrame() = default;
    ScriptFrame(const ScriptFrame&) = default;
    ScriptFrame& operator=(const ScriptFrame&) = default;
};
