/*
 * Answers the engine's questions with dialogs and passes its notices on to the host. A question
 * runs as a lambda on the GUI thread while the asking thread waits for its result, so the lambdas
 * can capture the arguments by reference. Each of those dialogs is created, shown and destroyed
 * inside its lambda, and only plain values come back. The transfer window is the exception: it is
 * handed to the caller and outlives the call.
 */
#include "orvaneftp/ui/CFtpWindowServices.h"

#include "common/CSSLCertificateDialog.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/commands/RequireGuiThread.h"
#include "orvaneftp/engine/text/FtpProduct.h"
#include "common/ShellCommands.h"
#include "orvaneftp/ui/CCopyFilesDialog.h"
#include "orvaneftp/ui/CDefaultAppDialog.h"
#include "orvaneftp/ui/CFileOverwriteDialog.h"
#include "orvaneftp/ui/CPasswordDialog.h"
#include "orvaneftp/ui/CSkipFileDialog.h"
#include "orvaneftp/ui/FtpServicesHost.h"
#include "orvaneftp/ui/GuiThreadCall.h"
#include "orvaneftp/ui/ViewApplication.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

int CFtpWindowServices::Ask(const QString& text, unsigned style)
{
    return RunOnGuiThread([this, &text, style] {
        return platform::messageBox(text, QString::fromLatin1(COrvaneftpApp::kProductName), style,
                                    m_parent);
    });
}

bool CFtpWindowServices::PromptText(const QString& caption, const QString& prompt, bool secret,
                                    QString& answer)
{
    (void)secret; // the dialog hides what is typed under the prompt "Password"
    QString typed;
    const int result = RunOnGuiThread([this, &caption, &prompt, &typed] {
        CPasswordDialog dialog(m_parent);
        dialog.m_caption = caption;
        dialog.m_prompt = prompt;
        const int code = dialog.DoModal();
        // The text is copied out here because the dialog is gone when the lambda returns.
        typed = dialog.m_value;
        return code;
    });
    // After a cancelled dialog the caller's answer keeps its old content, so the return value must
    // be checked before it is used.
    if (result != QDialog::Accepted)
        return false;
    answer = typed;
    return true;
}

void CFtpWindowServices::ShowWarning(const QString& text)
{
    RunOnGuiThread([this, &text] {
        return platform::messageBox(text, QString::fromLatin1(COrvaneftpApp::kProductName),
                                    platform::MB_OK | platform::MB_ICONWARNING, m_parent);
    });
}

bool CFtpWindowServices::ConfirmCertificate(SSL* tls, long verifyResult)
{
    // The asking thread is held here until the user decides, so tls has to stay valid for that
    // time. A result other than Accepted, such as closing the dialog, refuses the certificate.
    return RunOnGuiThread([this, tls, verifyResult] {
               CSSLCertificateDialog dialog(tls, verifyResult, m_parent,
                                            ftpproduct::CertificateCaption());
               // Asked at every connection: the fingerprint tells this certificate from another.
               dialog.ShowFingerprints();
               return platform::runModalDialog(dialog);
           })
           == QDialog::Accepted;
}

std::unique_ptr<FtpTransferWindow> CFtpWindowServices::TransferWindow(CFtpQueue& queue,
                                                                      const FtpTransferRequest& request)
{
    // The caller owns and goes on using this window, and Qt widgets may be used only on the GUI
    // thread. Making it there for a caller on another thread would not be enough, so the thread
    // itself is checked.
    RequireGuiThread("The transfer window made");
    auto dialog = std::make_unique<CCopyFilesDialog>(m_parent);
    dialog->SetTransfer(&queue, request);
    return dialog;
}

void CFtpWindowServices::LogLine(int kind, int slot, const QString& text)
{
    // This runs on the caller's own thread, unlike UpdateViews, which passes its notice to the GUI
    // thread.
    if (m_host != nullptr)
        m_host->OnLogLine(kind, slot, text);
}

void CFtpWindowServices::RequestStarted(int slot)
{
    if (m_host != nullptr)
        m_host->OnRequestStarted(slot);
}

