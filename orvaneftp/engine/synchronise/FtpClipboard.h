#pragma once
// FtpClipboard: the desktop's clipboard as the engine sees it. The windows' side gives it
// (FtpUserInterface is one); without windows it is empty and keeps nothing. GUI thread only.

#include <memory>

class QMimeData;

class FtpClipboard
{
public:
    virtual ~FtpClipboard() = default;

    // The clipboard's contents: none when it is empty or there are no windows.
    virtual const QMimeData* ClipboardData() { return nullptr; }
    // Puts the data on the clipboard.
    virtual void SetClipboardData(std::unique_ptr<QMimeData> data) { (void)data; }
};
