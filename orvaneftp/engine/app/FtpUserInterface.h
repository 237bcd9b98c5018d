#pragma once

#include "orvaneftp/engine/commands/FtpTransferWindow.h"
#include "orvaneftp/engine/protocol/FtpViewHint.h"
#include "orvaneftp/engine/synchronise/FtpClipboard.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <openssl/types.h>

class CFtpQueue;
struct FtpTransferRequest;

// What the engine asks of the program's windows, when it has them: questions and messages for
// the user, the server certificate to accept, the progress window of a transfer run in the
// foreground, view updates, the sessions' log lines and log files, the socket trace, the
// clipboard and opening files with other programs.
// The engine opens no window and reaches no desktop service itself: the application passes every
// such request on to the one installed; without one (the program started hidden for a parent)
// every question is cancelled, a foreground transfer runs quietly, a deletion goes ahead unasked
// and the rest is dropped. May be called from any thread, unless said otherwise: the windows'
// side shows its dialogs on the GUI thread.
class FtpUserInterface : public FtpClipboard
{
public:
    virtual ~FtpUserInterface() = default;

    // A message box: the text with the buttons and icon of style (platform::MB_*); the button
    // pressed (platform::IDOK ... IDNO).
    virtual int Ask(const QString& text, unsigned style) = 0;
    // A user name or password (secret) for a session; false when the user cancelled.
    virtual bool PromptText(const QString& caption, const QString& prompt, bool secret,
                            QString& answer) = 0;
    virtual void ShowWarning(const QString& text) = 0;
    // The server's certificate failed verification (verifyResult, an X509_V_ERR_* code): true
    // when the user accepts it all the same.
    virtual bool ConfirmCertificate(SSL* tls, long verifyResult) = 0;
    // The window that shows the progress of the transfer the engine is about to start on the
    // queue; null: the run goes on quietly. GUI thread only.
    virtual std::unique_ptr<FtpTransferWindow> TransferWindow(CFtpQueue& queue,
                                                              const FtpTransferRequest& request)
    {
        (void)queue, (void)request;
        return nullptr;
    }
    // A view update of the document or a session: what changed, for which slot.
    virtual void UpdateViews(FtpViewHint hint, uint32_t slot) = 0;
    // One block a connection sent ('>') or received ('<').
    virtual void TraceSocketData(char direction, int socket, const char* data, int length) = 0;

    // The questions of a transfer that runs in the window (the copy progress shows), asked on
    // the GUI thread whatever thread asks. A run in the background, or for a parent, asks
    // nothing: it keeps its settings' answers.
    // (The question and the answers are the transfer queue's own.)
    using ReplaceQuestion = FtpQueueHost::ReplaceQuestion;
    using ReplaceAnswer = FtpQueueHost::ReplaceAnswer;
    using enum FtpQueueHost::ReplaceAnswer;
    // Whether an existing target is replaced.
    virtual int AskReplace(const ReplaceQuestion& question)
    {
        (void)question;
        return kReplaceCancel;
    }
    // A session's log line (kind: FtpLogKind), for the slot's output. GUI thread only.
    virtual void LogLine(int kind, int slot, const QString& text) { (void)kind, (void)slot, (void)text; }
    // A request of the slot started, or ended (before the document learns it). GUI thread only.
    virtual void RequestStarted(int slot) { (void)slot; }
    virtual void RequestEnded(int slot) { (void)slot; }
    // A deletion the session's setting wants confirmed: true to delete the names. GUI thread only.
    virtual bool ConfirmDelete(const QStringList& names)
    {
        (void)names;
        return true;
    }
    // Opens the local file for the user: with the view application (its setting, a program with
    // its arguments that gets the file last, started in folder) when one is set, otherwise with
    // the desktop's application for the file. Never runs the file itself. GUI thread only.
    virtual void OpenFile(const QString& path, const QString& viewApplication, const QString& folder)
    {
        (void)path, (void)viewApplication, (void)folder;
    }
    // The offer to make this program the desktop's handler of ftp: links: true for Yes; the
    // answer to "Do not show this warning again" in doNotShowAgain, whatever the button.
    virtual bool OfferDefaultClient(bool& doNotShowAgain)
    {
        doNotShowAgain = false;
        return false;
    }
    using CopyErrorAnswer = FtpQueueHost::CopyErrorAnswer;
    using enum FtpQueueHost::CopyErrorAnswer;
    // A file that could not be read or opened: skip it (unless skipping is disabled), try again
    // or cancel the run.
    virtual int AskCopyError(bool skipDisabled, const QString& headline, const QString& fileName,
                             const QString& reason)
    {
        (void)skipDisabled, (void)headline, (void)fileName, (void)reason;
        return kCopyCancel;
    }
};
