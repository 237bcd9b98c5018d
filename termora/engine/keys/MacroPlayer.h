#pragma once
// MacroPlayer: replays a keystroke macro into a session through its whole key path. Characters
// are typed, key tokens ("<Enter>", "<CursorMove 5>") run as key functions of the session's
// family or, failing that, as general commands of the application; a control sequence ("<^M>")
// is sent as it stands; a pause token waits one second per comma. Window messages are handled
// between tokens, so the session may be closed meanwhile: the replay then ends without touching
// it. An unknown key name tells the user and ends the replay.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class CTermoraMacro;
class SessionAutomation;

class MacroPlayer
{
public:
    // What the replay needs of its owner besides the session's port.
    struct Hooks
    {
        // The macro's name goes to the recent-macro list.
        std::function<void(const QString& name)> started;
        // Calls Resume once a second has passed; false when the owner cannot wait now.
        std::function<bool()> schedulePause;
        std::function<void()> cancelPause;
        // A general command of the application, with the token's number.
        std::function<void(std::uint32_t commandId, int number)> command;
        std::function<void(const QByteArray& bytes)> sendBytes;
        // Handles the waiting window messages.
        std::function<void()> pumpMessages;
        // Tells the user a message (a box over the frame, with its MB_* icon).
        std::function<void(const QString& text, unsigned icon)> tell;
    };

    MacroPlayer(SessionAutomation& session, Hooks hooks);

    // Replays the macro from its start; a replay that runs or pauses is replaced.
    void Play(std::shared_ptr<CTermoraMacro> macro);
    // A second of the pause has passed.
    void Resume();
    // The replay ends at its next step.
    void Cancel() { m_cancel = true; }
    bool IsPlaying() const { return m_macro != nullptr; }

private:
    void Run();
    void End();
    // One key token (the text between the brackets, not a pause): false when the name is
    // unknown (the user was told and the replay is cancelled).
    bool RunKey(const QString& content);

    SessionAutomation& m_session;
    Hooks m_hooks;
    // The macro being replayed, where its text goes on, the seconds of a pause still to wait,
    // the cancel request; each new replay gets a new number, so a replay that handled window
    // messages knows whether another one took over meanwhile.
    std::shared_ptr<CTermoraMacro> m_macro;
    int m_position = 0;
    int m_waitCount = 0;
    bool m_cancel = false;
    std::uint32_t m_number = 0;
};
