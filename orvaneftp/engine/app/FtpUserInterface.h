#pragma once

#include <QString>

#include <cstdint>

// What the sessions ask of the program's windows, when it has them: questions for the user, a
// warning, view updates and the socket trace. The application passes the sessions' requests on
// to the one installed; without one (the program started hidden for a parent, the tests) every
// question is cancelled and the rest is dropped. May be called from any thread: the windows'
// side shows its dialogs on the GUI thread.
class FtpUserInterface
{
public:
    virtual ~FtpUserInterface() = default;

    // A user name or password (secret) for a session; false when the user cancelled.
    virtual bool PromptText(const QString& caption, const QString& prompt, bool secret,
                            QString& answer) = 0;
    virtual void ShowWarning(const QString& text) = 0;
    // A session's view update: hint code and slot.
    virtual void UpdateViews(uint32_t hint, uint32_t slot) = 0;
    // One block a connection sent ('>') or received ('<').
    virtual void TraceSocketData(char direction, int socket, const char* data, int length) = 0;
};
