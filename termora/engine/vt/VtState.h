#pragma once
// The state of the character families (NVT, ANSI, VT100, VT220): the byte machine's state, the
// cursor and the scroll region. Rows and columns are 0-based. The values given here are those of
// a full reset.

#include <cstdint>

struct VtState
{
    // 0 ground, 1 printer controller, 2 escape inside the printer controller, 3 escape,
    // 4 control sequence, 5 parameter bytes, 6 control string, 7 rest of a multibyte character.
    // Kept across received chunks, so a sequence may arrive in pieces.
    std::uint8_t parseState = 0;
    // In a control string: the byte before was ESC (ESC \ ends the string).
    bool stringEscape = false;
    // The column may equal the column count (pending wrap) after the last column was written.
    std::int16_t cursorRow = 0;
    std::int16_t cursorColumn = 0;
    // The scroll region, rows inclusive.
    std::int16_t topMargin = 0;
    std::int16_t bottomMargin = 23;
    // Rendition bits and colour-scheme rows given to written characters.
    std::uint8_t rendition = 0;
    std::uint8_t foreground = 2;
    std::uint8_t background = 0;
    // DECAWM and LNM, both off after a reset (the profile's "Enable line wrap" wraps regardless).
    bool autowrap = false;
    bool newLineMode = false;
};
