#pragma once
// The texts of the colour schemes, by number: the names of the screen
// attributes whose colours a scheme holds. The program installs this table
// beside its own at start-up.

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kColorStrings[];
extern const std::size_t kColorStringCount;
