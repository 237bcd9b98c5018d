#pragma once
// TransferProgressWindow: the modeless window that shows a transfer's progress (the frame makes
// it with the dialogs library). Its transfer has it made on the first status and may delete it;
// the window may also close and delete itself, telling its source first.

#include <QString>

class TransferProgressWindow
{
public:
    virtual ~TransferProgressWindow() = default;
    // The text, or with none the transfer's progress.
    virtual void UpdateProgress(const QString* text) = 0;
    // The transfer ended: the window closes itself when so chosen, else it offers "&Close".
    virtual void TransferComplete() = 0;

protected:
    TransferProgressWindow() = default;
};
