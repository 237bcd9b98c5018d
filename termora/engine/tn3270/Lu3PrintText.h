#pragma once
// Lu3PrintText: the text a 3287 printer prints of its 3270 buffer (an LU3 print), cell by cell in
// buffer order. Field attributes print as blanks and hide the characters of non-display fields;
// NUL prints as a blank; FF at the start of a line is a form feed; 0x2B and the cells its count
// names are skipped (never past the buffer's end).
//
// Lines: every `lineLength` cells make a line (40, 64 or 80; a last short one when skipped cells
// left it short): a line with a character to show is
// printed with CR LF; a line that held only hidden characters, or any line with
// `keepBlankLines`, as an empty line; other lines (blanks and nulls) are dropped. CR, NL and EM
// are blanks.
// Stream: outside non-display fields CR ends the line with CR alone, NL with CR LF, EM ends the
// print; a line that reaches `pageColumns` and the last unfinished line end with CR LF.

#include "termora/engine/ports/ScreenCell.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

struct Lu3PrintText
{
    using FromHost = std::function<char16_t(std::uint8_t hostCode)>;

    static QString Lines(std::span<const ScreenCell> cells, int lineLength, bool keepBlankLines,
                         const FromHost& fromHost);
    static QString Stream(std::span<const ScreenCell> cells, int pageColumns,
                          const FromHost& fromHost);
};
