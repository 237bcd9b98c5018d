#pragma once
// Termora's own texts, by number (the common components' texts are in kCommonStrings).

#include "platform/StringTable.h"

#include <cstddef>

extern const platform::StringTableEntry kTermoraStrings[];
extern const std::size_t kTermoraStringCount;

// Installs every text table the program shows from: the common components', the settings
// model's (keys, colours, store), the session engine's and Termora's own.
void InstallTermoraStringTables();
