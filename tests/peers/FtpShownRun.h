#pragma once
// The window of a transfer queue's run in the foreground, as far as the queue sees it: a run
// that shows its progress asks the user (its replace questions go to the test's windows).

#include "orvaneftp/engine/transfer/FtpQueueProgress.h"

class FtpShownRun : public FtpQueueProgress
{
public:
    void ShowCurrentFile(const QString&, const QString&, const QString&) override {}
    void RunEnded() override {}
};
