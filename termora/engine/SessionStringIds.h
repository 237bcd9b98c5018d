#pragma once
// The numbers of the texts the session engine shows: its own table (SessionStrings.cpp) and, for
// ProtocolNotSupported, the program's.

#include <cstdint>

namespace sessiontext {
constexpr std::uint16_t AttnKeyStringInvalid = 20416;   // "3270 Attn key string '%s' is invalid ..."
constexpr std::uint16_t SysreqKeyStringInvalid = 20417; // "3270 Sysreq key string '%s' is invalid ..."
constexpr std::uint16_t CertificateFileError = 20363;  // "Error reading certificate file '%s', %s"
constexpr std::uint16_t PrivateKeyFileError = 20364;   // "Error loading private key file '%s': %s."
constexpr std::uint16_t PrivateKeyCheckFailed = 20365; // "Private key check failure, %s"
// An encrypted key that its pass phrase does not open (the first number free after the SSH texts).
constexpr std::uint16_t KeyPassPhraseNotAccepted = 20580; // "Error loading private key file ..."
// What WinHLLAPI programs that have ended had started on the session ends with them (the numbers
// free after the pass phrase's text): the keystroke intercept (keys go to the host again; the keys
// it held are lost), the reservation, the close intercept.
constexpr std::uint16_t HllInterceptEnded = 20581;      // "Keys freed"
constexpr std::uint16_t HllInterceptKeysDropped = 20582; // "%d keys lost"
constexpr std::uint16_t HllReservationEnded = 20583;    // "Unreserved"
constexpr std::uint16_t HllCloseInterceptEnded = 20584; // "Close freed"
constexpr std::uint16_t HllInterceptKeyDropped = 20585; // "1 key lost"
constexpr std::uint16_t ErrorOnSession = 20476;        // "Session %d (%s) %s"
constexpr std::uint16_t TlsInitFailed = 20477;         // "SSL/TLS initialization failed: %s."
constexpr std::uint16_t HandshakeFailure = 20479;      // "%s handshake failure: %s."
constexpr std::uint16_t HandshakeStarted = 20480;      // "%s handshake started."
constexpr std::uint16_t HandshakeComplete = 20481;     // "%s handshake complete: ..."
constexpr std::uint16_t DisconnectedByHost = 20482;    // "Session %d disconnected by host %s. "
constexpr std::uint16_t ReconnectQuestion = 20483;     // "Reconnect?"
constexpr std::uint16_t SshInitFailed = 20484;         // "SSH initialization failed."
constexpr std::uint16_t TlsNotOffered = 20485;         // "Host %s port %d did not offer TLS. ..."
constexpr std::uint16_t CannotCreateSocket = 20491;    // "Failed to create new socket: %s"
constexpr std::uint16_t HostUnreachable = 20492;       // "Host %s port %d is unreachable"
constexpr std::uint16_t TerminalTypeRejected = 20493;  // "The host rejected terminal type %s. ..."
constexpr std::uint16_t MacroNotFound = 20494;         // "Macro '%s' not found"
constexpr std::uint16_t InvalidMacroKey = 20495;       // "Invalid key name in macro: <%s>"
constexpr std::uint16_t TryingToConnect = 20496;       // "Trying to connect to %s port %d"
constexpr std::uint16_t ConnectedTo = 20497;           // "Connected to %s port %d"
constexpr std::uint16_t ConnectedFrom = 20498;         // "Connected from %s port %d"
constexpr std::uint16_t SecondsUntilReconnect = 20499; // "Seconds until automatic reconnect: %d"
constexpr std::uint16_t NotConnected = 20500;          // "Not connected"
// A session that asks for SSH ends when the host does not answer as an SSH server (numbers free
// after the session's texts).
constexpr std::uint16_t SshNoVersionLine = 20576;      // "No SSH version line from %s port %d ..."
constexpr std::uint16_t SshTelnetInstead = 20577;      // "Host %s port %d answered with Telnet ..."
constexpr std::uint16_t SshOtherAnswer = 20578;        // "Host %s port %d answered with something ..."
// The print pane's tooltip has no number of its own in the texts; 20501 belongs to file transfer.
constexpr std::uint16_t ScreensWaitingToPrint = 20599; // "%d screen(s) waiting to be printed"
// File transfer.
constexpr std::uint16_t TransferResending = 20424;       // "Re-sending PC file %s block %ld"
constexpr std::uint16_t TransferReplaceQuestion = 20501; // "File %s already exists.\nDo you ..."
constexpr std::uint16_t TransferOpenFailed = 20502;      // "Unable to open PC file %s - %s"
constexpr std::uint16_t TransferCommandFailed = 20503;   // "Error sending file transfer command"
constexpr std::uint16_t TransferFileError = 20504;       // "Session %d.\nError %s PC file ..."
constexpr std::uint16_t TransferCancelQuestion = 20525;  // "Are you sure you want to cancel ..."
// A download for which no file of its own can be made (numbers free in the transfer's range).
constexpr std::uint16_t TransferWriteInPlaceQuestion = 20528; // "No file can be made ... in place?"
constexpr std::uint16_t TransferEndedShort = 20529;           // "File transfer did not complete: ..."
// After a file error, when the PC file was written in place (the first number free after the
// session's texts).
constexpr std::uint16_t TransferWrittenInPlace = 20575;       // " (the PC file was written in place)"
// An upload's PC file that is no regular file (a number free after the session's texts).
constexpr std::uint16_t TransferNotAFile = 20586;             // "only a file can be sent, not ..."
// The parts of a 3270 field attribute's tooltip.
constexpr std::uint16_t FieldProtected = 20562;        // "protected"
constexpr std::uint16_t FieldUnprotected = 20563;      // "unprotected"
constexpr std::uint16_t FieldAutoskip = 20564;         // ", autoskip"
constexpr std::uint16_t FieldNumeric = 20565;          // ", numeric"
constexpr std::uint16_t FieldHighIntensity = 20566;    // ", high intensity"
constexpr std::uint16_t FieldSelectable = 20567;       // ", selectable"
constexpr std::uint16_t FieldNonDisplay = 20568;       // ", non-display"
constexpr std::uint16_t FieldMdtOn = 20569;            // ", MDT on"
constexpr std::uint16_t FieldBlink = 20570;            // ", blink"
constexpr std::uint16_t FieldReverse = 20571;          // ", reverse"
constexpr std::uint16_t FieldUnderscore = 20572;       // ", underscore"
constexpr std::uint16_t FieldSoSiCreation = 20574;     // ", SO/SI creation enabled"
constexpr std::uint16_t ProtocolNotSupported = 20647;  // "protocol version not supported"
// ---- Printer sessions: the job log ----
constexpr std::uint16_t PrinterWaitingForWork = 20561;  // "3270P printer session connected. ..."
constexpr std::uint16_t PrinterStartupResponse = 20573; // "%s %s, Printer=%s, Host=%s"
constexpr std::uint16_t PrinterReceivingJob = 20669;    // "[%d] Receiving print job"
constexpr std::uint16_t PrinterReceiveComplete = 20670; // "[%d] Receive complete"
constexpr std::uint16_t PrinterReceiveTimedOut = 20671; // "[%d] Receive timed out"
constexpr std::uint16_t PrinterJobFlushed = 20672;      // "[%d] Job flushed"
constexpr std::uint16_t PrinterErrorMark = 20673;       // "ERROR: "
constexpr std::uint16_t PrinterFileOpenFailed = 20674;  // "[%d] ERROR: printer file %s open failed"
constexpr std::uint16_t PrinterFileWriteFailed = 20675; // "[%d] ERROR: printer file %s write failed (%s)"
constexpr std::uint16_t PrinterPrinting = 20676;        // "[%d] Printing %s"
constexpr std::uint16_t PrinterPrintingPage = 20677;    // "[%d] Printing page %d"
constexpr std::uint16_t PrinterCompleteToFile = 20678;  // "[%d] Printing complete to file %s"
constexpr std::uint16_t PrinterPrintingFailed = 20679;  // "[%d] ERROR: Printing failed: %s"
constexpr std::uint16_t PrinterFailureFirst = 20680;    // the failure texts 20680 to 20689
constexpr std::uint16_t PrinterUnknownError = 20689;    // "unknown error"
constexpr std::uint16_t PrinterQueued = 20690;          // "queued"
constexpr std::uint16_t PrinterStarted = 20691;         // "started"
constexpr std::uint16_t PrinterComplete = 20692;        // "complete"
constexpr std::uint16_t PrinterCompleteAborted = 20693; // "complete (aborted)"
// What a printer host may not pass: the jobs waiting, a job's size, the free disk space.
constexpr std::uint16_t PrinterTooManyJobsWaiting = 20950; // "[%d] ERROR: %d print jobs ..."
constexpr std::uint16_t PrinterJobTooLarge = 20951;        // "[%d] ERROR: print job larger ..."
constexpr std::uint16_t PrinterDiskFull = 20952;           // "[%d] ERROR: not enough free ..."
constexpr std::uint16_t FileOpenFailure = 20405;       // "%s file open failure: %s" (the store's)
constexpr std::uint16_t FileWriteFailure = 20472;      // "%s file write failure: %s"
// After either of the two above for the session log (a number free after the session's own).
constexpr std::uint16_t LoggingTurnedOff = 20953;      // "Logging is turned off."
// The cause of a failed output into a pipe that no program reads (a printer job's, a log's).
constexpr std::uint16_t NoPipeReader = 20954;          // "no program reads the pipe %s"
constexpr std::uint16_t OpenFileHotspotQuestion = 20941; // "Open the file or path %s ..."
constexpr std::uint16_t CannotOpenClipboard = 20486;   // "Unable to open the Clipboard"
constexpr std::uint16_t CannotEmptyClipboard = 20487;  // "Unable to empty the Clipboard"
constexpr std::uint16_t CannotSetClipboardData = 20490; // "Unable to set Clipboard data"
constexpr std::uint16_t HostCommandQuestion = 20900; // "The host asks to run this command ..."
// ---- 5250 screen services: the parts of a 5250 field attribute's tooltip ----
// (with FieldProtected, FieldUnprotected, FieldMdtOn, FieldReverse, FieldUnderscore, FieldBlink
// and FieldNonDisplay above)
constexpr std::uint16_t Field5250DupEnabled = 20901;        // ", DUP/FM enabled"
constexpr std::uint16_t Field5250FirstType = 20902;         // field types 0 to 7: 20902 to 20909
constexpr std::uint16_t Field5250AutoEnter = 20910;         // ", auto enter"
constexpr std::uint16_t Field5250FieldExitRequired = 20911; // ", field exit required"
constexpr std::uint16_t Field5250Monocase = 20912;          // ", monocase"
constexpr std::uint16_t Field5250MandatoryEnter = 20913;    // ", mandatory enter"
constexpr std::uint16_t Field5250ZeroFill = 20914;          // ", right adjust zero fill"
constexpr std::uint16_t Field5250BlankFill = 20915;         // ", right adjust blank fill"
constexpr std::uint16_t Field5250MandatoryFill = 20916;     // ", mandatory fill"
constexpr std::uint16_t Field5250ForwardEdge = 20917;       // ", forward edge trigger"
constexpr std::uint16_t Field5250CursorProgression = 20918; // ", cursor progression(%d)"
constexpr std::uint16_t Field5250Resequencing = 20919;      // ", resequencing"
constexpr std::uint16_t Field5250MagStripe = 20920;         // ", mag stripe"
constexpr std::uint16_t Field5250LightPen = 20921;          // ", sel pen"
constexpr std::uint16_t Field5250Transparent = 20922;       // ", transparent"
constexpr std::uint16_t Field5250Highlighted = 20923;       // ", highlighted"
constexpr std::uint16_t Field5250SelfCheck = 20924;         // ", self-check"
constexpr std::uint16_t Field5250ContinuedEntry = 20925;    // ", continued entry"
constexpr std::uint16_t Field5250WordWrapEntry = 20926;     // ", word wrap entry"
constexpr std::uint16_t Field5250ColumnSeparators = 20927;  // ", column separators"
constexpr std::uint16_t Field5250FirstColour = 20928;       // colours 3 to 9: 20928 to 20934
// ---- end of 5250 screen services ----
} // namespace sessiontext
