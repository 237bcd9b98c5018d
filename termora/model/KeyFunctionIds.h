#pragma once
// The ranges of the key-function ids: each terminal family's own, the keyboard map's two
// functions that stand in no table, and the character keys of the keypads. Keyboard maps, toolbar
// buttons and the view's commands all use these numbers.

#include <cstdint>

// Each family's key functions (KeyFunctionTables.cpp has their rows).
constexpr std::uint32_t kFirstKeyFunction3270 = 32900;
constexpr std::uint32_t kLastKeyFunction3270 = 32999;
constexpr std::uint32_t kFirstKeyFunction5250 = 33000;
constexpr std::uint32_t kLastKeyFunction5250 = 33099;
constexpr std::uint32_t kFirstKeyFunctionVt = 33100;
constexpr std::uint32_t kLastKeyFunctionVt = 33299;
// Function ids of keyboard map entries that stand in no key-function table.
constexpr std::uint32_t kPlayMacroFunction = 33300; // data: the macro name
constexpr std::uint32_t kRunScriptFunction = 33301; // data: the script file
// A character key types the character of its id less kFirstCharacterKey.
constexpr std::uint32_t kFirstCharacterKey = 34000;
constexpr std::uint32_t kLastCharacterKey = 34255;