void CFtpWindowServices::RequestEnded(int)
{
    // Qt keeps override cursors on a stack, and one restore removes just one. The loop empties the
    // stack, so the busy cursor ends however many times it was set, along with an override set by
    // other code.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

bool CFtpWindowServices::ConfirmDelete(const QStringList& names)
{
    // Without a host there is nobody to ask, and the deletion counts as confirmed.
    return m_host == nullptr || m_host->ConfirmDelete(names);
}

void CFtpWindowServices::UpdateViews(FtpViewHint hint, uint32_t slot)
{
    RunOnGuiThread([this, hint, slot] {
        if (m_host != nullptr)
            m_host->OnHint(hint, int(slot));
        return 0;
    });
}

void CFtpWindowServices::TraceSocketData(char direction, int socket, const char* data, int length)
{
    // The caller waits until the host has taken the block, so data can point into its own buffer
    // and needs no copy.
    RunOnGuiThread([this, direction, socket, data, length] {
        if (m_host != nullptr)
            m_host->TraceSocketData(direction, socket, data, length);
        return 0;
    });
}

int CFtpWindowServices::AskReplace(const ReplaceQuestion& question)
{
    return RunOnGuiThread([this, &question] {
        CFileOverwriteDialog dialog(m_parent);
        dialog.SetFiles(question.name, question.newSize, std::time_t(question.newTime),
                        question.target, question.existingSize,
                        std::time_t(question.existingTime), question.lastRecord);
        const int answer = dialog.DoModal();
        // The four button codes go back unchanged, so they have to keep the same numbers as the
        // engine's replace answers.
        switch (answer) {
        case CFileOverwriteDialog::kYes:
        case CFileOverwriteDialog::kYesToAll:
        case CFileOverwriteDialog::kNo:
        case CFileOverwriteDialog::kNoToAll:
            return answer;
        default:
            // Cancel, Escape and closing the box; in its reduced form closing it is No.
            return question.lastRecord ? int(kReplaceNo) : int(kReplaceCancel);
        }
    });
}

int CFtpWindowServices::AskCopyError(bool skipDisabled, const QString& headline,
                                     const QString& fileName, const QString& reason)
{
    return RunOnGuiThread([this, skipDisabled, &headline, &fileName, &reason] {
        CSkipFileDialog dialog(m_parent);
        dialog.SetError(skipDisabled, headline, fileName, reason);
        const int answer = dialog.DoModal();
        // Retry has a code of its own and is tested first; below it would fall under cancel.
        if (answer == CSkipFileDialog::kRetry)
            return int(kCopyRetry);
        // Accepted means skip only while skipping is allowed: with skipDisabled true, even
        // Accepted gives kCopyCancel.
        return answer == QDialog::Accepted && !skipDisabled ? int(kCopySkip) : int(kCopyCancel);
    });
}

bool CFtpWindowServices::OfferDefaultClient(bool& doNotShowAgain)
{
    int ticked = 0;
    const int answer = RunOnGuiThread([this, &ticked] {
        CDefaultAppDialog dialog(m_parent);
        const int result = dialog.DoModal();
        ticked = dialog.m_doNotShowAgain;
        return result;
    });
    // The tick is handed back whatever the answer, so a user who declines can still stop the offer
    // from returning.
    doNotShowAgain = ticked != 0;
    return answer == QDialog::Accepted;
}

const QMimeData* CFtpWindowServices::ClipboardData()
{
    // The clipboard keeps ownership. The pointer should be used at once and not stored, as it may
    // become invalid when control returns to the event loop.
    return QGuiApplication::clipboard()->mimeData();
}

void CFtpWindowServices::SetClipboardData(std::unique_ptr<QMimeData> data)
{
    // The clipboard takes ownership of the data, so the unique_ptr has to let go of it or it would
    // be deleted twice.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void CFtpWindowServices::OpenFile(const QString& path, const QString& viewApplication,
                                  const QString& folder)
{
    // An empty command means there is no view application to start, and the desktop's handler is
    // used instead.
    const QStringList viewer = ViewApplication::Command(viewApplication);
    // A fetched file is opened as a document by the desktop's handler, never started.
    if (viewer.isEmpty())
        ShellOpen(path, 10);
    else
        ViewApplication::Start(viewer, path, folder, false);
}
