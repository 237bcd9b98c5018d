#pragma once

#include "orvaneftp/engine/app/FtpUserInterface.h"

class FtpServicesHost;

class QWidget;

// The windows' answers to what the engine asks: message boxes, the user-name and password dialog,
// the server certificate's details, a transfer's replace and copy-error questions, the offer to
// handle ftp: links and the "Copy Files" progress of a foreground transfer, shown on the GUI
// thread whatever thread asks; view updates, log lines, a request's start, the slots' log files,
// socket-trace blocks and the deletion question handed to the frame it serves (its host, if any;
// the busy cursor ends with the request); the desktop's clipboard, and files opened with
// the view application or the desktop's handler.
class CFtpWindowServices : public FtpUserInterface
{
public:
    explicit CFtpWindowServices(QWidget* parent, FtpServicesHost* host = nullptr)
        : m_parent(parent), m_host(host)
    {
    }

    int Ask(const QString& text, unsigned style) override;
    bool PromptText(const QString& caption, const QString& prompt, bool secret,
                    QString& answer) override;
    void ShowWarning(const QString& text) override;
    bool ConfirmCertificate(SSL* tls, long verifyResult) override;
    std::unique_ptr<FtpTransferWindow> TransferWindow(CFtpQueue& queue,
                                                      const FtpTransferRequest& request) override;
    void UpdateViews(FtpViewHint hint, uint32_t slot) override;
    void LogLine(int kind, int slot, const QString& text) override;
    void RequestStarted(int slot) override;
    void RequestEnded(int slot) override;
    bool ConfirmDelete(const QStringList& names) override;
    void TraceSocketData(char direction, int socket, const char* data, int length) override;
    int AskReplace(const ReplaceQuestion& question) override;
    int AskCopyError(bool skipDisabled, const QString& headline, const QString& fileName,
                     const QString& reason) override;
    bool OfferDefaultClient(bool& doNotShowAgain) override;
    const QMimeData* ClipboardData() override;
    void SetClipboardData(std::unique_ptr<QMimeData> data) override;
    void OpenFile(const QString& path, const QString& viewApplication, const QString& folder) override;


private:
    QWidget* m_parent;
    FtpServicesHost* m_host;
};
