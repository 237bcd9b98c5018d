#pragma once

#include "platform/StringTable.h"

#include <cstddef>

// Orvaneftp's own texts, by number.
extern const platform::StringTableEntry kFtpStrings[];
extern const std::size_t kFtpStringCount;

// Installs the common components' texts and Orvaneftp's (the program's later, so they win).
void InstallFtpStringTables();
