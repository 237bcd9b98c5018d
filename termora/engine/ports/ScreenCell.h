#pragma once
// One cell of a session's screen buffer (11 bytes; cells in row-major order).
//
// The 3270 and 5250 families hold EBCDIC in `character` (0x00 null, 0x40 blank); a double-byte
// character takes two cells, its high byte in the first. Each family gives the other bytes its own
// meaning: the 3270 field attribute (bit 0x40 forced on, 0 = none) or the character families'
// line and rendition bits in `attribute`, colours as colour-scheme rows, and so on.

#include <cstdint>

struct ScreenCell
{
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    std::uint8_t validation = 0;
    std::uint8_t outlining = 0;
    std::uint8_t transparency = 0;
    std::uint8_t highlighting = 0;
    std::uint8_t characterSet = 0; // character families: 1 double-byte lead, 2 trail
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    std::uint8_t loadedSet = 0;    // 0xFF for a graphic-escape or loaded-set character
    std::uint8_t inputControl = 0;
};

static_assert(sizeof(ScreenCell) == 11, "a screen cell is 11 bytes");
