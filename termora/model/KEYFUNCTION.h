#pragma once
// One key function: a general command or a terminal key that a keyboard map, a toolbar, a macro, a
// script, a DDE "key" command or a WinHLLAPI client can trigger.
//
// The id is a command id of the command routing; the name is how files and scripts refer to the
// function. Terminal keys also carry the WinHLLAPI keystroke mnemonic: what follows the escape
// character in a keystroke string, either one character ("E" is Enter) or the prefix "A" or "S"
// and one character, which the keystroke string writes with a second escape before it ("AQ" is
// escape, A, escape, Q). Mnemonics are compared with case: "a" is PF10, "A" alone is only a prefix.

#include <cstdint>

// The function repeats while its key is held: auto-repeat passes it on.
constexpr std::uint32_t kKeyFunctionRepeats = 0x01;
// The key mapper does not offer the function in its list.
constexpr std::uint32_t kKeyFunctionHidden = 0x02;

struct KEYFUNCTION
{
    std::uint32_t id;     // command id, unique within its table
    std::uint32_t flags;  // kKeyFunctionRepeats, kKeyFunctionHidden
    const char* mnemonic; // WinHLLAPI keystroke mnemonic, or nullptr
    const char* name;     // unique within its table
};
