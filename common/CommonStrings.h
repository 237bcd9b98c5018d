#pragma once
// The texts of the common components, by number. Every program that links the common components
// installs this table beside its own.

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kCommonStrings[];
extern const std::size_t kCommonStringCount;
