#pragma once
// The command tables of the character families: the escape and control sequences the byte machine
// recognises and the handler of each, the ANSI family's OEM box-drawing translation and the codes
// of the line-drawing glyphs in the fonts that hold them.
//
// A row's text is what follows ESC (intermediates and final; digits and ';' of a parameter list
// are not part of it). A row without a handler only marks a valid prefix of longer rows. Rows are
// searched in table order and the first exact match wins (case matters); VtCommandIndex makes
// that search cheap without changing its result. Each row names its control function and the
// standard that defines it (ECMA-48, ECMA-35, the DEC VT52, VT100 and VT220 references, the SCO
// console's sequences); the family's debug trace gives them for every sequence it handles.

#include "termora/engine/vt/VtFamily.h"

#include <array>
#include <cstdint>
#include <span>

struct VtCommandRow
{
    // A parameter list in a control sequence.
    static constexpr std::uint16_t kParameterList = 0xFFFF;

    const char* text;
    // 0 none, 1 or 2 raw parameter bytes, kParameterList.
    std::uint16_t count;
    // Null for a prefix row.
    VtFamily::Handler handler;
    // The control function's name (its mnemonic where the standard gives one) and the standard
    // that defines it, for the debug trace.
    const char* name;
    const char* reference;
};

// Used while VT52 mode is on.
extern const std::array<VtCommandRow, 21> Vt52CommandTable;
// The ANSI sequences of every family.
extern const std::array<VtCommandRow, 134> VtCommandTable;
// The ANSI family's translation of the PC code page's bytes 0x80-0xFF: box-drawing characters
// become line-drawing glyph numbers, everything else stays.
extern const std::array<std::uint8_t, 128> OemGraphicsTable;
// The code of each line-drawing glyph number in the fonts "Terminal" and "MS LineDraw".
extern const std::array<std::uint8_t, 32> LineDrawingFontTable;

// The first row of a table whose text equals the given text exactly (and, when `count` is not
// negative, whose parameter count equals it), or -1.
int FindVtCommand(std::span<const VtCommandRow> table, const char* text, int length,
                  int count = -1);
