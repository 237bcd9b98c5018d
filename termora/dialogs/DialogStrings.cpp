#include "termora/dialogs/DialogStrings.h"

const platform::StringTableEntry kDialogStrings[] = {
    // SSH login
    {20373, "SSH Login - %s"},
    {20411, "Please enter a value for '%s'"},
    {20425, "Private key file passphrase:"},
    {20558, "Login username:"},
    {20559, "Password:"},
};

const std::size_t kDialogStringCount = sizeof(kDialogStrings) / sizeof(kDialogStrings[0]);
