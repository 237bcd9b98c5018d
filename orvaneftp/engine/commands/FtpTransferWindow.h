#pragma once
// FtpTransferWindow: the window that shows a transfer run in the foreground (the windows'
// "Copy Files" dialog). The command side makes it before it starts the queue, starts the queue
// with it as the run's progress, then shows it: ShowUntilEnded returns when the run ended or the
// user cancelled it. Gone, it is no longer called and a run still going is stopped.

#include "orvaneftp/engine/transfer/FtpQueueProgress.h"

class FtpTransferWindow : public FtpQueueProgress
{
public:
    virtual void ShowUntilEnded() = 0;
};
