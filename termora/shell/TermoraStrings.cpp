#include "termora/shell/TermoraStrings.h"

#include "common/CommonStrings.h"
#include "termora/engine/SessionStrings.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/KeyStrings.h"
#include "termora/model/StoreStrings.h"

const platform::StringTableEntry kTermoraStrings[] = {
    // Settings access
    {20358, "Unable to create folder '%s': %s"},
    {20360, "\nWARNING! Windows may not allow you to save changes to your session settings in the "
            "existing location ('%s'). You should move all your configuration files to the "
            "preferred location: '%s'"},
    // Main frame and session slots
    {20393, "There are still %d sessions active.\nPlease close all sessions before terminating %s."},
    {20394, "There are still %d sessions active.\nAre you sure you want to exit?"},
    {20399, "Unable to open trace file '%s': %s"},
    {20401, "Can't start session %s - all sessions in use."},
    {20402, "Can't start session %s - session %d in use."},
    // SSH client errors
    {20630, "invalid identification string"},
    {20631, "invalid version"},
    {20632, "invalid message code"},
    {20633, "invalid crc"},
    {20634, "invalid packet type"},
    {20635, "invalid packet"},
    {20636, "unsupported cipher"},
    {20637, "unsupported auth. type"},
    {20638, "invalid RSA challenge"},
    {20639, "authentication failed"},
    {20640, "invalid packet size"},
    {20641, "host not allowed to connect"},
    {20642, "protocol error"},
    {20643, "key exchange failed"},
    {20644, "invalid MAC"},
    {20645, "compression error"},
    {20646, "service not available"},
    {20647, "protocol version not supported"},
    {20648, "host key not verifiable"},
    {20649, "connection lost"},
    {20650, "application closed"},
    {20651, "too many connections"},
    {20652, "auth. cancelled by user"},
    {20653, "no more auth. methods available"},
    {20654, "illegal username"},
    {20655, "internal error"},
    {20656, "not connected"},
    {20657, "invalid public key"},
    {20658, "invalid private key"},
    {20659, "file read error"},
    {20660, "file write error"},
    {20661, "unsupported algorithm"},
    {20662, "internal error"},
    {20663, "buffer too small"},
    {20664, "no private key"},
    {20665, "invalid passphrase"},
    {20666, "unsupported pem algorithm"},
};

const std::size_t kTermoraStringCount = sizeof(kTermoraStrings) / sizeof(kTermoraStrings[0]);

void InstallTermoraStringTables()
{
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::StringTable::install(kKeyStrings, kKeyStringCount);
    platform::StringTable::install(kColorStrings, kColorStringCount);
    platform::StringTable::install(kStoreStrings, kStoreStringCount);
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    platform::StringTable::install(kTermoraStrings, kTermoraStringCount);
}
