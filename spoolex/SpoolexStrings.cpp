/*
 * Holds the texts the print server logs, shows in its windows and sends to clients, each paired
 * with a number, and hands them to the platform's string table. Code elsewhere names a text by its
 * number, through the constants in spoolex_strings, so the number is the link between a caller and
 * its wording. main() installs the tables once, before it creates the application object.
 * Rewording an entry here needs no change to its callers as long as its placeholders keep their
 * order and types.
 */
#include "spoolex/SpoolexStrings.h"

#include "common/CommonStrings.h"

// The entries are grouped by subject, not sorted: 430 stands between 337 and 338, so nothing may
// search this array as an ordered one. No number occurs twice here, and a new entry must keep it
// so. The %s and %d marks are filled by position: in 344 the queue name comes first, then the job
// number, then the status text. Texts such as 336, 395 and 409 carry their own line end, so
// replies can be joined without adding one. The file filters alternate a label and a pattern
// between bars and end with two bars.
const platform::StringTableEntry kSpoolexStrings[] = {
    // The program
    {201, "Orvane LPD"},
    // Queues and the spool folder
    {335, "Unable to create spool folder '%s': %s"},
    // Queue listing
    {336, "Queue is empty.\n"},
    {337, "Rank   Owner      Job  Files                                 Total Size\n"},
    {430, "%s: unknown queue\n"},
    // The trace and file dialogs
    {338, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {339, "Trace files (*.trc)|*.trc|All Files (*.*)|*.*||"},
    {340, "Select Trace File Name"},
    {341, "File %s already exists.\n'Yes' to replace it, 'No' to append to it, else 'Cancel'"},
    {342, "Unable to open trace file: %s"},
    {343, "active"},
    // Job status
    {344, "Queue %s job number %d %s"},
    {345, "failed: %s"},
    {346, "invalid parameter list"},
    {347, "printer not available"},
    {348, "file open failure"},
    {349, "file read failure"},
    {350, "file write failure"},
    {351, "StartDoc() failed"},
    {352, "StartPage() failed"},
    {353, "EndPage() failed"},
    {354, "unknown error"},
    {355, "queued"},
    {356, "printing to %s"},
    {357, "printing to %s (page %d)"},
    {358, "printed to %s (%s)"},
    {359, "held"},
    {360, "deleted"},
    {361, "aborted"},
    {362, "%s started"},
    {363, "%s terminated"},
    // The job list
    {365, "Printer"},
    {366, "Owner"},
    {367, "Job"},
    {368, "Files"},
    {369, "Total Size"},
    {370, "Created On"},
    {371, "Status"},
    {372, "Socket create error: %s"},
    {373, "Socket listen error: %s"},
    // Connections
    {374, "Accepted a connection"},
    {375, "Disconnected"},
    {376, "Are you sure you want to delete the selected document(s)?"},
    {377, "Port %d is in use by another application."},
    {378, "No log file in use."},
    {379, "A queue name cannot contain white space. Please choose another name."},
    {380, "Queue '%s' already exists. Please choose another name."},
    {381, "New Print Queue - %s"},
    {382, "Enter a name for the new print queue:"},
    // LPD commands
    {383, "Queue %s: Print any waiting jobs"},
    {384, "Queue %s: Send queue state (%s). List=%s"},
    {385, "Queue %s: Remove jobs. Agent=%s, List=%s"},
    {386, "Queue %s: Receive printer job"},
    {387, "Queue %s: Receive control file %s, size=%d"},
    {388, "Queue %s: Receive data file %s, size=%d"},
    {389, "Queue %s: Abort job"},
    {390, "Queue %s: Rejected - queue not defined"},
    {391, "Queue %s: Queue not defined, using default queue (%s)"},
    {392, "Queue %s: File %s already exists"},
    {393, "Queue %s: %s file open failure: %s"},
    {394, "Queue %s: %s file write failure: %s"},
    {395, "Job number %d not found\n"},
    {396, "Job number %d permission denied\n"},
    {397, "User %s permission denied\n"},
    {398, "Invalid command received - closing connection"},
    {399, "Queue %s: %s file delete failure: %s"},
    // Log files
    {400, "Are you sure you want to delete %s log files?"},
    {401, "the selected"},
    {402, "ALL"},
    {403, "Invalid log file location %s - %s"},
    // Job states
    {404, "Ready"},
    {405, "Paused"},
    {406, "Printing"},
    {407, "Held"},
    {408, "Unknown"},
    {409, "%s dequeued\n"},
    {410, "Cannot change spool folder. Job number %d is still printing."},
    // Queue setup
    {411, "Select Printer File Name - %s"},
    {412, "Select the spool folder"},
    {413, "Save changes to %s?"},
    {414, "Are you sure you want to delete the %s queue?"},
    {415, "Print Queue Setup - %s"},
    {416, "Please enter a file name."},
    {417, "The printer init. string is invalid."},
    {418, "The printer term. string is invalid."},
    {420, "<<Disk File: create>>"},
    {421, "<<Disk File: append>>"},
    // Menus
    {422, "&About %s..."},
    {423, "&Setup"},
    {424, "&Print Queues"},
    // Refused client input
    {460, "Queue %s: Rejected - not a valid queue name"},
    {461, "Queue %s: Rejected - not a valid spool file name: %s"},
    {462, "Queue %s: Rejected - not a valid byte count: %s"},
    {463, "Command line longer than %d bytes - closing connection"},
    {464, "Queue %s: Control file %s rejected - %s"},
    {465, "A queue name cannot contain ':', '/', '\\' or '..'. Please choose another name."},
    {466, "Connection refused - %d connections are open"},
    {467, "No data for %d seconds - closing connection"},
    {468, "Connections not accepted for %d ms: %s"},
    {469, "Queue %s: Rejected - job larger than %s bytes"},
    {470, "Queue %s: Rejected - %s bytes do not fit on the disk (%s bytes free)"},
    {471, "Connection refused - %d connections from %s are open"},
    // Jobs a connection leaves behind
    {480, "Queue %s: Job %s dropped - %s"},
    {481, "control file not received whole"},
    {482, "data file %s not received whole"},
    {483, "no control file received"},
    {484, "not a valid control file name"},
    {485, "control file missing"},
    {486, "control file unreadable: %s"},
    {487, "control file line too long"},
    {488, "not a valid data file name: %s"},
    {489, "data file %s missing"},
    {490, "no data file named"},
    {491, "job number %d already queued"},
    {492, "queue not defined"},
    {493, "Queue %s: Remove jobs refused. Agent=%s, Host=%s, Item=%s"},
    // A print cut short by the program's end
    {494, "Job number %d of queue %s is printing. Stop it and exit?\nIt prints again from the start when it is started."},
    {495, "stopped while printing - it prints again from the start when started"},
    {496, "%s (stopped while printing)"},
    {497, "a data file type that cannot be printed"},
};

// The count is taken here because the header declares the array without a size, so sizeof works on
// it only where the entries are visible. It follows the table by itself when entries are added or
// removed. Both constants get external linkage from the extern declarations in the included
// header; without that include, const would keep them private to this source and other sources
// could not link to them.
const std::size_t kSpoolexStringCount = sizeof(kSpoolexStrings) / sizeof(kSpoolexStrings[0]);

// Has to run before the first text is looked up by number, which is why main() calls it ahead of
// CSpoolexDesktopApp and InitInstance, whose start may already log or show a box.
void InstallSpoolexStringTables()
{
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    // The pointer and the count must belong to the same table, since the count is all that tells
    // where the entries end. The array has static storage, so it stays valid for the whole run.
    platform::StringTable::install(kSpoolexStrings, kSpoolexStringCount);
}
