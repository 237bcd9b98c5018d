#pragma once
// The texts of the script language, by number. The program installs this table beside its own.

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kScriptStrings[];
extern const std::size_t kScriptStringCount;
