/*
 * Holds the settings store's message texts as pairs of number and text, with the count taken from
 * the array itself.
 */
#include "termora/model/StoreStrings.h"

const platform::StringTableEntry kStoreStrings[] = {
    {20359, "Unable to save settings to '%s': %s"},
    {20404, "CArchiveException thrown loading '%s', cause: %s"},
    {20405, "%s file open failure: %s"},
    {20421, "File '%s' already exists, please choose another name."},
    {20458, "Invalid pause command in macro: <%s>"},
    {20459, "Invalid key name in macro: <%s>"},
    {20460, "That name already exists, do you want to replace it?"},
    {20461, "Are you sure you want to delete the %s '%s'?"},
    {20817, "Untitled"},
};

// Computed here because the header declares the array without a bound, where sizeof cannot work.
const std::size_t kStoreStringCount = sizeof(kStoreStrings) / sizeof(kStoreStrings[0]);
