// The 3270 family's text reading: the characters of cells as copy, the session log, DDE, scripts
// and WinHLLAPI read them, and the graphic-escape character tables.
#include "termora/engine/tn3270/Tn3270Family.h"
#include "termora/engine/tn3270/Tn3270Codes.h"

#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/screen/RectangleText.h"
#include "termora/engine/screen/ScreenPainter.h"

#include <algorithm>
#include <array>

namespace {

// The characters the graphic-escape set shows for the codes 0x40 to 0xFF (0x0020: no glyph).
constexpr std::array<char16_t, 192> kGraphicEscapeText = {
    0x0020, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050,
    0x0051, 0x0052, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0053, 0x0054,
    0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x25C6, 0x22C0, 0x00A8, 0x233B, 0x2378, 0x2377, 0x22A2, 0x22A3, 0x2228, 0x0020, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x007E, 0x0020, 0x0020, 0x0020, 0x0020, 0x2502, 0x0020, 0x0020,
    0x0020, 0x0020, 0x2191, 0x2193, 0x2264, 0x2308, 0x230A, 0x2192, 0x2395, 0x258C, 0x2590, 0x2580,
    0x2584, 0x25A0, 0x0020, 0x0020, 0x0020, 0x0020, 0x2283, 0x2282, 0x00A4, 0x25CB, 0x00B1, 0x2190,
    0x203E, 0x00B0, 0x2500, 0x2022, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x22C2, 0x22C3,
    0x22A5, 0x005B, 0x2265, 0x2218, 0x03B1, 0x03B5, 0x03B9, 0x03C1, 0x03C9, 0x0020, 0x002A, 0x005C,
    0x00F7, 0x0020, 0x2207, 0x2206, 0x22A4, 0x005D, 0x2260, 0x2502, 0x007B, 0x207D, 0x002B, 0x220E,
    0x2514, 0x250C, 0x251C, 0x2534, 0x00A7, 0x0020, 0x2372, 0x2371, 0x2337, 0x233D, 0x2342, 0x2349,
    0x007D, 0x207E, 0x002D, 0x253C, 0x2518, 0x2510, 0x2524, 0x252C, 0x00B6, 0x0020, 0x2336, 0x0021,
    0x2352, 0x234B, 0x235E, 0x235D, 0x2261, 0x2081, 0x2082, 0x2083, 0x2364, 0x2365, 0x236A, 0x20AC,
    0x0020, 0x0020, 0x233F, 0x2340, 0x2235, 0x2296, 0x2339, 0x2355, 0x2070, 0x00B9, 0x00B2, 0x00B3,
    0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079, 0x0020, 0x236B, 0x2359, 0x235F, 0x234E, 0x0020,
};

// The byte drawn for the codes 0x40 to 0xFF when the font has no glyph: a letter, a symbol, or a
// line-drawing code (below 0x20, or a digit 0x30 to 0x34).
constexpr std::array<std::uint8_t, 192> kGraphicEscapeFallback = {
    0x20, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x01, 0x5E, 0x22, 0x20, 0x20, 0x20, 0x20, 0x20, 0x76, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x98, 0x20, 0x20, 0x20, 0x20, 0x19, 0x20, 0x20, 0x20, 0x20, 0x5E, 0x76, 0x1A, 0x20, 0x20, 0x3E,
    0x20, 0x30, 0x31, 0x32, 0x33, 0x34, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xB1, 0x3C,
    0x10, 0x07, 0x12, 0x36, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x5B, 0x1B, 0x07,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xD7, 0x5C, 0xF7, 0x20, 0x76, 0x5E, 0x20, 0x5D, 0x1D, 0x19,
    0x7B, 0x20, 0x20, 0x35, 0x0E, 0x0D, 0x15, 0x17, 0xA7, 0x20, 0x20, 0x20, 0x23, 0x20, 0x20, 0x20,
    0x7D, 0x20, 0x20, 0x0F, 0x0B, 0x0C, 0x16, 0x18, 0xB6, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x80, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0xB9, 0xB2, 0xB3, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
};

// A graphic-escape cell as plain text: the line-drawing codes become "+", "-" and "|", every
// other graphic-escape character a blank (the text has no APL set).
char16_t GraphicEscapeText(std::uint8_t code)
{
    // The cases are the line-drawing bytes of the fallback table, which the one-argument
    // MapGraphicEscape prefers over Unicode. Code 0xC4 gives 0x0E (14) and so "+", 0xA2 gives 0x12
    // (18) and "-", 0xC6 gives 0x15 (21) and "|". A change to those table bytes changes this
    // switch too.
    switch (Tn3270Family::MapGraphicEscape(code)) {
    case 11: case 12: case 13: case 14: case 15: case 23: case 24: return u'+';
    case 16: case 17: case 18: case 19: case 20: return u'-';
    case 21: case 22: case 25: return u'|';
    default: return u' ';
    }
}

// Colour bits of a colour code's low nibble (1 blue to 7 white) in a character attribute byte.
std::uint8_t ForegroundBits(std::uint8_t code)
{
    // Red and blue trade places between the two numberings: code 0xF2 has low bits 2 and gives
    // 0x04, while 0xF1 gives 0x01. A code whose low three bits are zero, such as 0x00 or 0xF8,
    // adds no colour.
    static constexpr std::uint8_t bits[8] = {0x00, 0x01, 0x04, 0x05, 0x02, 0x03, 0x06, 0x07};
    return bits[code & 0x07];
}

std::uint8_t BackgroundBits(std::uint8_t code)
{
    // The same order as the foreground table, shifted up four bits, so that both results can be
    // joined with OR without overlapping.
    static constexpr std::uint8_t bits[8] = {0x00, 0x10, 0x40, 0x50, 0x20, 0x30, 0x60, 0x70};
    return bits[code & 0x07];
}

bool NonDisplay(int attribute)
{
    // The mask drops the unrelated attribute bits first, so protection or the modified flag has no
    // influence on whether text is hidden.
    return (attribute & tn3270::FaDisplayMask) == tn3270::FaNonDisplay;
}

} // namespace

