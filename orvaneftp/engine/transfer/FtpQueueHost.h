#pragma once

#include "platform/WritePlace.h"

#include <QString>

#include <cstdint>

class CHostTypeTable;

// What a transfer queue needs of the program around it: the folders its files go to, the
// host-type table its listings are read by, the parent program its progress goes to, and the
// user's answers while a run shows its progress in the window. The application implements it; a
// queue and its expander are given it at construction. Called from the queue's worker thread
// unless said otherwise.
class FtpQueueHost
{
public:
    virtual ~FtpQueueHost() = default;

    // The folder of the queue files.
    virtual const QString& QueuesFolder() const = 0;
    // The folder that files fetched to be viewed or opened go to.
    virtual const QString& TempFolder() const = 0;
    // A file fetched into the Temp folder: deleted when the program ends. GUI thread only.
    virtual void RememberTempFile(const QString& path) = 0;
    virtual const CHostTypeTable& HostTypes() const = 0;
    // The program's own data folder (the user's): a download's part file goes below it where the
    // target's folder cannot take one. Empty when there is none.
    virtual const QString& OwnDataFolder() const = 0;
    // What becomes of the data folder's folder of download parts when it is the user's own but
    // open to others: closed to them in the per-user data folder (the program made it), refused
    // in a data folder the user configured.
    virtual platform::WritePlace::OpenFolder PartsFolderOpening() const = 0;

    // A parent program drives this one: the run's progress lines go to it (GUI thread only), and
    // the user is asked nothing.
    virtual bool HasParentChannel() = 0;
    virtual void WriteToParent(const QString& text, bool newline) = 0;
    // Started hidden for a parent: no box is ever shown.
    virtual bool IsHidden() const = 0;

    // Whether there are windows to ask the user in.
    virtual bool HasWindows() const = 0;
    // A message box (style: platform::MB_*); the button pressed, IDCANCEL without windows. GUI
    // thread only.
    virtual int Ask(const QString& text, unsigned style) = 0;
    // An existing target of a run in the window: whether it is replaced.
    struct ReplaceQuestion
    {
        QString name;            // the file that would replace the target
        uint64_t newSize = 0;
        int64_t newTime = 0;     // seconds since 1970; 0 unknown
        QString target;          // the path of the file that exists
        uint64_t existingSize = 0;
        int64_t existingTime = 0;
        bool lastRecord = false; // nothing follows: only Yes and No are offered
    };
    enum ReplaceAnswer : int {
        kReplaceCancel = 2,
        kReplaceYes = 6,
        kReplaceNo = 7,
        kReplaceYesToAll = 1021,
        kReplaceNoToAll = 1022,
    };
    virtual int AskReplace(const ReplaceQuestion& question) = 0;
    // A file of a run in the window that could not be read or opened: skip it (unless skipping
    // is disabled), try again or cancel the run.
    enum CopyErrorAnswer : int { kCopySkip = 1, kCopyCancel = 2, kCopyRetry = 4 };
    virtual int AskCopyError(bool skipDisabled, const QString& headline, const QString& fileName,
                             const QString& reason) = 0;
    // The view application of the settings (a program with its arguments; empty for none).
    virtual QString ViewApplication() const = 0;
    // Opens a fetched file for the user, with the view application when one is given, else with
    // the desktop's application for it; nothing without windows. GUI thread only.
    virtual void OpenFile(const QString& path, const QString& viewApplication,
                          const QString& folder) = 0;
};
