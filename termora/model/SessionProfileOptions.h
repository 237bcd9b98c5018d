#pragma once
// The bits and codes of the session profile's option words (CTermoraSessionProfile). Each word
// has its own namespace, named after the member that holds it; a name ending in "Mask" covers a
// multi-bit field, a name ending in "Shift" is that field's position. Every user of a bit names it
// from here, so a bit has one meaning in the whole program.
//
// SessionOptions has no bits of its own: the word is read, copied and written back unchanged.

#include <cstdint>

// HostOptions: connecting, logging and the window.
namespace hostopt {
constexpr std::uint32_t ConnectAtStart = 0x1;
constexpr std::uint32_t AutoReconnect = 0x2;
// Bring the window to the top when the host updates the screen.
constexpr std::uint32_t TopOnUpdate = 0x4;
constexpr std::uint32_t SuppressHostAlarms = 0x8;
// Connect through the proxy named by ProxyType.
constexpr std::uint32_t UseProxy = 0x10;
constexpr std::uint32_t LoggingEnabled = 0x40;
// Append to an existing log file instead of replacing it.
constexpr std::uint32_t LogAppend = 0x80;
// Older files kept the TLS settings here; they move into SSLOptions when the file is read.
constexpr std::uint32_t LegacyTlsMask = 0x3F00;
constexpr unsigned LegacyTlsShift = 8;
constexpr std::uint32_t OpenInNewWindow = 0x10000;
// Resolve and connect over IPv6.
constexpr std::uint32_t UseIPv6 = 0x20000;
} // namespace hostopt

// TerminalOptions (the Terminal settings page); the family group each bit applies to is noted.
namespace termopt {
constexpr std::uint32_t SendCrForCrLf = 0x1;          // VT
constexpr std::uint32_t LineWrap = 0x2;               // VT
constexpr std::uint32_t LocalEcho = 0x4;              // VT
constexpr std::uint32_t NullSpaceProcessing = 0x8;    // 3270
constexpr std::uint32_t NoColumnSeparators = 0x10;    // 5250
constexpr std::uint32_t Monochrome = 0x20;            // 5250
constexpr std::uint32_t SuppressAutowrap = 0x40;      // 3270
constexpr std::uint32_t WholeFieldDelete = 0x80;      // 3270
constexpr std::uint32_t ComputerNameAsLu = 0x100;     // all: LUname is the computer name
constexpr std::uint32_t TermoraEDisabled = 0x200;     // 3270: no TN3270E
constexpr std::uint32_t IdentifyInputFields = 0x400;  // 3270
constexpr std::uint32_t TermoraEAssociate = 0x800;    // 3287 printer
constexpr std::uint32_t NonBlinkCursorDisabled = 0x1000; // 5250
constexpr std::uint32_t AutoHelpDisabled = 0x2000;    // 5250
constexpr std::uint32_t HostPrintTransform = 0x4000;  // 5250 printer
constexpr std::uint32_t WccResetUnlocks = 0x8000;     // 3270: the WCC's reset bit unlocks
constexpr std::uint32_t PrefixLfWithCr = 0x10000;     // VT
constexpr std::uint32_t StripHighBit = 0x20000;       // VT
constexpr std::uint32_t EnhancedMode1 = 0x40000;      // 5250
} // namespace termopt

// KeyboardOptions (default DestructiveBackspace).
namespace kbdopt {
constexpr std::uint32_t TypeAheadDisabled = 0x1;
constexpr std::uint32_t DestructiveBackspace = 0x2;
constexpr std::uint32_t RespectNumericFields = 0x4;   // 3270
constexpr std::uint32_t LockOnOperatorError = 0x8;
constexpr std::uint32_t TypematicAidKeys = 0x10;
constexpr std::uint32_t NoOperatorErrorAlarm = 0x20;
constexpr std::uint32_t AppCursorKeysDisabled = 0x40; // VT
constexpr std::uint32_t AppKeypadDisabled = 0x80;     // VT
constexpr std::uint32_t UpperCaseInput = 0x100;
// Enter and AID keys leave insert mode as it is.
constexpr std::uint32_t KeepInsertMode = 0x200;
} // namespace kbdopt

