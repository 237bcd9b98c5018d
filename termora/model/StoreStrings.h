#pragma once
// The texts of the settings store, by number. The program installs this table beside its own at
// start-up.

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kStoreStrings[];
extern const std::size_t kStoreStringCount;
