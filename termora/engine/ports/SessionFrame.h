#pragma once
// What a session needs of the main frame that holds it: the message line, the status-bar panes,
// the socket trace, the session tabs and toolbar buttons, messages posted back to the frame, the
// alert sound, a few facts about the window, and every window the session opens: message boxes,
// the file transfer and SSH login dialogs, the certificate dialog and the transfer's progress
// window. The engine itself opens none.
//
// The application shell implements it; tests give a fake. GUI thread only.

#include "platform/MessageBoxStyle.h"

#include <QString>
#include <memory>
#include <cstdint>
#include <optional>

#include <openssl/types.h>

class CSocketTrace;
class CTermoraSession;
struct PrinterThreadJob;
class CTermoraSessionProfile;
class CTermoraPersistentData;
class TransferProgressSource;
class TransferProgressWindow;

class SessionFrame
{
public:
    // The icons a status-bar pane can show.
    enum class StatusIcon { None, Secure, Print };

    // The message the frame posts to itself for a DDE advise: the item (0 the presentation space,
    // 1 the cursor) and the session go with it.
    enum DdeAdviseItem : int { AdvisePresentationSpace = 0, AdviseCursor = 1 };
    // (The command id of session n's toolbar button is menuid::SessionWindowBase + n.)

    virtual ~SessionFrame() = default;

    // Shows a text in the frame's message line.
    virtual void SetMessageText(const QString& text) = 0;

    // The status bar's panes (1 secure icon, 2 screens waiting to be printed, 3 peer address,
    // 4 indicator, 5 response time, 6 cursor position, 7 LU name or terminal type): a pane's text,
    // its width fitted to a text, and its icon with a tooltip.
    virtual void SetStatusPaneText(int pane, const QString& text) = 0;
    virtual void SizeStatusPane(int pane, const QString& text) = 0;
    virtual void SetStatusIcon(int pane, StatusIcon icon, const QString& tooltip) = 0;
    // The frame's clock as "HH:MM".
    virtual QString ClockText() const = 0;
    // Screens waiting in the print spool.
    virtual int ScreensWaitingToPrint() const = 0;

    // A session that is not on screen got new data: its tab is highlighted and its toolbar button
    // (command id) marked.
    virtual void HighlightSessionTab(CTermoraSession* session) = 0;
    virtual void MarkToolbarButton(std::uint32_t commandId) = 0;
    // Brings the session's window to the front (the profile asks for it on every update).
    virtual void BringSessionToFront(CTermoraSession* session, bool scrolledBack) = 0;
    // Posts the frame's DDE advise message with the item and the session (handled later, never inside the call).
    virtual void PostDdeAdvise(int item, CTermoraSession* session) = 0;

    // The frame's socket trace, or null when the frame has none. Records are written only while
    // it is open and not paused.
    virtual CSocketTrace* Trace() = 0;

    // Posted (handled later, never inside the call): start the SSH control for the session; close
    // and delete the session; run a command id as a menu command.
    virtual void PostSwitchToSsh(CTermoraSession* session) = 0;
    virtual void PostCloseSession(CTermoraSession* session) = 0;
    virtual void PostCommand(std::uint32_t id, std::intptr_t parameter) = 0;

    // The system alert of a message-box icon kind (0 default, 48 exclamation, ...).
    virtual void PlayAlert(unsigned kind) = 0;

    // Whether the frame shows the sessions' status lines; whether its window is minimised.
    virtual bool ShowsStatusLines() const = 0;
    virtual bool IsMinimized() const = 0;

    // Menu, toolbar and status bar visibility for the shown session's profile.
    virtual void ApplySessionBars(const CTermoraSessionProfile& profile) = 0;

    // Runs a command id as a menu command now, before returning (a macro's general command, which
    // must be done before the macro goes on).
    virtual void SendCommand(std::uint32_t id, std::intptr_t parameter) = 0;
    // Starts a script file for the session, bound to it and without a parent script; false when
    // it could not be started (the script has told the user why).
    virtual bool StartScript(CTermoraSession* session, const QString& fileName) = 0;
    // Hands a print job to the application's printer thread; the frame keeps it until its final
    // status (message 1254) and then frees it. False (the job dropped) when there is no printer
    // thread.
    virtual bool SubmitPrintJob(std::unique_ptr<PrinterThreadJob> job) = 0;
    // The session's connection to its host (or its proxy) has just been made.
    virtual void SessionConnected(CTermoraSession*) {}
    // Opens the program's help at a topic (a dialog's Help button).
    virtual void ShowHelp(std::uint32_t /*topic*/) {}

    // ---- The windows the session opens ----
    // Each runs a modal loop (the progress window excepted), in which timers and posted messages
    // run: the session may be gone when the call returns (check its LifeToken).

    // A message box over the frame: the text, the MB_* style (buttons, icon, default button) and
    // the caption (empty: the program's name). The button chosen (IDOK, IDYES, IDNO, ...).
    virtual int Ask(const QString& text, unsigned style, const QString& caption = QString()) = 0;
    // A message with only an OK button, and the icon (MB_ICONSTOP, ...).
    void Tell(const QString& text, unsigned icon, const QString& caption = QString())
    {
        Ask(text, platform::MB_OK | icon, caption);
    }
    // The same once the event loop turns again, for a caller that no modal loop may interrupt
    // (in the middle of the host's data, or of the session's close).
    virtual void PostNotice(const QString& text, unsigned icon) { Tell(text, icon); }
    // The file transfer dialog on the session's profile, which it writes back when changed. The
    // transfer's option bits (0x80 host to PC) when an arrow button starts it; none on Cancel.
    virtual std::optional<std::uint8_t> AskFileTransfer(CTermoraSessionProfile& profile,
                                                        CTermoraPersistentData& store) = 0;
    // The SSH login dialog: the user name (shown preset) and the password, or the private key's
    // pass phrase under `secondLabel` when that is given; with userNameOnly the user name alone.
    // False on Cancel; else userName and secret hold what was typed, and the caller wipes the
    // secret once used.
    virtual bool AskSshLogon(QString& userName, QString& secret, const QString& secondLabel,
                             bool userNameOnly) = 0;
    // The certificate dialog of a TLS connection with its verification result (0: the
    // certificate passed and is only shown) and, when the server's certificate is not the one
    // the user accepted for the host before, that one's SHA-256 fingerprint (else empty). True
    // when the user accepts it (or closes the information with OK).
    virtual bool AskAcceptCertificate(SSL* connection, long verifyResult,
                                      const QByteArray& acceptedBefore) = 0;
    // A new modeless progress window of a file transfer, which the transfer drives and may delete
    // (TransferProgressWindow); null when none can be shown.
    virtual TransferProgressWindow* MakeTransferProgressWindow(TransferProgressSource& source) = 0;
};