// DisplayOptions (default 0xA30). Cursor shapes are CursorSolid, CursorUnderscore, CursorBar.
namespace dispopt {
constexpr std::uint32_t CursorShapeMask = 0xF;
constexpr unsigned CursorShapeShift = 0;
constexpr std::uint32_t CursorBlinks = 0x10;
constexpr std::uint32_t SolidFrame = 0x20;
constexpr std::uint32_t ShowAttributes = 0x40;
constexpr std::uint32_t BlinkAsReverse = 0x80;
// The operator information area is drawn inside the terminal window.
constexpr std::uint32_t StatusLineInWindow = 0x100;
constexpr std::uint32_t StandardToolbar = 0x200;
constexpr std::uint32_t KeypadToolbar = 0x400;
constexpr std::uint32_t StatusBar = 0x800;
constexpr std::uint32_t InsertCursorShapeMask = 0xF000;
constexpr unsigned InsertCursorShapeShift = 12;
constexpr std::uint32_t InsertCursorBlinks = 0x10000;
constexpr std::uint32_t CursorCrossHair = 0x20000;
constexpr std::uint32_t InsertCursorCrossHair = 0x40000;
// Neither of the two: both lines of the cross hair.
constexpr std::uint32_t CrossHairHorizontal = 0x100000;
constexpr std::uint32_t CrossHairVertical = 0x200000;
constexpr std::uint32_t OptimisedDrawingDisabled = 0x400000;
constexpr std::uint32_t CustomToolbar = 0x1000000;

constexpr std::uint32_t CursorSolid = 0;
constexpr std::uint32_t CursorUnderscore = 1;
constexpr std::uint32_t CursorBar = 2;

constexpr std::uint32_t Default = CursorBlinks | SolidFrame | StandardToolbar | StatusBar;
} // namespace dispopt

// PrintOptions.
namespace printopt {
constexpr std::uint32_t PrintStatusLine = 0x1;
// Print to PrinterFile instead of a printer.
constexpr std::uint32_t ToDiskFile = 0x8;
constexpr std::uint32_t CentreOnPage = 0x10;
constexpr std::uint32_t AbortDialog = 0x20;
constexpr std::uint32_t Landscape = 0x40;
// PageMargins in hundredths of a millimetre (clear: thousandths of an inch).
constexpr std::uint32_t MetricMargins = 0x80;
constexpr std::uint32_t RawData = 0x100;
// Disk file: a new file for each job (clear: append to one file).
constexpr std::uint32_t NewFilePerJob = 0x200;
constexpr std::uint32_t NullLinesAsBlank = 0x400;
constexpr std::uint32_t BlackAndWhite = 0x800;
constexpr std::uint32_t NoInitialFormFeed = 0x1000;
constexpr std::uint32_t FinalFormFeed = 0x2000;
constexpr std::uint32_t NoFontWidthScaling = 0x4000;
constexpr std::uint32_t DiscardTransparency = 0x8000;
// HexPassThroughStart / HexPassThroughEnd are in force (and in the file).
constexpr std::uint32_t HexPassThrough = 0x10000;
// Collect PrintScreensToSpool print screens before printing.
constexpr std::uint32_t SpoolPrintScreens = 0x20000;
constexpr std::uint32_t NoTransparencyTranslation = 0x40000;
} // namespace printopt

