/*
 * Gives every command of the emulator one fixed number as a compile-time constant, grouped roughly
 * by menu rather than sorted by value. CTermoraToolbar takes the bounds of its custom button range
 * from here, casting them to int. Because the numbers are stored in users' files, changing one
 * makes old files name another command or none. The values are all distinct, but the compiler does
 * not check that, so a new id has to be compared with the whole namespace and with the ranges that
 * start at a base id. All of them are above 32767, except the session window range, so a signed
 * 16-bit variable cannot hold them.
 */
#pragma once
// The command ids. Each item of the main menu carries one (termora/shell's MainMenuResource lays
// the menu out), and the toolbars' buttons, the keyboard map's general functions and the scripts
// name commands by the same numbers; they are stored in toolbar files and keyboard maps. The ids
// from 57600 up are the framework's standard commands (file, edit, toolbar and status bar, exit,
// help).

#include <cstdint>

namespace menuid {
constexpr std::uint32_t Connect = 32780;
constexpr std::uint32_t Close = 32781;
constexpr std::uint32_t Minimize = 32782;
constexpr std::uint32_t Restore = 32783;
constexpr std::uint32_t Maximize = 32784;
constexpr std::uint32_t Ping = 32785;
constexpr std::uint32_t Finger = 32809;
constexpr std::uint32_t Whois = 32810;
constexpr std::uint32_t CheckMail = 32811;
constexpr std::uint32_t DnsLookup = 32812;
constexpr std::uint32_t ResponseTime = 32827;
constexpr std::uint32_t WordWrap = 32835;
constexpr std::uint32_t WordWrapInsert = 32838;
constexpr std::uint32_t RunScriptBrowse = 32854;
constexpr std::uint32_t CancelScript = 32855;
constexpr std::uint32_t Sessions = 32871;
// Session n's entry in the window list and its tab: SessionWindowBase + n (1 to 99).
constexpr std::uint32_t SessionWindowBase = 32000;
// Setup's page entries of the session settings dialog.
constexpr std::uint32_t SetupHost = 33395;
// The page ids are mixed with those of other commands: between SetupDisplay (33381) and SetupProxy
// (33385) lie ContextMenu, SaveClipboard and SaveClipboardAs. Neither a range test nor a
// subtraction can turn an id into a page.
constexpr std::uint32_t SetupTerminal = 33380;
constexpr std::uint32_t SetupColors = 32880;
constexpr std::uint32_t SetupDisplay = 33381;
constexpr std::uint32_t SetupPrinter = 32853;
constexpr std::uint32_t SetupKeyboard = 32879;
constexpr std::uint32_t SetupToolbars = 32881;
constexpr std::uint32_t SetupProxy = 33385;
constexpr std::uint32_t SetupSecurity = 33394;
constexpr std::uint32_t KeypadToolbar = 32882;
constexpr std::uint32_t SpecialCharactersToolbar = 32883;
constexpr std::uint32_t CustomToolbar = 32884;
constexpr std::uint32_t FullScreenOn = 33309;
constexpr std::uint32_t FullScreenOff = 33310;
constexpr std::uint32_t FullScreen = 33322;
constexpr std::uint32_t OperatorInformationArea = 33323;
constexpr std::uint32_t Preferences = 33325;
// This id and the next three stand ten apart, and SetupTerminal follows at 33380. An offset added
// to one of them must stay below 10: 33340 + 10 is already EditMacro.
constexpr std::uint32_t ReplayMacro = 33340;
constexpr std::uint32_t EditMacro = 33350;
constexpr std::uint32_t DeleteMacro = 33360;
constexpr std::uint32_t AssignMacroKey = 33370;
constexpr std::uint32_t ContextMenu = 33382;
// The next id in use is EnableLogging at 33421, so numbering up from here has room for 20 entries,
// 33401 to 33420.
constexpr std::uint32_t FirstRunScript = 33401;
constexpr std::uint32_t MoreMacros = 33424;
constexpr std::uint32_t DesktopShortcut = 33430;
// Free up to CopyAsImage at 33480, which leaves 49 ids, 33431 to 33479.
constexpr std::uint32_t FirstLanguage = 33431;
constexpr std::uint32_t EditScriptBrowse = 33490;
// AutoCopy sits at 33501, so only ten ids, 33491 to 33500, can be counted from here.
constexpr std::uint32_t FirstEditScript = 33491;
constexpr std::uint32_t FirstCustomCommand = 35000;
// Inclusive, as CTermoraToolbar::IsCustomCommand tests it with <=: the range holds 2000 ids, 36999
// is custom and 37000 is not.
constexpr std::uint32_t LastCustomCommand = 36999;
constexpr std::uint32_t PrintSetup = 57606;
constexpr std::uint32_t StandardToolbar = 59392;
constexpr std::uint32_t StatusBar = 59393;
constexpr std::uint32_t About = 57664;
constexpr std::uint32_t Exit = 57665;
constexpr std::uint32_t HelpTopics = 57667;
// Numerically this follows ScreenFont (32786), declared much further down; neighbours in the list
// say nothing about which numbers are free.
constexpr std::uint32_t TraceSocket = 32787;
// Host.
constexpr std::uint32_t Save = 57603;
constexpr std::uint32_t SaveAs = 57604;
constexpr std::uint32_t Print = 57607;
constexpr std::uint32_t PrintDirect = 57608;
constexpr std::uint32_t PrintPreview = 57609;
constexpr std::uint32_t ClosePrintScreenFile = 33429;
constexpr std::uint32_t FileTransfer = 32808;
constexpr std::uint32_t CancelFileTransfer = 32806;
constexpr std::uint32_t StartFtp = 33509;
constexpr std::uint32_t EnableLogging = 33421;
constexpr std::uint32_t DisableLogging = 33422;
constexpr std::uint32_t ToggleLogging = 33423;
// Edit.
constexpr std::uint32_t Undo = 57643;
constexpr std::uint32_t Redo = 57644;
constexpr std::uint32_t Cut = 57635;
constexpr std::uint32_t CutAppend = 32828;
constexpr std::uint32_t Copy = 57634;
constexpr std::uint32_t CopyAppend = 32829;
constexpr std::uint32_t CopyAsImage = 33480;
constexpr std::uint32_t Paste = 57637;
constexpr std::uint32_t PasteContinue = 33328;
constexpr std::uint32_t SelectAll = 57642;
constexpr std::uint32_t Deselect = 57632;
constexpr std::uint32_t PrintClipboard = 32848;
constexpr std::uint32_t SaveClipboard = 33383;
constexpr std::uint32_t SaveClipboardAs = 33384;
constexpr std::uint32_t ClearClipboard = 33485;
constexpr std::uint32_t CopyAttributeAsTab = 33390;
constexpr std::uint32_t CopySpacesAsTabs = 33426;
constexpr std::uint32_t CopyAppendNewline = 33425;
constexpr std::uint32_t AutoCopy = 33501;
constexpr std::uint32_t CopyTrimTrailingSpaces = 33502;
constexpr std::uint32_t CopyWholeScreen = 33508;
constexpr std::uint32_t PasteBlock = 32872;
constexpr std::uint32_t PasteBlockWordWrap = 33393;
constexpr std::uint32_t PasteOverlayBlock = 32873;
constexpr std::uint32_t PasteStream = 32874;
constexpr std::uint32_t PasteMovesCursor = 33391;
constexpr std::uint32_t PasteTabsAsSpaces = 33392;
constexpr std::uint32_t PasteErasesToFieldEnd = 33486;
constexpr std::uint32_t ReverseVideo = 33329;
constexpr std::uint32_t RubberBand = 33330;
// View.
constexpr std::uint32_t NextSession = 32851;
// Not next to NextSession (32851), unlike the window pair below, whose ids are consecutive.
constexpr std::uint32_t PreviousSession = 32875;
constexpr std::uint32_t NextWindow = 32858;
constexpr std::uint32_t PreviousWindow = 32859;
// Setup's screen font.
constexpr std::uint32_t ScreenFont = 32786;
constexpr std::uint32_t LargerFont = 32856;
constexpr std::uint32_t SmallerFont = 32857;
// Macros.
constexpr std::uint32_t StartRecording = 33332;
constexpr std::uint32_t StopRecording = 33333;
constexpr std::uint32_t CancelReplay = 33428;
} // namespace menuid
