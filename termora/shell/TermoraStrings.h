#pragma once
// Termora's own texts, by number (the common components' texts are in kCommonStrings).

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kTermoraStrings[];
extern const std::size_t kTermoraStringCount;
