#pragma once
// What a cell of the character families holds, beyond the byte of a single-byte code page.
//
// `characterSet` tells the kind: 0 a byte of the session's code page (in a UTF-8 session the
// code point itself, below 256), 1 the first and 2 the second cell of a double-width character,
// 3 a single-width character given by its code point. The first cell of a double-width character
// and a code-point cell hold the code point in `character` (low byte), `validation` and
// `outlining` (high bits); the second cell of a double-width character repeats it. A combining
// mark joined to the cell's character is kept in `transparency` (low byte) and `highlighting`;
// 0 for none.

#include "termora/engine/ports/ScreenCell.h"

#include <QString>
#include <cstdint>

class VtCellCode
{
public:
    enum Kind : std::uint8_t {
        SingleByte = 0,
        WideFirst = 1,
        WideSecond = 2,
        CodePoint = 3,
    };

    // The code point of a cell that is not a single byte.
    static char32_t CodePointOf(const ScreenCell& cell)
    {
        return char32_t(cell.character) | char32_t(cell.validation) << 8
            | char32_t(cell.outlining) << 16;
    }
    // Stores the character and its kind; the mark is cleared.
    static void Store(ScreenCell& cell, char32_t character, Kind kind)
    {
        cell.character = std::uint8_t(character & 0xFF);
        cell.validation = kind == SingleByte ? 0 : std::uint8_t((character >> 8) & 0xFF);
        cell.outlining = kind == SingleByte ? 0 : std::uint8_t((character >> 16) & 0x1F);
        cell.characterSet = kind;
        SetMark(cell, 0);
    }
    static char16_t MarkOf(const ScreenCell& cell)
    {
        return char16_t(cell.transparency | cell.highlighting << 8);
    }
    static void SetMark(ScreenCell& cell, char16_t mark)
    {
        cell.transparency = std::uint8_t(mark & 0xFF);
        cell.highlighting = std::uint8_t(mark >> 8);
    }
    // The cell holds a line-drawing glyph number (a single byte below 0x20).
    static bool IsGlyph(const ScreenCell& cell)
    {
        return cell.characterSet == SingleByte && cell.character < 0x20;
    }
    // A blank or empty single-byte cell.
    static bool IsBlank(const ScreenCell& cell)
    {
        return cell.characterSet == SingleByte && (cell.character == ' ' || cell.character == 0)
            && MarkOf(cell) == 0;
    }

    // The cells a character takes: 0 for a combining mark (and other characters of no width), 2
    // for the wide and full-width characters of the East Asian scripts and the emoji, else 1.
    static int Width(char32_t character);

    // The text of a cell that is not a single byte (a double-width one on its first cell; the
    // second cell gives an empty text), its mark appended.
    static QString CodeText(const ScreenCell& cell);

    // A row whose line went on in the next row because autowrap carried the cursor there: the
    // mark is kept in `inputControl` of the row's last cell, so that it moves with the row into
    // the history and an erase clears it. A copy joins such a row with the next one.
    static constexpr std::uint8_t kRowWraps = 0x01;
    static bool RowWraps(const ScreenCell* row, int columns)
    {
        return row && columns > 0 && (row[columns - 1].inputControl & kRowWraps) != 0;
    }
    static void SetRowWraps(ScreenCell* row, int columns, bool wraps)
    {
        if (!row || columns <= 0)
            return;
        ScreenCell& last = row[columns - 1];
        last.inputControl = std::uint8_t(wraps ? (last.inputControl | kRowWraps)
                                               : (last.inputControl & ~kRowWraps));
    }
};
