#pragma once

#include <QString>

// What a transfer queue tells the progress dialog that runs it in the foreground. Called on the
// queue's worker thread: an implementation hands the work to the GUI thread.
class FtpQueueProgress
{
public:
    virtual ~FtpQueueProgress() = default;
    // The worker took the next record.
    virtual void ShowCurrentFile(const QString& name, const QString& sourceFolder,
                                 const QString& targetFolder) = 0;
    // The run ended (after a stop too).
    virtual void RunEnded() = 0;
};