// EditOptions (default PasteBlock).
namespace editopt {
constexpr std::uint32_t PasteModeMask = 0xF;
constexpr std::uint32_t PasteBlock = 0x1;
constexpr std::uint32_t PasteOverlayBlock = 0x2;
constexpr std::uint32_t PasteStream = 0x4;
constexpr std::uint32_t PasteBlockWordWrap = 0x8;
// Selection drawn as a rubber band (clear: reverse video).
constexpr std::uint32_t RubberBandSelection = 0x10;
constexpr std::uint32_t CopyAttributeAsTab = 0x20;
constexpr std::uint32_t PasteMovesCursor = 0x40;
constexpr std::uint32_t PasteTabsAsSpaces = 0x80;
// Copy-append without CR LF between the old clipboard text and the appended copy.
constexpr std::uint32_t CopyAppendNoNewline = 0x100;
constexpr std::uint32_t CopySpacesAsTabs = 0x200;
constexpr std::uint32_t PasteErasesToFieldEnd = 0x400;
constexpr std::uint32_t AutoCopy = 0x800;
constexpr std::uint32_t CopyTrimTrailingSpaces = 0x2000;
constexpr std::uint32_t CopyWholeScreen = 0x4000;
} // namespace editopt

// FontOptions.
namespace fontopt {
constexpr std::uint32_t ScaleToWindow = 0x1;
} // namespace fontopt

// SSLOptions: the TLS protocol choice and what the certificate check accepts.
namespace sslopt {
// 0 none, else one of the Tls* codes.
constexpr std::uint32_t ProtocolMask = 0xF;
constexpr std::uint32_t TlsNone = 0;
constexpr std::uint32_t TlsV1 = 3;
constexpr std::uint32_t TlsV1_1 = 4;
constexpr std::uint32_t TlsV1_2 = 5;
constexpr std::uint32_t TlsV1_3 = 6;
// The host starts TLS by Telnet STARTTLS instead of TLS from the first byte.
constexpr std::uint32_t StartTls = 0x10;
constexpr std::uint32_t ShowCertificate = 0x20;
constexpr std::uint32_t AcceptExpired = 0x40;
constexpr std::uint32_t AcceptNotYetValid = 0x80;
constexpr std::uint32_t AcceptSelfSigned = 0x100;
constexpr std::uint32_t AcceptAnyInvalid = 0x200;
constexpr std::uint32_t SystemCertificateStore = 0x400;
} // namespace sslopt

// SSHOptions: the SSH method (0 = no SSH) and the authentication.
namespace sshopt {
constexpr std::uint32_t MethodMask = 0xF0;
// Refused when connecting.
constexpr std::uint32_t MethodV1 = 0x10;
constexpr std::uint32_t MethodV2 = 0x20;
constexpr std::uint32_t AuthMask = 0xF00;
constexpr std::uint32_t AuthPublicKey = 0x200;
constexpr std::uint32_t AuthPassword = 0x300;
constexpr std::uint32_t AuthKeyboardInteractive = 0x500;
// The SSH channel carries Telnet (a Telnet server behind the SSH server); without it a character
// session's SSH channel carries the host's bytes as they are. Record families (3270, 5250) always
// take Telnet, which frames their records.
constexpr std::uint32_t TelnetOverSsh = 0x1000;
} // namespace sshopt

// ProxyType codes.
namespace proxytype {
constexpr std::int32_t None = 0;
constexpr std::int32_t Socks4 = 1;
constexpr std::int32_t Socks4a = 2;
constexpr std::int32_t Socks5 = 3;
// A login dialogue through a Telnet host (ProxyCommand).
constexpr std::int32_t Command = 4;
constexpr std::int32_t Http = 5;
} // namespace proxytype

// FileTransferFlags.
namespace ftflag {
constexpr std::uint8_t KeepProgressOpen = 0x1;
// Screen-image (CUT) mode rather than structured fields.
constexpr std::uint8_t CutMode = 0x2;
constexpr std::uint8_t Append = 0x8;
constexpr std::uint8_t NoTrunc = 0x10;
constexpr std::uint8_t Crlf = 0x20;
constexpr std::uint8_t Ascii = 0x40;
} // namespace ftflag
