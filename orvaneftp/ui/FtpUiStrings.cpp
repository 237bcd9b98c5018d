/*
 * Holds the texts of the windows and dialogs as pairs of number and text, and adds them to the
 * program's string table. The array is constant data that stays in place for the whole run;
 * InstallFtpUiStringTables hands it over with its row count, after the engine's tables. It needs
 * to run before a window looks up one of these numbers.
 */
#include "orvaneftp/ui/FtpUiStrings.h"

#include "orvaneftp/engine/app/FtpStrings.h"

// Rows are grouped by the window that uses them, not sorted by number, so search the whole table
// before adding a number. The placeholders (%s, %d, %1) are part of the contract with the code
// that fills them in: keep their kind, count and order when rewording. Some texts are pieces of a
// sentence and keep their outer space: 949 and 950, joined with 3 filled in, read "Are you sure
// you want to delete these 3 files?". In the command texts the newline divides the prompt from the
// tooltip, and in the file filters bars separate name and pattern, with two bars at the end.
const platform::StringTableEntry kFtpUiStrings[] = {
    // Connect dialog and property pages
    {100, "Please specify a session name."},
    {101, "Please specify a host name or valid IP address."},
    {102, "Please specify a host port in the range 1 to 32767"},
    {949, "Are you sure you want to delete "},
    {950, "these %d files?"},
    {952, "The local directory '%s' is invalid."},
    {953, "Browse for folder"},
    {957, "Enter Username:"},
    {958, "Username"},
    {978, "Properties"},
    {1014, "Automatic detect"},
    {1015, "Save"},
    {1020, "Session Setup"},
    {1026, "Size"},
    // File panes
    {960, "Up one level"},
    {1022, "Name"},
    {1025, "Type"},
    {1027, "Modified"},
    {1028, "New Folder"},
    {1030, "Contents of"},
    {1038, "is not accessible\n\nThe drive is not ready."},
    {1039, "All folders on"},
    {1040, "Local"},
    {1056, "Attributes"},
    // Main frame
    {1031, "Trace files (*.trc)|*.trc|All Files (*.*)|*.*||"},
    {1032, "Select Trace File Name"},
    {1033, "File %s already exists.\n'Yes' to replace it, 'No' to append to it, else 'Cancel'"},
    {1035, "Unable to open trace file: %s"},
    {1036, "  &About %s..."},
    {1041, "Ready"},
    // Small dialogs
    {1042, "bytes"},
    {1043, "KB"},
    {1044, "modified on"},
    {1045, "Password"},
    {1046, "EnterPassword"},
    {1047, "NO SSL"},
    {1048, "Transfers the contents of sub-folders and any sub-folders within those folders.  If "
           "the sub-folder does not already exist on the target computer, a new folder is "
           "created, even if the source folder is empty."},
    {1049, "Enqueues files to be transferred and transfers their contents quietly in the "
           "background.  Display the current status of the files being transferred by selecting "
           "'View', 'Queues' from the main menu."},
    {1050, "If any file being transferred already exists on the target computer, it is "
           "automatically replaced by the new file."},
    {1051, "Only transfer files from the source computer which have been modified more recently "
           "than the files on the target computer."},
    {1052, "Continue transferring files even if an error occurs."},
    {1053, "Use generated 8.3 type short names."},
    {1055, "Removes the file version when downloading from a VAX VMS system."},
    {1067, "Text files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {1068, "Select Script File Name"},
    {1088, "# Files"},
    {1115, "NONE"},
    {60438, "BINARY"},
    {60439, "PASV"},
    {60440, "Restart"},
    {60446, "Connect to Host"},
    {60447, "Please specify a name or valid internet address for the proxy server"},
    {60448, "Please specify a port for the proxy server in the range 1 to 32767"},
    // Toolbar and menu commands: "status bar prompt\ntooltip"
    {30025, "Open a saved session\nOpen"},
    {30026, "Save the active session\nSave"},
    {32772, "Connect the active session again\nReconnect"},
    {32774, "Disconnect from the host\nDisconnect"},
    {32797, "Upload files to host\nUpload"},
    {32798, "Download files from host\nDownload"},
    {32800, "Read the folder again\nRefresh"},
    {32809, "Delete the selection\nDelete"},
    {32811, "Run the selected file\nRun"},
    {32814, "Create a new folder\nNew Folder"},
    {32821, "Stop the current transfer\nStop"},
    {32840, "Run a script file\nRun Script"},
    {32844, "Show the session log files\nLog Files"},
    {32846, "Send a command to the host\nCommand"},
    {32863, "Change the transfer mode\nTransfer Mode"},
    {32865, "Connect to a host computer\nConnect"},
    {32868, "Turn passive mode on or off\nToggle PASV"},
    {32873, "Synchronize local and remote folders\nSynchronize"},
    {32876, "View the selected file\nView"},
    {57634, "Copy the selection to the clipboard\nCopy"},
    {57635, "Cut the selection to the clipboard\nCut"},
    {57637, "Paste from the clipboard\nPaste"},
    {57643, "Undo the last action\nUndo"},
    {60452, "Could not open source file:"},
    {60454, "This folder already contains a file called "},
    {60470, "00000000"},
    {60471, "Script file %1 does not exist.  Please enter a valid script file name."},
    {60473, "Please specify the Firewall User Name and Password"},
    {60475, "New Session Setup"},
    // Log Files dialog
    {1087, "Date / Time"},
    // Preferences sheet
    {928, "Select Log Files Folder:"},
    {929, "Select Queues Folder:"},
    {930, "Select Scripts Folder:"},
    {931, "Select Sessions Folder:"},
    {932, "Select Temp. Folder:"},
    {933, "Invalid folder path: '%s': %s"},
    {951, "Are you sure you want to restore the default settings?"},
    {32778, "Program Options"},
};

// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere. A new row is counted automatically. The header's extern declaration must be seen
// before this line, as a namespace-level const would otherwise be private to this source file and
// fail to link.
const std::size_t kFtpUiStringCount = sizeof(kFtpUiStrings) / sizeof(kFtpUiStrings[0]);

// Gives the string table a pointer and a count, so the two must always describe the same array.
// The engine's installer is called from here, and a caller therefore needs only this one function.
void InstallFtpUiStringTables()
{
    InstallFtpStringTables();
    platform::StringTable::install(kFtpUiStrings, kFtpUiStringCount);
}
