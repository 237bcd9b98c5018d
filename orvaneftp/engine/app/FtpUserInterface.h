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

    // The questions of a transfer that runs in the window (the copy progress shows), asked on
    // the GUI thread whatever thread asks. A run in the background, or for a parent, asks
    // nothing: it keeps its settings' answers.
    struct ReplaceQuestion
    {
        QString name;              // the file that would replace the target
        uint64_t newSize = 0;
        int64_t newTime = 0;       // seconds since 1970; 0 unknown
        QString target;            // the path of the file that exists
        uint64_t existingSize = 0;
        int64_t existingTime = 0;
        bool lastRecord = false;   // nothing follows: only Yes and No are offered
    };
    enum ReplaceAnswer : int {
        kReplaceCancel = 2,
        kReplaceYes = 6,
        kReplaceNo = 7,
        kReplaceYesToAll = 1021,
        kReplaceNoToAll = 1022,
    };
    // Whether an existing target is replaced.
    virtual int AskReplace(const ReplaceQuestion& question)
    {
        (void)question;
        return kReplaceCancel;
    }
    enum CopyErrorAnswer : int { kCopySkip = 1, kCopyCancel = 2, kCopyRetry = 4 };
    // A file that could not be read or opened: skip it (unless skipping is disabled), try again
    // or cancel the run.
    virtual int AskCopyError(bool skipDisabled, const QString& headline, const QString& fileName,
                             const QString& reason)
    {
        (void)skipDisabled, (void)headline, (void)fileName, (void)reason;
        return kCopyCancel;
    }
};