char16_t Tn3270Family::MapGraphicEscape(std::uint8_t code)
{
    // Both tables start at 0x40, so a lower code would index before their beginning; 0xFF reaches
    // index 191, the last entry.
    if (code < 0x40)
        return u' ';
    const std::uint8_t fallback = kGraphicEscapeFallback[code - 0x40];
    // The fallback byte wins here, and Unicode fills in only where that byte is a blank: 0xC4
    // gives 0x0E, but 0x73 has no fallback and gives 0x233B. The result can therefore be a
    // line-drawing code below 0x20 rather than a printable character.
    return fallback != 0x20 ? char16_t(fallback) : kGraphicEscapeText[code - 0x40];
}

// The drawing variant turns the preference round: Unicode first, the fallback byte when the
// painter's font lacks the glyph. Code 0xC4 becomes 0x2514 with a glyph and 0x0E without one.
char16_t Tn3270Family::MapGraphicEscape(std::uint8_t code, ScreenPainter& painter)
{
    if (code < 0x40)
        return u' ';
    const char16_t text = kGraphicEscapeText[code - 0x40];
    if (text != u' ' && painter.HasGlyph(text))
        return text;
    return char16_t(kGraphicEscapeFallback[code - 0x40]);
}

// Appends the text and returns the number of characters added, which can differ from the number of
// cells. A currentAttribute of 0 asks for a lookup; on return it holds the last attribute met, so
// a following call can carry on from there. Refused arguments return 0 and leave both text and
// currentAttribute as they were.
int Tn3270Family::GetTextAt(int address, int count, QString& text, int& currentAttribute,
                            int flags) const
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (address < 0 || address >= size || int(cells.size()) < size || count <= 0)
        return 0;
    const bool words = flags & TextAttributeWords;
    const bool wrap = flags & TextWrapToField;
    // With attribute words each cell yields two characters, so count is a character count: 7 reads
    // three cells and appends at most six characters.
    const int cellCount = words ? count / 2 : count;
    // Without any field the value becomes 0x40, which is displayable and nonzero, so passing it
    // back does not trigger another lookup.
    if (currentAttribute == 0) {
        const int field = FindFieldAttribute(address);
        currentAttribute = field < 0 ? 0x40 : cells[std::size_t(field)].attribute;
    }
    // Looked up even when the caller supplied the attribute, because that byte alone does not tell
    // which cell holds the field's colours and highlighting.
    const int field = FindFieldAttribute(address);
    // The extended bytes a cell without its own takes: those of its field's attribute.
    const ScreenCell* fieldCell = field < 0 ? nullptr : &cells[std::size_t(field)];

    QString out;
    for (int n = 0; n < cellCount; ++n) {
        const int a = address + n;
        // On a screen of 1920 cells, reading four from 1918 gives two characters without wrapping;
        // with it, cells 0 and 1 follow.
        if (a >= size && !wrap)
            break;
        const ScreenCell& cell = cells[std::size_t(a % size)];
        const bool isAttribute = cell.attribute != 0;
        // A wrapped read ends at the next field. The first cell is exempt, so a read may begin on
        // an attribute.
        if (isAttribute && n > 0 && wrap)
            break;
        if (isAttribute) {
            currentAttribute = cell.attribute;
            fieldCell = &cell;
        }

        // The attribute word precedes its character. A zero extended byte means "not set" and
        // falls back to the field's; an attribute cell is by now its own fieldCell.
        if (words) {
            const ScreenCell& own = cell;
            const std::uint8_t highlighting =
                own.highlighting ? own.highlighting : (fieldCell ? fieldCell->highlighting : 0);
            const std::uint8_t foreground =
                own.foreground ? own.foreground : (fieldCell ? fieldCell->foreground : 0);
            const std::uint8_t background =
                own.background ? own.background : (fieldCell ? fieldCell->background : 0);
            std::uint8_t word = 0;
            // This format holds both colours and no highlighting: foreground 0xF2 on background
            // 0xF1 gives 0x14. The other holds highlighting and no background: foreground 0xF2
            // gives 0x10, or 0xD0 when underscored. Its colour part reaches at most 0x78, leaving
            // the top two bits free.
            if (flags & TextColourBytes) {
                word = BackgroundBits(background) | ForegroundBits(foreground);
            } else {
                // The colour's whole low nibble: the extended colours 0xF8-0xFF keep theirs.
                word = std::uint8_t((foreground & 0x0F) << 3);
                if (highlighting == tn3270::HlBlink)
                    word |= 0x40;
                else if (highlighting == tn3270::HlReverse)
                    word |= 0x80;
                else if (highlighting == tn3270::HlUnderscore)
                    word |= 0xC0;
            }
            out.append(QChar(word));
        }

        char16_t character = u' ';
        if (isAttribute) {
            // The attribute byte takes precedence when both flags are set; with neither, the cell
            // reads as a blank and keeps its column.
            if (flags & TextAttributeBytes)
                character = char16_t(cell.attribute | 0xC0);
            else if (flags & TextAttributeAsTab)
                character = u'\t';
        } else if (NonDisplay(currentAttribute) && !(flags & TextShowNonDisplay)) {
            // Hidden cells are handled before the double-byte test, so a hidden pair gives two
            // blanks where a visible pair gives one character.
            character = u' ';
        } else {
            const int kind = DbcsCellKind(a % size);
            // The word for this cell was already appended and has to go again, or words and
            // characters would fall out of step. A read that starts on a second half loses that
            // character.
            if (kind == 2) {
                // The pair's character came with its first half.
                if (words)
                    out.chop(1);
                continue;
            }
            const std::uint8_t code = cell.character;
            if (kind == 1) {
                // The second half is fetched even when it lies beyond the requested count, so a
                // pair at the end of a range stays whole.
                const std::uint8_t low = cells[std::size_t((a + 1) % size)].character;
                const std::uint16_t pair = std::uint16_t(code << 8 | low);
                character = pair == 0 ? u' ' : m_session.FromHost(pair);
            } else if (cell.loadedSet == 0xFF) {
                character = GraphicEscapeText(code);
            } else if (code == 0 || (code >= 0x0C && code <= 0x0F) || code == 0x15 || code == 0x19
                       || code == 0xFF) {
                // Nulls and these control codes, including the shifts 0x0E and 0x0F, occupy a
                // screen position, so a blank keeps the columns aligned.
                character = u' ';
            } else if (code == tn3270::CharDup) {
                character = u'*';
            } else if (code == tn3270::CharFieldMark) {
                character = u';';
            } else {
                character = m_session.FromHost(code);
            }
        }
        out.append(QChar(character));
    }

    // Attribute words are excluded because a word can equal a blank: foreground 0xF4 without
    // highlighting gives 0x20. Otherwise "A", three blanks and "B" become "A", a tab and "B",
    // while a single blank stays.
    if ((flags & TextCompressBlanks) && !words) {
        QString compressed;
        compressed.reserve(out.size());
        for (qsizetype i = 0; i < out.size();) {
            qsizetype end = i;
            while (end < out.size() && out[end] == u' ')
                ++end;
            if (end - i >= 2) {
                compressed.append(u'\t');
                i = end;
            } else {
                compressed.append(out[i]);
                ++i;
            }
        }
        out = compressed;
    }
    text.append(out);
    return int(out.size());
}

int Tn3270Family::GetText(int left, int top, int width, int height, QString& text, int flags,
                          bool lineEnds, const QString* statusText) const
{
    // GetTextAt halves its count for attribute words, so 80 cells must be requested as 160.
    const int perCell = (flags & TextAttributeWords) ? 2 : 1;
    return rectangletext::Append(left, top, width, height, m_session.Rows(), m_session.Columns(),
                                 lineEnds, statusText, text, [&](int address, int cells) {
                                     // Starting from 0 makes each call look up the field at its
                                     // own address instead of inheriting the attribute where the
                                     // previous one ended.
                                     int currentAttribute = 0;
                                     GetTextAt(address, cells * perCell, text, currentAttribute,
                                               flags);
                                 });
}
