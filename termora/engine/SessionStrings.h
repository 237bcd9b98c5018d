#pragma once
// The texts of the session engine, by number. The program installs this table beside its own at
// start-up.

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kSessionStrings[];
extern const std::size_t kSessionStringCount;
