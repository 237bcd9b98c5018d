#include "termora/dialogs/DialogStrings.h"

const platform::StringTableEntry kDialogStrings[] = {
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
    // Check list and custom commands
    {20890, "Assign Toolbar Command - %s"},
};

const std::size_t kDialogStringCount = sizeof(kDialogStrings) / sizeof(kDialogStrings[0]);
