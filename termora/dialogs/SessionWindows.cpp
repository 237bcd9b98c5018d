/*
 * Runs a session's questions as modal calls whose dialogs live on the stack, so each is gone when
 * its call returns. Answers leave through the return value or through reference parameters that
 * change only after OK. The progress window differs: it is made on the heap and handed back at
 * once.
 */
#include "termora/dialogs/SessionWindows.h"

#include "common/CSSLCertificateDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/SecretWipe.h"
#include "termora/dialogs/CFileTransferProgressDialog.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/dialogs/CTermoraFileTransferDialog.h"

#include <QApplication>

int SessionWindows::Ask(const QString& text, unsigned style, const QString& caption)
{
    return platform::messageBox(text, caption, style);
}

std::optional<std::uint8_t> SessionWindows::AskFileTransfer(
    CTermoraSessionProfile& profile, CTermoraPersistentData& store,
    std::function<void(std::uint32_t topic)> help)
{
    CTermoraFileTransferDialog dialog(profile, store);
    if (help)
        dialog.SetHelp(std::move(help));
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Result();
}

bool SessionWindows::AskSshLogon(QString& userName, QString& secret, const QString& secondLabel,
                                 bool userNameOnly)
{
    CSSHLoginDialog dialog;
    if (userNameOnly) {
        // In this mode the user name passed in is not preset and secondLabel is ignored.
        dialog.SetSingleField(true);
    } else {
        dialog.SetFirstValue(userName);
        if (!secondLabel.isEmpty())
            dialog.SetSecondLabel(secondLabel);
    }
    if (!dialog.DoModal())
        return false;
    // Reached only after OK, so a cancelled login leaves both of the caller's strings as they
    // were.
    userName = dialog.FirstValue();
    // A plain QString assignment could share its buffer with the dialog, so the secret is copied
    // apart.
    if (!userNameOnly)
        secret = platform::ownedCopy(dialog.SecondValue());
    return true;
}

bool SessionWindows::AskAcceptCertificate(SSL* connection, long verifyResult,
                                          const QByteArray& acceptedBefore)
{
    CSSLCertificateDialog dialog(connection, verifyResult);
    dialog.SetAcceptedBefore(acceptedBefore);
    return platform::runModalDialog(dialog) == QDialog::Accepted;
}

TransferProgressWindow* SessionWindows::MakeTransferProgressWindow(TransferProgressSource& source)
{
    // activeWindow() is null when no window of the program is active.
    return new CFileTransferProgressDialog(source, QApplication::activeWindow());
}
