#pragma once
// The windows a session opens, run with the program's dialogs: message boxes, the file transfer
// dialog, the SSH login dialog, the certificate dialog and a file transfer's progress window.
// The main frame answers the session's calls for them here, as do the tests that drive the real
// dialogs (answered by ScriptedDialogs and ScriptedMessageBoxes). GUI thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include <openssl/types.h>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class TransferProgressSource;
class TransferProgressWindow;

class SessionWindows
{
public:
    // A message box (platform::messageBox): the button chosen.
    static int Ask(const QString& text, unsigned style, const QString& caption);
    // The file transfer dialog on the session's profile, with its Help button when `help` is
    // given: the option bits (0x80 host to PC) when an arrow button starts a transfer, none on
    // Cancel.
    static std::optional<std::uint8_t> AskFileTransfer(
        CTermoraSessionProfile& profile, CTermoraPersistentData& store,
        std::function<void(std::uint32_t topic)> help);
    // The SSH login dialog: the user name (preset) and the password, or the secret under
    // `secondLabel` when given; with userNameOnly the user name alone. On OK true, with what was
    // typed in userName and secret (a copy of its own, for the caller to wipe).
    static bool AskSshLogon(QString& userName, QString& secret, const QString& secondLabel,
                            bool userNameOnly);
    // The certificate dialog: true on Accept (or OK when the certificate passed).
    static bool AskAcceptCertificate(SSL* connection, long verifyResult, const QByteArray& acceptedBefore);
    // The modeless progress window over the active window.
    static TransferProgressWindow* MakeTransferProgressWindow(TransferProgressSource& source);
};
