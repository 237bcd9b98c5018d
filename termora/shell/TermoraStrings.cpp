#include "termora/shell/TermoraStrings.h"

#include "common/CommonStrings.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/engine/SessionStrings.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/KeyStrings.h"
#include "termora/model/StoreStrings.h"
#include "termora/script/ScriptStrings.h"

const platform::StringTableEntry kTermoraStrings[] = {
    // Settings access
    {20358, "Unable to create folder '%s': %s"},
    {20360, "\nWARNING! Windows may not allow you to save changes to your session settings in the "
            "existing location ('%s'). You should move all your configuration files to the "
            "preferred location: '%s'"},
    // Main frame and session slots
    {20392, "DDE initialization failed"},
    {20393, "There are still %d sessions active.\nPlease close all sessions before terminating %s."},
    {20394, "There are still %d sessions active.\nAre you sure you want to exit?"},
    {20399, "Unable to open trace file '%s': %s"},
    {20401, "Can't start session %s - all sessions in use."},
    {20402, "Can't start session %s - session %d in use."},
    {20403, "WinHLLAPI session %c in use elsewhere"},
    {20396, "The folder '%s' cannot be made private to you (a folder of yours that only you may "
            "open): DDE and the count of running Termora windows are not available, and "
            "WinHLLAPI uses names that another user of this computer can take first."},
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
    // Menus and bars
    {20537, "Session %d (inactive)"},
    {20538, "Select Script File Name - %s"},
    {20541, "Mi&nimize"},
    {20542, "&Restore"},
    {20543, "&About %s..."},
    {20544, "Unassigned"},
    {20859, "M&aximize"},
    {20871, "&Language"},
};

const std::size_t kTermoraStringCount = sizeof(kTermoraStrings) / sizeof(kTermoraStrings[0]);

void InstallTermoraStringTables()
{
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::StringTable::install(kKeyStrings, kKeyStringCount);
    platform::StringTable::install(kColorStrings, kColorStringCount);
    platform::StringTable::install(kStoreStrings, kStoreStringCount);
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    platform::StringTable::install(kScriptStrings, kScriptStringCount);
    platform::StringTable::install(kDialogStrings, kDialogStringCount);
    platform::StringTable::install(kTermoraStrings, kTermoraStringCount);
}
