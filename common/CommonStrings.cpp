#include "common/CommonStrings.h"

const platform::StringTableEntry kCommonStrings[] = {
    // Archive exception causes
    {20715, "No error occured"},
    {20716, "Unspecified error"},
    {20717, "Archive is read only"},
    {20718, "Premature end of file"},
    {20719, "Archive is write only"},
    {20720, "Invalid file format"},
    {20721, "Wrong object type"},
    {20722, "Wrong archive version"},
    // The server certificate dialog
    {20374, "Server Certificate Details - %s"},
    {20560, "Certificate verification failed, reason: '%s'"},
    {20971, "WARNING: the server's certificate changed since it was accepted.\n"
            "Accepted: %s\nNow: %s\nAccept replaces the accepted certificate."},
    // Host code pages and the code page dialog
    {20376, "Code Page Setup - %s"},
    {20694, "Can't open Code Page file %s, error = %u\n"},
    {20695, "Error loading Code Page file %s.\nLine %d: '%s'\n%s"},
    {20696, "Default Code Page"},
    {20697, "Invalid EBCDIC value"},
    {20698, "Missing ASCII value"},
    {20699, "Invalid ASCII value"},
    {20700, "Duplicate EBCDIC value"},
    {20701, "Duplicate ASCII value"},
    {20702, "Code Page Files (*.%s)|*.%s|All Files (*.*)|*.*||"},
    {20703, "Select Code Page File - %s"},
    {20786, "Invalid UNICODE value"},
    // File exception causes
    {20723, "No error occured"},
    {20724, "Unspecified error"},
    {20725, "File not found"},
    {20726, "Invalid path"},
    {20727, "Too many open files"},
    {20728, "Access denied"},
    {20729, "Invalid file handle"},
    {20730, "The current directory cannot be removed"},
    {20731, "The directory is full"},
    {20732, "Error setting file pointer"},
    {20733, "Hardware I/O error"},
    {20734, "Sharing violation"},
    {20735, "Lock violation"},
    {20736, "The disk is full"},
    {20737, "End of file"},
    // A name refused for writing: another user's link, pipe, device or file where other users may
    // write the folder, or a folder that is not the user's own
    {20972, "%s is another user's link in a folder other users may write: it is not followed"},
    {20973, "%s is another user's pipe or device in a folder other users may write: nothing is written into it"},
    {20974, "%s is another user's file, or a file with other names, in a folder other users may write: it is not written"},
    {20975, "%s is not a folder of your own, or other users may write it: it is not used"},
    // A name refused for reading to send out: another user's pipe or device, or a file with other
    // names, where other users may write the folder
    {20976, "%s is another user's pipe or device in a folder other users may write: nothing is read from it"},
    {20977, "%s is your own file with other names in a folder other users may write: it is not read"},
    // A folder of the user's own that the program keeps for itself, closed to other users' writes
    {20978, "%s was open to other users: it is now closed to them"},
    // A program's own places: a name in a folder the program keeps that is not the user's own file
    // that only the user may write, the settings store not used, and a store that cannot be saved
    {20979, "%s is not a file of your own that only you may write: it is not used"},
    {20980, "Your settings are not read and not saved: %s\nThe program runs with its defaults."},
    {20981, "Your settings cannot be saved in %s: %s"},
    // Socket layer
    {20857, "Socket error %d (%s)."},
    // The printer thread's banner page
    {20862, "User:       %s\r\n\r\nHost:       %s\r\n\r\nClass:      %s\r\n\r\nJob Name:   %s\r\n\r\nJob Number: %d\r\n\r\nCreated:    %s\r\n\r\nPrinted:    %s\r\n\r\n"},
    // The page layout dialog
    {20406, "Invalid margin specification."},
    {20545, "Margins (millimeters)"},
    {20546, "Margins (inches)"},
};

const std::size_t kCommonStringCount = sizeof(kCommonStrings) / sizeof(kCommonStrings[0]);
