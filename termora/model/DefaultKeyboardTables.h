#pragma once
// The built-in default assignments of the keyboard maps: the general commands (group 0) and the
// terminal keys (group 1) of the 3270 (type 16), 5250 (type 32) and VT (types 259 and 260) maps.
// VT maps have their own, shorter table of general commands. No default assigns characters,
// macros or scripts, and no two defaults of one map share a key.

#include "termora/model/KEYMAPENTRY.h"

#include <cstdint>
#include <span>

// The defaults of the group (KeyGroupGeneral or KeyGroupTerminal) for a map of that type, in no
// particular order; empty for any other type or group. The tables are built on the first call and
// live as long as the program.
std::span<const KEYMAPENTRY> GetDefaultKeyboardTable(std::uint32_t type, std::uint8_t group);
