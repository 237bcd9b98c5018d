/*
 * Holds the wording of the dialogs as pairs of a number and a text, with the length of the table
 * beside it. Code elsewhere asks for a text by its number through LoadResourceString and, where
 * the text has placeholders, passes it through FormatString with the values to fill in. The rows
 * therefore carry no logic, but their placeholders are a contract with the callers: a change to
 * their count, order or type has to be made on both sides. The table is constant and holds plain
 * string literals, so it needs no set-up before use and nothing has to be freed.
 */
#include "termora/dialogs/DialogStrings.h"

// Rows are grouped by dialog and not sorted by number (20389 is followed by 20368), so a search
// must not assume an order. Each number stands in one row, while a text may stand under two, as
// "Printer" does under 20791 and 20870; changing one leaves the other as it was. In a formatted
// text "%%" gives one percent sign: "%ld%% Complete - " with 40 becomes "40% Complete - ". File
// filters are pairs of label and pattern split by '|' and closed by "||"; 20552 needs the
// extension twice, so "pem" gives "Certificate files (*.pem)|*.pem|" before the entry for all
// files.
const platform::StringTableEntry kDialogStrings[] = {
    // Desktop shortcut
    {20367, "Create Desktop Shortcut - %s"},
    {20388, "Please enter a name for this shortcut"},
    {20389, "The name you have chosen contains an invalid character."},
    // File transfer dialog and progress window
    {20368, "File Transfer Progress - %s"},
    {20379, "File Transfer - %s"},
    {20390, "Are you sure you want to cancel the file transfer for session %d, %s?"},
    {20445, "Please enter a Host File Name."},
    {20446, "Please enter a PC File Name."},
    {20447, "Please enter a File Transfer Program Name."},
    {20530, "%ld%% Complete - "},
    {20531, "Sending PC file %s\nFile size = %ld, bytes sent = %ld\n%d%% Complete"},
    {20532, "Receiving PC file %s\nBytes received = %ld"},
    {20533, "&Close"},
    {20804, "All Files (*.*)|*.*||"},
    {20805, "Select PC File Name - %s"},
    // Macro editor and selection
    {20377, "Macro Editor: %s - %s"},
    {20381, "Select Macro - %s"},
    {20439, "Please enter a macro definition."},
    // Key list
    {20369, "PC Key Assignments - %s"},
    {20391, "Failed to print list"},
    {20534, "PC Key Assignment"},
    {20535, "Function"},
    {20536, "%s %s Keyboard Map"},
    // SSH login
    {20373, "SSH Login - %s"},
    {20411, "Please enter a value for '%s'"},
    {20425, "Private key file passphrase:"},
    {20558, "Login username:"},
    {20559, "Password:"},
    // Connect
    {20375, "Connect to Host - %s"},
    {20429, "You must disconnect this session before changing the terminal type"},
    {20430, "Please enter a name for this session."},
    {20431, "Please enter a Host Name or IP address."},
    {20432, "Please select a terminal type."},
    {20433, "Invalid port number in host name list."},
    {20434, "Save changes to %s?"},
    {20870, "Printer"},
    // Full-screen reminder
    {20378, "Full Screen Mode - %s"},
    {20704, "To return to the normal window, open the pop-up menu with Alt+Space and choose "
            "View, Full Screen again.\r\n\r\nFull-screen mode removes the window frame, the "
            "toolbar and the status bar, adds the Operator Information Area and maximizes the "
            "terminal window. To keep the session settings for toolbar, status bar and OIA, tick "
            "the option below."},
    // Response time
    {20383, "Response Time Frequency Distribution - %s"},
    {20465, "Unable to insert column into list control"},
    {20466, "Unable to insert line for Session %u"},
    // Session settings
    {20370, "Session Setup - %s"},
    {20412, "Please select an authentication type"},
    {20414, "Please type the name of the private key file"},
    {20415, "Error creating %s."},
    {20418, "Please enter a Proxy Name or IP address."},
    {20420, "That name already exists, please choose another."},
    {20421, "File '%s' already exists, please choose another name."},
    {20422, "Can't delete the default keypad toolbar"},
    {20423, "Please select a keypad toolbar"},
    {20426, "Can't delete the default color scheme"},
    {20427, "Please select a color scheme"},
    {20428, "Save changes to %s color scheme?"},
    {20440, "Can't delete an active session!"},
    {20441, "Please enter a file name."},
    {20442, "Printer init. string does not contain a valid hex. string."},
    {20443, "Printer term. string does not contain a valid hex. string."},
    {20444, "Please enter a valid Print Screen spool count."},
    {20448, "Please enter a session number between 1 and %d."},
    {20449, "Please enter a log file name."},
    {20455, "Please select a keyboard map"},
    {20456, "Can't delete the default keyboard map"},
    {20507, "Please select a screen size."},
    {20508, "Please enter a Telnet Terminal Type."},
    {20539, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {20552, "Certificate files (*.%s)|*.%s|All Files (*.*)|*.*||"},
    {20553, "Select Certificate Filename - %s"},
    {20554, "All Files (*.*)|*.*||"},
    {20555, "Select Private Key File - %s"},
    {20556, "Server Certificate file (.pem):"},
    {20557, "Private key file for authentication:"},
    {20667, "In 'Connect Command' type in the command that the proxy server requires. You may use "
            "the following variables:\r\n"
            "$HOST - replaced with the 'Host Name' from the Host tab\r\n"
            "$PORT - replaced with the 'Telnet Port' from the Host tab\r\n"
            "<CR> - sends a carriage return to the proxy\r\n"
            "<LF> - sends a line feed to the proxy\r\n"},
    {20668, "In 'Connect Command' you may enter a USERID for SOCKS authentication."},
    {20705, "Log files (*.%s)|*.%s|All Files (*.*)|*.*||"},
    {20706, "None"},
    {20707, "Select Log File Name - %s"},
    {20708, "Select Clipboard File Name - %s"},
    {20787, "Host"},
    {20788, "Terminal"},
    {20789, "Colors"},
    {20790, "Display"},
    {20791, "Printer"},
    {20792, "Keyboard"},
    {20793, "Toolbars"},
    {20794, "Proxy Server"},
    {20795, "Security"},
    {20796, "Application Default"},
    {20797, "<<Disk File: append>>"},
    {20798, "<<Disk File: incremental>>"},
    {20799, "Printer init. string:"},
    {20800, "Printer term. string:"},
    {20801, "Print Screen header:"},
    {20802, "Print Screen footer:"},
    {20803, "Select Printer File Name - %s"},
    {20866, "Options"},
    {20867, "Resource Name"},
    {20868, "Device Name"},
    {20869, "DEC Answerback"},
    {20872, "Custom screen size is too large"},
    {20883, "Sample"},
    {20889, "Value must be numeric"},
    {20891, "File name:"},
    {20892, "Paper tray:"},
    {20960, "The proxy %s must not contain a comma."},
    {20961, "TLSv1 and TLSv1.1 are outdated and weak: choose them only for a host that offers "
            "nothing newer.\r\n\r\nThis system's OpenSSL refuses them at its default security "
            "level. For such a host, press \"Ciphers\" and add \"@SECLEVEL=0\" to the selected "
            "ciphers."},
    // Check list and custom commands
    {20890, "Assign Toolbar Command - %s"},
    // Copy of the configuration files
    {20372, "Copy Files Progress"},
    {20407, "Are you sure you want to cancel the copy operation?"},
    {20408, "No files to copy!"},
    {20409, "One or more of the files to be copied already exist in the target folder.\nClick "
            "'Yes' to overwrite the existing files or 'No' to stop the copy operation."},
    {20410, "Error copying file %s to folder %s"},
    {20547, "Status: %s"},
    {20548, "Click OK to begin..."},
    {20549, "Finished! Click OK to exit..."},
    {20550, "Copy failed! Click OK to exit..."},
    {20551, "Copying '%s'"},
};

// The count has to be worked out here, because the header declares the array without a bound and
// sizeof cannot be applied to it in other files. Dividing the size of the whole array by the size
// of one row gives the number of rows, so a row added or removed above changes the count by
// itself. The value is a compile-time constant, ready before any start-up code runs. Both
// constants get external linkage only from the extern declarations in the included header: a const
// at namespace scope is otherwise private to its file, and other files would then fail to link.
const std::size_t kDialogStringCount = sizeof(kDialogStrings) / sizeof(kDialogStrings[0]);
