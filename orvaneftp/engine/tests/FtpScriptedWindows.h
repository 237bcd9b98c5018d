#pragma once
// The windows' side of the engine in tests without windows: message boxes go to the platform's
// handler (answered by testsupport::ScriptedMessageBoxes), warnings are recorded, prompts and
// certificates are refused, a foreground transfer runs quietly, the clipboard is a field of its
// own and the files to open are recorded.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessageBox.h"

#include <QMimeData>
#include <QStringList>

#include <memory>

class FtpScriptedWindows : public FtpUserInterface
{
public:
    int Ask(const QString& text, unsigned style) override
    {
        return platform::messageBox(text, QString::fromLatin1(COrvaneftpApp::kProductName), style);
    }
    bool PromptText(const QString&, const QString&, bool, QString&) override { return false; }
    void ShowWarning(const QString& text) override { warnings << text; }
    bool ConfirmCertificate(SSL*, long) override { return false; }
    void RunForegroundTransfer(CFtpQueue& queue, const FtpTransferRequest& request) override
    {
        queue.Start(request, nullptr);
    }
    void UpdateViews(FtpViewHint, uint32_t) override {}
    void TraceSocketData(char, int, const char*, int) override {}
    const QMimeData* ClipboardData() override { return clipboard.get(); }
    void SetClipboardData(std::unique_ptr<QMimeData> data) override { clipboard = std::move(data); }
    void OpenFile(const QString& path, const QString& viewApplication, const QString& folder) override
    {
        opened << QStringList{path, viewApplication, folder};
    }

    QStringList warnings;
    std::unique_ptr<QMimeData> clipboard;
    // Path, view application and folder of each file to open.
    QList<QStringList> opened;
};
