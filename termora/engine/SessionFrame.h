#pragma once
// What a session needs of the main frame that holds it: the message line, the socket trace,
// messages posted back to the frame, the alert sound and a few facts about the window.
//
// The application shell implements it; tests give a fake. GUI thread only.

#include <QString>
#include <cstdint>

class CSocketTrace;
class CTermoraSession;
class CTermoraSessionProfile;

class SessionFrame
{
public:
    virtual ~SessionFrame() = default;

    // Shows a text in the frame's message line.
    virtual void SetMessageText(const QString& text) = 0;

    // The frame's socket trace, or null when the frame has none. Records are written only while
    // it is open and not paused.
    virtual CSocketTrace* Trace() = 0;

    // Posted (handled later, never inside the call): start the SSH control for the session; close
    // and delete the session; run a command id as a menu command.
    virtual void PostSwitchToSsh(CTermoraSession* session) = 0;
    virtual void PostCloseSession(CTermoraSession* session) = 0;
    virtual void PostCommand(std::uint32_t id, std::intptr_t parameter) = 0;

    // The system alert of a message-box icon kind (0 default, 48 exclamation, ...).
    virtual void PlayAlert(unsigned kind) = 0;

    // Whether the frame shows the sessions' status lines; whether its window is minimised.
    virtual bool ShowsStatusLines() const = 0;
    virtual bool IsMinimized() const = 0;

    // Menu, toolbar and status bar visibility for the shown session's profile.
    virtual void ApplySessionBars(const CTermoraSessionProfile& profile) = 0;
};
