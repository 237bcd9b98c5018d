#include "termora/model/StoreStrings.h"

const platform::StringTableEntry kStoreStrings[] = {
    {20359, "Unable to save settings to '%s': %s"},
    {20404, "CArchiveException thrown loading '%s', cause: %s"},
    {20405, "%s file open failure: %s"},
    {20461, "Are you sure you want to delete the %s '%s'?"},
};

const std::size_t kStoreStringCount = sizeof(kStoreStrings) / sizeof(kStoreStrings[0]);
