#pragma once
// The texts of the small dialogs, by number. The program installs this table beside its own at
// start-up.

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kDialogStrings[];
extern const std::size_t kDialogStringCount;
