/*
 * Translates between bytes and pairs of a set selector and a display character, and picks checksum
 * characters. Four range lists are expanded at compile time into decoding tables, one for each
 * set. The encoding direction is derived from them: every byte is first assigned to one set, and
 * its display character is then found by searching that set's decoding table backwards. The two
 * directions have to stay in step, so a change to a range list also calls for a look at the group
 * tests that assign the bytes.
 */
#include "termora/engine/filetransfer/CutCodec.h"

#include <array>

namespace {

// Both ends are included; a single character has equal ends.
struct Range
{
    std::uint8_t firstDisplay;
    std::uint8_t lastDisplay;
    std::uint8_t firstByte; // the byte of firstDisplay; the next ones follow in order
};

using Table = std::array<std::uint8_t, 256>;

// In the range {0x81, 0x89, 0x61}, display 0x83 gives 0x61 + 2 = 0x63. Display values outside the
// ranges keep 0.
template <std::size_t N>
constexpr Table MakeTable(const Range (&ranges)[N])
{
    Table table {};
    // The int counter lets a range end at 0xFF without wrapping round.
    for (const Range& range : ranges)
        for (int display = range.firstDisplay; display <= range.lastDisplay; ++display)
            table[std::size_t(display)] = std::uint8_t(range.firstByte + (display - range.firstDisplay));
    return table;
}

// Each range maps to itself. It lists more than InDisplayGroup claims: 0x4A decodes here, but when
// encoding it travels in the text set.
constexpr Range kDisplaySet[] = {
    {0x40, 0x40, 0x40}, {0x4A, 0x50, 0x4A}, {0x5A, 0x61, 0x5A}, {0x6A, 0x6F, 0x6A},
    {0x7A, 0x7F, 0x7A}, {0x81, 0x89, 0x81}, {0x91, 0x99, 0x91}, {0xA2, 0xA9, 0xA2},
    {0xC1, 0xC9, 0xC1}, {0xD1, 0xD9, 0xD1}, {0xE2, 0xE9, 0xE2}, {0xF0, 0xF9, 0xF0},
};
// Some of these bytes also belong to the display set. Display 0xD7 decodes to 0x50, for instance,
// yet 0x50 is encoded as itself.
constexpr Range kTextSet[] = {
    {0x40, 0x40, 0x20}, {0x4B, 0x4B, 0x2E}, {0x4C, 0x4C, 0x2A}, {0x4D, 0x4D, 0x28},
    {0x4E, 0x4E, 0x2B}, {0x50, 0x50, 0x26}, {0x5D, 0x5D, 0x29}, {0x60, 0x60, 0x2D},
    {0x61, 0x61, 0x2F}, {0x6B, 0x6B, 0x2C}, {0x6C, 0x6C, 0x25}, {0x6D, 0x6D, 0x27},
    {0x6E, 0x6E, 0x3B}, {0x6F, 0x6F, 0x3F}, {0x7A, 0x7A, 0x3A}, {0x81, 0x89, 0x61},
    {0x91, 0x99, 0x6A}, {0xA2, 0xA9, 0x73}, {0xC1, 0xC9, 0x41}, {0xD1, 0xD9, 0x4A},
    {0xE2, 0xE9, 0x53}, {0xF0, 0xF9, 0x30},
};
constexpr Range kControlSet[] = {
    {0x4B, 0x4B, 0x1E}, {0x4C, 0x4C, 0x1A}, {0x4D, 0x4D, 0x7E}, {0x4E, 0x4E, 0x1B},
    {0x50, 0x50, 0x7C}, {0x5D, 0x5D, 0x7F}, {0x60, 0x60, 0x1D}, {0x61, 0x61, 0x1F},
    {0x6B, 0x6B, 0x1C}, {0x6C, 0x6C, 0x7B}, {0x6D, 0x6D, 0x7D}, {0xC2, 0xC9, 0x01},
    {0xD1, 0xD9, 0x09}, {0xE2, 0xE9, 0x12}, {0xF0, 0xF2, 0x3C}, {0xF4, 0xF9, 0xFA},
};
constexpr Range kHighSet[] = {
    {0x4B, 0x4B, 0xBE}, {0x4C, 0x4C, 0xBA}, {0x4D, 0x4D, 0x9E}, {0x4E, 0x4E, 0xBB},
    {0x50, 0x50, 0x9C}, {0x5D, 0x5D, 0x9F}, {0x60, 0x60, 0xBD}, {0x61, 0x61, 0xBF},
    {0x6B, 0x6B, 0xBC}, {0x6D, 0x6D, 0x9D}, {0x6E, 0x6E, 0x9B}, {0x7A, 0x7A, 0x9A},
    {0x81, 0x81, 0x80}, {0x83, 0x88, 0xCA}, {0x89, 0x89, 0xC0}, {0x92, 0x98, 0x8A},
    {0xA2, 0xA7, 0xDA}, {0xA8, 0xA8, 0xD0}, {0xC1, 0xC1, 0xA0}, {0xC2, 0xC2, 0xA1},
    {0xC3, 0xC8, 0xEA}, {0xC9, 0xC9, 0xE0}, {0xD1, 0xD1, 0xE1}, {0xD2, 0xD7, 0xAA},
    {0xD8, 0xD8, 0xB0}, {0xD9, 0xD9, 0xB1}, {0xE2, 0xE9, 0xB2}, {0xF1, 0xF4, 0x21},
    {0xF5, 0xF6, 0x5B}, {0xF8, 0xF9, 0x5E},
};

constexpr Table kDecodeDisplay = MakeTable(kDisplaySet);
constexpr Table kDecodeText = MakeTable(kTextSet);
constexpr Table kDecodeControl = MakeTable(kControlSet);
constexpr Table kDecodeHigh = MakeTable(kHighSet);

// Which set each byte travels in: the display set's bytes travel as themselves.
constexpr bool InDisplayGroup(int byte)
{
    // Tested first in MakeEncoding, so a byte that another set could also carry goes out in this
    // one.
    return byte == 0x40 || (byte >= 0x4B && byte <= 0x4E) || byte == 0x50 || byte == 0x5D
        || byte == 0x60 || byte == 0x61 || (byte >= 0x6B && byte <= 0x6F) || byte == 0x7A
        || (byte >= 0x81 && byte <= 0x89) || (byte >= 0x91 && byte <= 0x99)
        || (byte >= 0xA2 && byte <= 0xA9) || (byte >= 0xC1 && byte <= 0xC9)
        || (byte >= 0xD1 && byte <= 0xD9) || (byte >= 0xE2 && byte <= 0xE9)
        || (byte >= 0xF0 && byte <= 0xF9);
}

constexpr bool InTextGroup(int byte)
{
    // The gaps matter: 0x50 and 0x61 have an entry in the text table but are already taken by the
    // display group.
    return byte == 0x20 || (byte >= 0x25 && byte <= 0x3B) || byte == 0x3F
        || (byte >= 0x41 && byte <= 0x4A) || byte == 0x4F || (byte >= 0x51 && byte <= 0x5A)
        || (byte >= 0x62 && byte <= 0x6A) || (byte >= 0x70 && byte <= 0x79);
}

constexpr bool InControlGroup(int byte)
{
    // Includes the zero byte, although the control table has no entry for it; MakeEncoding gives
    // it a display character at the end.
    return byte <= 0x1F || (byte >= 0x3C && byte <= 0x3E) || (byte >= 0x7B && byte <= 0x7F)
        || byte >= 0xFA;
}

// Both arrays are indexed by the byte to send: the selector it needs, and the display character
// that stands for it under that selector.
struct Encoding
{
    std::array<char, 256> set {};
    Table display {};
};

constexpr Encoding MakeEncoding()
{
    Encoding encoding {};
    for (int byte = 0; byte < 256; ++byte) {
        if (InDisplayGroup(byte)) {
            encoding.set[std::size_t(byte)] = CutCodec::kSetDisplay;
            encoding.display[std::size_t(byte)] = std::uint8_t(byte);
        } else if (InTextGroup(byte)) {
            encoding.set[std::size_t(byte)] = CutCodec::kSetText;
        } else if (InControlGroup(byte)) {
            encoding.set[std::size_t(byte)] = CutCodec::kSetControl;
        } else {
            // Whatever the three tests leave over, 0x80 for example.
            encoding.set[std::size_t(byte)] = CutCodec::kSetHigh;
        }
    }
    // The other sets' display characters: the inverse of their decoding.
    const auto invert = [&encoding](const Table& table, char set) {
        // Display characters below 0x40 are not used for sending.
        for (int display = 0x40; display < 256; ++display) {
            // Unlisted display values read as 0 here. While the control table is inverted, the
            // first of them is entered for byte 0, and the assignment after the three calls
            // replaces it.
            const std::uint8_t byte = table[std::size_t(display)];
            // The set test skips bytes assigned elsewhere, and the zero test keeps the lowest
            // display character when several decode to the same byte.
            if (encoding.set[byte] == set && encoding.display[byte] == 0)
                encoding.display[byte] = std::uint8_t(display);
        }
    };
    invert(kDecodeText, CutCodec::kSetText);
    invert(kDecodeControl, CutCodec::kSetControl);
    invert(kDecodeHigh, CutCodec::kSetHigh);
    // A zero byte: a display character the control set does not list ("A").
    encoding.display[0] = 0xC1;
    // Decoding the pair stored for a byte gives that byte back. For 0 it works because 0xC1 is
    // unlisted in the control table and therefore decodes to 0.
    return encoding;
}

constexpr Encoding kEncoding = MakeEncoding();

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz&-.,:+ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
// 64 characters, one for each six-bit value, plus the closing NUL.
static_assert(sizeof(kAlphabet) == 65);

} // namespace

bool CutCodec::IsSelector(char character)
{
    return character == kSetDisplay || character == kSetText || character == kSetControl
        || character == kSetHigh;
}

// -1 means that `set` is no selector. A display character the set does not list gives 0, the same
// result as a real zero byte, so the caller cannot tell them apart.
int CutCodec::Decode(char set, std::uint8_t display)
{
    switch (set) {
    case kSetDisplay: return kDecodeDisplay[display];
    case kSetText: return kDecodeText[display];
    case kSetControl: return kDecodeControl[display];
    case kSetHigh: return kDecodeHigh[display];
    default: return -1;
    }
}

// Goes together with DisplayOf: the display character has its meaning only under this selector.
char CutCodec::SetOf(std::uint8_t byte)
{
    return kEncoding.set[byte];
}

std::uint8_t CutCodec::DisplayOf(std::uint8_t byte)
{
    return kEncoding.display[byte];
}

char CutCodec::ChecksumCharacter(unsigned value)
{
    // The mask keeps the low six bits, so any value is a valid index: 27 gives "-", 63 gives "5",
    // and 64 starts again at "a".
    return kAlphabet[value & 0x3F];
}
