#pragma once
// The texts of the key-function vocabulary, by number. The program installs this table beside its
// own at start-up.

#include "platform/StringTable.h"

#include <cstddef>
#include <cstdint>

// The word for the Appl (context-menu) key held as a modifier in key specs ("Appl+F1").
constexpr std::uint16_t kApplModifierWordText = 20821;

extern const platform::StringTableEntry kKeyStrings[];
extern const std::size_t kKeyStringCount;
