/*
 * Holds the shell's message texts and toolbar command texts in one table, and hands this table and
 * those of the other components to the platform's string table. A text is tied to its users by
 * number alone: the shell's ids in ShellStringIds.h repeat the plain numbers, and the toolbar
 * texts use the menuid command constants. The install function has to run before a text is looked
 * up, and main calls it before it parses the command line and creates the application object.
 */
#include "termora/shell/TermoraStrings.h"

#include "common/CommonStrings.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/engine/SessionStrings.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/KeyStrings.h"
#include "termora/model/StoreStrings.h"
#include "termora/script/ScriptStrings.h"
#include "termora/shell/MainMenuResource.h"

// Entries are grouped by use, not sorted by number: 20360 comes after 20362. The placeholders are
// part of the contract with the calling code, so a reworded text must keep their kinds and order;
// 20402 takes a string and then a number, 20393 a number and then a string. In menu and button
// texts, & marks the mnemonic letter. The file filters are pairs of label and pattern split by |
// and closed by ||, so 20705 needs the extension twice. A toolbar text is split at its line
// breaks: Close gives a long prompt, then "Close" as tip and again as label, while TraceSocket
// ends after its tip.
const platform::StringTableEntry kTermoraStrings[] = {
    // Settings access
    {20358, "Unable to create folder '%s': %s"},
    {20361, "Termora does not keep its settings in '%s': %s"},
    {20362, "In this run Termora neither reads nor saves session profiles, keyboard maps, color "
            "schemes, toolbars, macros, host keys or accepted certificates."},
    {20360, "\nWARNING! Windows may not allow you to save changes to your session settings in the "
            "existing location ('%s'). You should move all your configuration files to the "
            "preferred location: '%s'"},
    // Main frame and session slots
    {20392, "DDE initialization failed"},
    {20393, "There are still %d sessions active.\nPlease close all sessions before terminating %s."},
    {20394, "There are still %d sessions active.\nAre you sure you want to exit?"},
    {20398, "File %s already exists.\n'Yes' to replace it, 'No' to append to it, else 'Cancel'"},
    {20399, "Unable to open trace file '%s': %s"},
    {20401, "Can't start session %s - all sessions in use."},
    {20402, "Can't start session %s - session %d in use."},
    {20403, "WinHLLAPI session %c in use elsewhere"},
    {20396, "Termora's programs cannot reach each other: %s. DDE, WinHLLAPI and the count of "
            "running Termora windows are not available. They need a folder of yours that only you "
            "may open: have that one removed, or set XDG_RUNTIME_DIR to such a folder."},
    // SSH events of the sessions
    {20435, "The servers %s key fingerprint is: %s.\nIf you trust this host click Yes to save the "
            "fingerprint, click No to connect without saving it,\nor click Cancel to abort the "
            "connection."},
    {20436, "WARNING: The servers key does not match the saved key!!!\nThe servers new %s key "
            "fingerprint is: %s.\nIf you are expecting this new fingerprint click Yes to save it, "
            "click No to connect without saving it,\nor click Cancel to abort the connection."},
    {20437, "SSH connection failed due to error (error code is %d): %s"},
    {20438, "%s authentication failed!"},
    {20884, "unknown"},
    // The view's edit and session commands
    {20387, "Specify Path - %s"},
    {20524, "Are you sure you want to close session %d, %s?"},
    {20526, "Can't write to file %s."},
    {20527, "File %s already exists.\nDo you want to append to it?"},
    {20539, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {20705, "Log files (*.%s)|*.%s|All Files (*.*)|*.*||"},
    {20707, "Select Log File Name - %s"},
    {20711, "Enter the full path to %s:"},
    {20865, "Clipboard data.txt"},
    // The print dialog's button that prints into a file the program's own chooser names
    {20874, "Print to &File..."},
    // Menus and bars
    {20537, "Session %d (inactive)"},
    {20541, "Mi&nimize"},
    {20542, "&Restore"},
    {20543, "&About %s..."},
    {20544, "Unassigned"},
    {20859, "M&aximize"},
    {20871, "&Language"},
    // News and the desktop shortcut
    {20371, "News - %s"},
    {20400, "A problem occurred while trying to create the desktop shortcut: %s"},
    // The standard toolbar's commands: prompt, tip and label
    {menuid::Connect, "Connect to a host computer\nConnect\nConnect"},
    {menuid::Close, "Close the connection to the host\nClose\nClose"},
    {menuid::TraceSocket, "Start or stop the socket trace\nTrace Socket"},
    {menuid::Save, "Save the session settings\nSave\nSave"},
    {menuid::FileTransfer, "Transfer files to or from the host\nFile Transfer\nTransfer"},
    {menuid::RunScriptBrowse, "Run a script\nRun Script\nScript"},
    {menuid::ToggleLogging, "Switch logging on or off\nLogging\nLog"},
    {menuid::Cut, "Cut the selection to the clipboard\nCut\nCut"},
    {menuid::Copy, "Copy the selection to the clipboard\nCopy\nCopy"},
    {menuid::Paste, "Paste the clipboard\nPaste\nPaste"},
    {menuid::FullScreen, "Show the session on the whole screen\nFull Screen\nFull"},
    {menuid::PrintDirect, "Print the screen\nPrint Screen\nPrint"},
    {menuid::SessionWindowBase + 1, "Activate session 1\nSession 1\n1"},
    {menuid::SessionWindowBase + 2, "Activate session 2\nSession 2\n2"},
    {menuid::SessionWindowBase + 3, "Activate session 3\nSession 3\n3"},
    {menuid::SessionWindowBase + 4, "Activate session 4\nSession 4\n4"},
    {menuid::SessionWindowBase + 5, "Activate session 5\nSession 5\n5"},
    {menuid::SessionWindowBase + 6, "Activate session 6\nSession 6\n6"},
    {menuid::SessionWindowBase + 7, "Activate session 7\nSession 7\n7"},
    {menuid::SessionWindowBase + 8, "Activate session 8\nSession 8\n8"},
    {menuid::SessionWindowBase + 9, "Activate session 9\nSession 9\n9"},
    {menuid::FirstCustomCommand + 1,
     "Run the command of custom button 1\nCustom Button 1\nCustom 1"},
    {menuid::FirstCustomCommand + 2,
     "Run the command of custom button 2\nCustom Button 2\nCustom 2"},
    {menuid::FirstCustomCommand + 3,
     "Run the command of custom button 3\nCustom Button 3\nCustom 3"},
    {menuid::FirstCustomCommand + 4,
     "Run the command of custom button 4\nCustom Button 4\nCustom 4"},
    {menuid::FirstCustomCommand + 5,
     "Run the command of custom button 5\nCustom Button 5\nCustom 5"},
    {menuid::FirstCustomCommand + 6,
     "Run the command of custom button 6\nCustom Button 6\nCustom 6"},
    {menuid::FirstCustomCommand + 7,
     "Run the command of custom button 7\nCustom Button 7\nCustom 7"},
    {menuid::FirstCustomCommand + 8,
     "Run the command of custom button 8\nCustom Button 8\nCustom 8"},
    {menuid::FirstCustomCommand + 9,
     "Run the command of custom button 9\nCustom Button 9\nCustom 9"},
    {menuid::ScreenFont, "Choose the screen font\nScreen Font\nFont"},
    {menuid::LargerFont, "Make the font larger\nLarger Font\nLarger"},
    {menuid::SmallerFont, "Make the font smaller\nSmaller Font\nSmaller"},
};

// The count is taken here because sizeof needs the complete array; the header declares it without
// a size, so other files cannot work it out themselves. It follows the table by itself when
// entries are added or removed. Both constants have external linkage only through the header's
// extern declarations, since a const object at namespace scope is otherwise local to its own
// source file.
const std::size_t kTermoraStringCount = sizeof(kTermoraStrings) / sizeof(kTermoraStrings[0]);

// Registers eight tables, one call each, in the order common, keys, colours, store, session,
// script, dialogs and shell. A component that gains a table of its own needs a further call here,
// or its texts stay unknown to the string table.
void InstallTermoraStringTables()
{
    // Each call passes an array with the count that belongs to it. The array arrives as a bare
    // pointer, so a count taken from a longer table would claim entries past the end.
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::StringTable::install(kKeyStrings, kKeyStringCount);
    platform::StringTable::install(kColorStrings, kColorStringCount);
    platform::StringTable::install(kStoreStrings, kStoreStringCount);
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    platform::StringTable::install(kScriptStrings, kScriptStringCount);
    platform::StringTable::install(kDialogStrings, kDialogStringCount);
    platform::StringTable::install(kTermoraStrings, kTermoraStringCount);
}
