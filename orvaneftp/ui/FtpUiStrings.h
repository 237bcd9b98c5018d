#pragma once

#include "platform/StringTable.h"

#include <cstddef>

// The texts of Orvaneftp's windows and dialogs, by number, beside the engine's table.
extern const platform::StringTableEntry kFtpUiStrings[];
extern const std::size_t kFtpUiStringCount;

// Installs the common, engine and window tables.
void InstallFtpUiStringTables();
