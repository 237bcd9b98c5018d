#pragma once
// The numbers of the texts Termora's dialogs show (DialogStrings.cpp holds most of the texts, the
// program's own table the rest); the shell names its shared file filters and titles from here too.
//
// Each number is named once, in the lists below: X(name, number) for one text and
// R(name, first, last) for a run of texts picked by an index, named by its first number. The lists
// give both the constants in namespace dialogtext and the table dialogtext::kStringIds, which the
// check that every named number has a text walks.

#include <cstdint>

#define TERMORA_DIALOG_STRING_IDS(X) \
    X(DesktopShortcutCaption,     20367) /* "Create Desktop Shortcut - %s" */ \
    X(TransferProgressCaption,    20368) /* "File Transfer Progress - %s" */ \
    X(KeyListCaption,             20369) /* "PC Key Assignments - %s" */ \
    X(SessionSetupCaption,        20370) /* "Session Setup - %s" */ \
    X(CopyProgressCaption,        20372) /* "Copy Files Progress" */ \
    X(SshLoginCaption,            20373) /* "SSH Login - %s" */ \
    X(ConnectCaption,             20375) /* "Connect to Host - %s" */ \
    X(MacroEditorCaption,         20377) /* "Macro Editor: %s - %s" */ \
    X(FullScreenCaption,          20378) /* "Full Screen Mode - %s" */ \
    X(FileTransferCaption,        20379) /* "File Transfer - %s" */ \
    X(KeyboardSetupCaption,       20380) /* "Keyboard Setup [%s] - %s" */ \
    X(MacroSelectCaption,         20381) /* "Select Macro - %s" */ \
    X(PreferencesCaption,         20382) /* "Preferences - %s" */ \
    X(ResponseTimeCaption,        20383) /* "Response Time Frequency Distribution - %s" */ \
    X(TypeKeyCaption,             20386) /* "Type Key - %s" */ \
    X(ShortcutNameMissing,        20388) /* "Please enter a name for this shortcut" */ \
    X(ShortcutNameInvalid,        20389) /* "The name you have chosen contains an invalid ch ..." */ \
    X(TransferCancelQuestion,     20390) /* "Are you sure you want to cancel the file transf ..." */ \
    X(PrintListFailed,            20391) /* "Failed to print list" */ \
    X(CopyConfirmStop,            20407) /* "Are you sure you want to cancel the copy operat ..." */ \
    X(CopyNoFiles,                20408) /* "No files to copy!" */ \
    X(CopyConfirmOverwrite,       20409) /* "One or more of the files to be copied already e ..." */ \
    X(CopyError,                  20410) /* "Error copying file %s to folder %s" */ \
    X(SshValueRequired,           20411) /* "Please enter a value for '%s'" */ \
    X(TlsAuthMissing,             20412) /* "Please select an authentication type" */ \
    X(TlsKeyMissing,              20414) /* "Please type the name of the private key file" */ \
    X(CertificateExportFailed,    20415) /* "Error creating %s." */ \
    X(ProxyMissing,               20418) /* "Please enter a Proxy Name or IP address." */ \
    X(ToolbarCannotCreate,        20419) /* "Can't create toolbar" */ \
    X(NameExists,                 20420) /* "That name already exists, please choose another." */ \
    X(FileExists,                 20421) /* "File '%s' already exists, please choose another ..." */ \
    X(ToolbarDeleteDefault,       20422) /* "Can't delete the default keypad toolbar" */ \
    X(ToolbarMissing,             20423) /* "Please select a keypad toolbar" */ \
    X(ColorSchemeDeleteDefault,   20426) /* "Can't delete the default color scheme" */ \
    X(ColorSchemeMissing,         20427) /* "Please select a color scheme" */ \
    X(ColorSchemeSaveChanges,     20428) /* "Save changes to %s color scheme?" */ \
    X(TerminalTypeInUse,          20429) /* "You must disconnect this session before changin ..." */ \
    X(SessionNameMissing,         20430) /* "Please enter a name for this session." */ \
    X(HostMissing,                20431) /* "Please enter a Host Name or IP address." */ \
    X(TerminalTypeMissing,        20432) /* "Please select a terminal type." */ \
    X(InvalidPort,                20433) /* "Invalid port number in host name list." */ \
    X(SaveChanges,                20434) /* "Save changes to %s?" */ \
    X(MacroDefinitionMissing,     20439) /* "Please enter a macro definition." */ \
    X(DeleteActiveSession,        20440) /* "Can't delete an active session!" */ \
    X(PrinterFileMissing,         20441) /* "Please enter a file name." */ \
    X(PrinterInitInvalid,         20442) /* "Printer init. string does not contain a valid h ..." */ \
    X(PrinterTermInvalid,         20443) /* "Printer term. string does not contain a valid h ..." */ \
    X(PrinterSpoolCountInvalid,   20444) /* "Please enter a valid Print Screen spool count." */ \
    X(HostFileMissing,            20445) /* "Please enter a Host File Name." */ \
    X(PcFileMissing,              20446) /* "Please enter a PC File Name." */ \
    X(TransferProgramMissing,     20447) /* "Please enter a File Transfer Program Name." */ \
    X(SessionNumberRange,         20448) /* "Please enter a session number between 1 and %d." */ \
    X(LogFileMissing,             20449) /* "Please enter a log file name." */ \
    X(KeyboardMapMissing,         20455) /* "Please select a keyboard map" */ \
    X(KeyboardMapDeleteDefault,   20456) /* "Can't delete the default keyboard map" */ \
    X(InvalidKeySequence,         20457) /* "An invalid control sequence was entered." */ \
    X(MacroReplaceName,           20460) /* "That name already exists, do you want to replac ..." */ \
    X(InvalidConfigFolder,        20462) /* "Invalid Configuration Files Folder!" */ \
    X(MoveConfigFiles,            20463) /* "Do you want to move your configuration files to ..." */ \
    X(RestartNote,                20464) /* "Note: You must restart %s to enable the Configu ..." */ \
    X(ConfigFolderNotWritable,    20962) /* "The Configuration Files Folder '%s' cannot be w ..." */ \
    X(ScreenSizeMissing,          20507) /* "Please select a screen size." */ \
    X(TelnetTerminalTypeMissing,  20508) /* "Please enter a Telnet Terminal Type." */ \
    X(KeyUnrecognized,            20509) /* "Unrecognized key: nChar=%d, nFlags=%.4x" */ \
    X(KeyInvalid,                 20510) /* "That key selection is invalid.\nPlease choose a ..." */ \
    X(KeyNotConfigurable,         20511) /* "The key you have chosen is not configurable. Re ..." */ \
    X(TypeKeyPrompt,              20512) /* "Type the desired key combination or position th ..." */ \
    X(KeyUsedBySystem,            20513) /* "Used by Windows" */ \
    X(KeySystemMenu,              20514) /* "System menu" */ \
    X(KeyHostMenu,                20515) /* "Host menu" */ \
    X(KeyEditMenu,                20516) /* "Edit menu" */ \
    X(KeyViewMenu,                20517) /* "View menu" */ \
    X(KeySetupMenu,               20518) /* "Setup menu" */ \
    X(KeyMacrosMenu,              20519) /* "Macros menu" */ \
    X(KeyInternetMenu,            20520) /* "Internet menu" */ \
    X(KeyWindowMenu,              20521) /* "Window menu" */ \
    X(KeyHelpMenu,                20522) /* "Help menu" */ \
    X(KeyKeypadShift,             20523) /* "Not configurable" */ \
    X(TransferPercentCaption,     20530) /* "%ld%% Complete - " */ \
    X(TransferSending,            20531) /* "Sending PC file %s\nFile size = %ld, bytes sent ..." */ \
    X(TransferReceiving,          20532) /* "Receiving PC file %s\nBytes received = %ld" */ \
    X(TransferClose,              20533) /* "&Close" */ \
    X(KeyListKeyTitle,            20534) /* "PC Key Assignment" */ \
    X(KeyListFunctionTitle,       20535) /* "Function" */ \
    X(KeyListPageHeader,          20536) /* "%s %s Keyboard Map" */ \
    X(SelectScriptTitle,          20538) /* "Select Script File Name - %s" */ \
    X(TextFileFilter,             20539) /* "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" */ \
    X(ScriptFileFilter,           20540) /* "Script Files (*.%s)|*.%s|%s" */ \
    X(CopyStatus,                 20547) /* "Status: %s" */ \
    X(CopyStatusStart,            20548) /* "Click OK to begin..." */ \
    X(CopyStatusFinished,         20549) /* "Finished! Click OK to exit..." */ \
    X(CopyStatusFailed,           20550) /* "Copy failed! Click OK to exit..." */ \
    X(CopyStatusCopying,          20551) /* "Copying '%s'" */ \
    X(CertificateFileFilter,      20552) /* "Certificate files (*.%s)|*.%s|All Files (*.*)|* ..." */ \
    X(CertificateFileTitle,       20553) /* "Select Certificate Filename - %s" */ \
    X(AllFilesFilter,             20554) /* "All Files (*.*)|*.*||" */ \
    X(PrivateKeyFileTitle,        20555) /* "Select Private Key File - %s" */ \
    X(ServerCertificateLabel,     20556) /* "Server Certificate file (.pem):" */ \
    X(PrivateKeyFileLabel,        20557) /* "Private key file for authentication:" */ \
    X(SshUserNameLabel,           20558) /* "Login username:" */ \
    X(SshPasswordLabel,           20559) /* "Password:" */ \
    X(ProxyCommandHelp,           20667) /* "In 'Connect Command' type in the command that t ..." */ \
    X(ProxySocksHelp,             20668) /* "In 'Connect Command' you may enter a USERID for ..." */ \
    X(FullScreenReminder,         20704) /* "To return to the normal window, open the pop-up ..." */ \
    X(LogFileFilter,              20705) /* "Log files (*.%s)|*.%s|All Files (*.*)|*.*||" */ \
    X(NoneWord,                   20706) /* "None" */ \
    X(LogFileTitle,               20707) /* "Select Log File Name - %s" */ \
    X(ClipboardFileTitle,         20708) /* "Select Clipboard File Name - %s" */ \
    X(SelectConfigFolder,         20714) /* "Select Configuration Files Folder:" */ \
    X(PrinterAppDefault,          20796) /* "Application Default" */ \
    X(PrinterDiskFileAppend,      20797) /* "<<Disk File: append>>" */ \
    X(PrinterDiskFileIncremental, 20798) /* "<<Disk File: incremental>>" */ \
    X(PrinterInitLabel,           20799) /* "Printer init. string:" */ \
    X(PrinterTermLabel,           20800) /* "Printer term. string:" */ \
    X(PrintScreenHeaderLabel,     20801) /* "Print Screen header:" */ \
    X(PrintScreenFooterLabel,     20802) /* "Print Screen footer:" */ \
    X(PrinterFileTitle,           20803) /* "Select Printer File Name - %s" */ \
    X(PcFileFilter,               20804) /* "All Files (*.*)|*.*||" */ \
    X(PcFileTitle,                20805) /* "Select PC File Name - %s" */ \
    X(KeyMapFunctionHeading,      20806) /* "Function" */ \
    X(KeyMapKeysHeading,          20807) /* "PC Key Assignment" */ \
    X(KeyMapSelectScript,         20808) /* "<<Select Script File Name>>" */ \
    X(TerminalOptions,            20866) /* "Options" */ \
    X(TerminalResourceName,       20867) /* "Resource Name" */ \
    X(TerminalDeviceName,         20868) /* "Device Name" */ \
    X(TerminalAnswerback,         20869) /* "DEC Answerback" */ \
    X(PrinterWord,                20870) /* "Printer" */ \
    X(CustomScreenTooLarge,       20872) /* "Custom screen size is too large" */ \
    X(DisplaySample,              20883) /* "Sample" */ \
    X(ValueNotNumeric,            20889) /* "Value must be numeric" */ \
    X(CustomCommandCaption,       20890) /* "Assign Toolbar Command - %s" */ \
    X(PrinterFileNameLabel,       20891) /* "File name:" */ \
    X(PrinterPaperTrayLabel,      20892) /* "Paper tray:" */ \
    X(ProxyCommaRefused,          20960) /* "The proxy %s must not contain a comma." */ \
    X(OldTlsWarning,              20961) /* "TLSv1 and TLSv1.1 are outdated and weak: choose ..." */

