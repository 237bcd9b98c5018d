#pragma once
// One row of the PC key name table: the names that key specs give the keys of the PC keyboard, the
// mouse buttons and the extra keys of the 122-key terminal keyboard and the DEC LK450.
//
// A row with virtual-key code 0 is a key whose virtual key the keyboard layout decides (letters,
// digits, punctuation, space): its name stands for the key's position, that is its scan code.

#include <cstdint>

struct PCKEYNAME
{
    std::uint8_t scanCode;    // set-1 scan code; 0 on the mouse rows
    std::uint8_t extended;    // 1 for the E0-prefixed key; on the mouse rows 1 is a double click
    std::uint16_t virtualKey; // Windows virtual-key code, 0 when the layout decides it
    const char* name;
};
