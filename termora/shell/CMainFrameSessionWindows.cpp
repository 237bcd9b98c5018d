// The windows the sessions open through their frame (SessionWindows runs the dialogs).
#include "termora/shell/CMainFrame.h"

#include "termora/dialogs/SessionWindows.h"

#include <QMetaObject>

// Passes the questions and windows a session needs on to SessionWindows and hands back its answer.
// File transfer also gets a callback that shows help topics through the frame. PostNotice alone is
// deferred.
int CMainFrame::Ask(const QString& text, unsigned style, const QString& caption)
{
    return SessionWindows::Ask(text, style, caption);
}

// The queued call returns before the message is shown, so text and icon are captured by value.
// With the frame as context object, Qt drops a call still pending when the frame is destroyed.
void CMainFrame::PostNotice(const QString& text, unsigned icon)
{
    QMetaObject::invokeMethod(
        this, [this, text, icon] { Tell(text, icon); }, Qt::QueuedConnection);
}

std::optional<std::uint8_t> CMainFrame::AskFileTransfer(CTermoraSessionProfile& profile,
                                                        CTermoraPersistentData& store)
{
    return SessionWindows::AskFileTransfer(profile, store,
                                           [this](std::uint32_t topic) { ShowHelp(topic); });
}

bool CMainFrame::AskSshLogon(QString& userName, QString& secret, const QString& secondLabel,
                             bool userNameOnly)
{
    return SessionWindows::AskSshLogon(userName, secret, secondLabel, userNameOnly);
}

bool CMainFrame::AskAcceptCertificate(SSL* connection, long verifyResult, const QByteArray& acceptedBefore)
{
    return SessionWindows::AskAcceptCertificate(connection, verifyResult, acceptedBefore);
}

TransferProgressWindow* CMainFrame::MakeTransferProgressWindow(TransferProgressSource& source)
{
    return SessionWindows::MakeTransferProgressWindow(source);
}