#define TERMORA_DIALOG_STRING_RANGES(R) \
    R(FirstSessionPageName, 20787, 20795) /* "Host" ... "Security" */ \
    R(FirstKeyGroupName, 20809, 20813) /* "System Commands" ... "Scripts" */

// A named number, or a named run of numbers, of a string id list.
struct NamedStringIds
{
    const char* name;
    std::uint16_t first;
    std::uint16_t last;
};

// What the lists above (and the shell's) expand to: a constant, and a row of the table.
#define TERMORA_STRING_ID_CONSTANT(name, number) inline constexpr std::uint16_t name = number;
#define TERMORA_STRING_RANGE_CONSTANT(name, first, last) inline constexpr std::uint16_t name = first;
#define TERMORA_STRING_ID_ROW(name, number) NamedStringIds{#name, number, number},
#define TERMORA_STRING_RANGE_ROW(name, first, last) NamedStringIds{#name, first, last},

namespace dialogtext {
TERMORA_DIALOG_STRING_IDS(TERMORA_STRING_ID_CONSTANT)
TERMORA_DIALOG_STRING_RANGES(TERMORA_STRING_RANGE_CONSTANT)

inline constexpr NamedStringIds kStringIds[] = {
    TERMORA_DIALOG_STRING_IDS(TERMORA_STRING_ID_ROW)
    TERMORA_DIALOG_STRING_RANGES(TERMORA_STRING_RANGE_ROW)};
} // namespace dialogtext
