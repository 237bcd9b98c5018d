#pragma once
// The windows' side of the FTP engine in the peer tests, which cannot link the program's windows
// (their main frame's name is Termora's too): the real certificate dialog and the real Copy Files
// progress dialog, shown through the platform's handlers like the program's own windows show them;
// message boxes go to the platform handler, prompts are refused, replace questions are answered
// by script, the files to open and the log lines are recorded.

#include "common/CSSLCertificateDialog.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/ui/CCopyFilesDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class FtpPeerWindows : public FtpUserInterface
{
public:
    int Ask(const QString& text, unsigned style) override
    {
        return platform::messageBox(text, QString::fromLatin1(COrvaneftpApp::kProductName), style);
    }
    bool PromptText(const QString&, const QString&, bool, QString&) override { return false; }
    void ShowWarning(const QString&) override {}
    bool ConfirmCertificate(SSL* tls, long verifyResult) override
    {
        CSSLCertificateDialog dialog(tls, verifyResult, nullptr,
                                     FormatString(LoadResourceString(ftptext::CertificateCaption),
                                                  QString::fromLatin1(COrvaneftpApp::kProductName)));
        return platform::runModalDialog(dialog) == QDialog::Accepted;
    }
    std::unique_ptr<FtpTransferWindow> TransferWindow(CFtpQueue& queue, const FtpTransferRequest& request) override
    {
        auto dialog = std::make_unique<CCopyFilesDialog>();
        dialog->SetTransfer(&queue, request);
        return dialog;
    }
    void UpdateViews(FtpViewHint, uint32_t) override {}
    void TraceSocketData(char direction, int, const char* data, int length) override
    {
        if (traced)
            traced(direction, QByteArray(data, length));
    }
    void LogLine(int, int, const QString& text) override { logLines << text; }
    void OpenFile(const QString& path, const QString& viewApplication, const QString& folder) override
    {
        opened << QStringList{path, viewApplication, folder};
    }
    // A replace question of a run in the window (asked on the queue's thread): its target is
    // recorded, and the next answer given (Cancel once none is left).
    int AskReplace(const ReplaceQuestion& question) override
    {
        std::lock_guard<std::mutex> lock(m_questionLock);
        replaceQuestions << question.target;
        existingSizes << question.existingSize;
        return replaceAnswers.isEmpty() ? int(kReplaceCancel) : replaceAnswers.takeFirst();
    }
    // A file of a run in the window that could not be read or opened: the next answer given
    // (Cancel once none is left), the headline recorded.
    int AskCopyError(bool, const QString& headline, const QString&, const QString&) override
    {
        std::lock_guard<std::mutex> lock(m_questionLock);
        copyErrors << headline;
        return copyErrorAnswers.isEmpty() ? int(kCopyCancel) : copyErrorAnswers.takeFirst();
    }
    QStringList questionsAsked()
    {
        std::lock_guard<std::mutex> lock(m_questionLock);
        return replaceQuestions;
    }

    // Called with what went out ('>') or came in ('<') on a session's connections, as the socket
    // trace gets it (on the GUI thread, as it happens).
    std::function<void(char direction, const QByteArray& data)> traced;
    // Path, view application and folder of each file to open.
    QList<QStringList> opened;
    QStringList logLines;
    // The targets asked about, and the answers still to give.
    QStringList replaceQuestions;
    // The size each question gave for the file that exists.
    QList<uint64_t> existingSizes;
    QList<int> replaceAnswers;
    // The copy errors asked about, and the answers still to give.
    QStringList copyErrors;
    QList<int> copyErrorAnswers;

private:
    std::mutex m_questionLock;
};
