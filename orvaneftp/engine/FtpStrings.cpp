/*
 * Holds the engine's texts as pairs of id and string, and registers them with the platform string
 * table. InstallFtpStringTables passes the common table first and then this one, each with its
 * entry count. Code elsewhere, such as the document's title and its save question, then fetches a
 * text by id and fills in the placeholders itself.
 */
#include "orvaneftp/engine/FtpStrings.h"

#include "common/CommonStrings.h"

// No id occurs twice, but the rows are grouped by use and not sorted: 986 stands before 961, and
// 60492 before 60461. A search through them can't rely on ascending ids. Two placeholder styles
// are mixed, %s or %d and %1 or %2, so changing the style of a row means changing the code that
// formats it. Spaces at the start of a text matter too: " (connecting)" is appended straight to a
// session name, while "connected" gets its space and brackets from the document.
const platform::StringTableEntry kFtpStrings[] = {
    // Local result codes of the engine
    {900, "Error:  Insufficient resources"},
    {901, "Error:  failed to bind to socket"},
    {902, "Error:  failed to connect"},
    {903, "Error:  internal processing failure"},
    {904, "Error:  could not locate host"},
    {905, "Error:  Could not connect to host - socket selection failure"},
    {911, "Connection closed"},
    {912, "Error:  Could not read from socket"},
    {913, "Error:  Could not write to socket"},
    {914, "Connection timeout"},
    {915, "Timeout during data transfer"},
    {916, "Error:  Could not connect to host - socket creation failure"},
    {918, "SSL initialisation failed"},
    {919, "Internal SSL failure"},
    {920, "SSL Server Certificate Details - %s"},
    {922, "Password failure - closing connection"},
    {923, "No username - closing connection"},
    {924, "Error:  a line break or NUL in a command argument - not sent"},
    {925, "Error:  the server refused TLS - closing connection"},
    {926, "Error:  the server refused to protect data connections - closing connection"},
    {955, "Error:  unspecified"},
    {956, "Session Terminated"},
    {959, "Halting data transfer"},
    {986, "USER"},
    // Session document
    {961, "FTP session files (*.fps)|*.fps|All files (*.*)|*.*||"},
    {962, "Not connected"},
    {963, "Session %d"},
    {964, " (connecting)"},
    {965, "Do you want to save the changes you made to %s?"},
    {966, "connected"},
    {967, "Script:"},
    {968, " (disconnected)"},
    {969, "Close connection to "},
    {971, "Delete file {Y/N}?"},
    {972, "Current settings do not allow deletion"},
    {983, "Restart"},
    {994, "Transfer Mode"},
    // Application
    {1016, "Produced by %s %s"},
    {1017, "Directory listing of"},
    {1018, "Filename              Size     Date/Time     Description"},
    {1034, "%s release %s built %s %s."},
    {1037, "Session"},
    {1091, "Unable to create spool folder '%s': %s"},
    {1092, "Log"},
    {1093, "Queues"},
    {1094, "Scripts"},
    {1095, "Sessions"},
    {1096, "Temp"},
    {1101, "Could not open interprocess communication"},
    {1102, "Could not access interprocess communication object"},
    {1103, "Could not open interprocess communication event object"},
    // Host-type table
    {1105, "Cannot interpret line %d in hostlist.dat"},
    // Session profile
    {1116, "USER with user@host"},
    {1117, "USER after login"},
    {1118, "anonymous"},
    {1119, "guest@localhost"},
    {60451, "Failed to initialise the OLE libraries"},
    {60457, "Failed to initialise WinSock"},
    {60460, "Failed to load HOSTLIST.DAT"},
    {60469, "Could not create folder %1: %2"},
    {60492, "Could not create file '%1': %2"},
    // System type reply
    {60461, "%1 is an unknown operating system.  The directory listings from this server may be "
            "inaccurate and/or incomplete.  An updated version of the control file "
            "'HOSTLIST.DAT' may describe this system: place it in the program's settings folder."},
};

// Derived from the array, so a new row is counted without a second edit. It has to stay in this
// file, since sizeof needs the complete array.
const std::size_t kFtpStringCount = sizeof(kFtpStrings) / sizeof(kFtpStrings[0]);

void InstallFtpStringTables()
{
    // The length goes along because an array passed as a pointer no longer carries it.
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    // The array has static storage, so its address stays valid for the rest of the run even if the
    // table keeps the pointer.
    platform::StringTable::install(kFtpStrings, kFtpStringCount);
}
