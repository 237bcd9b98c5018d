#pragma once
// CutCodec: how a byte travels in a CUT (screen image) transfer. Each byte is one display
// character (an EBCDIC code) of one of four code sets; a set is entered by its selector character
// (' * ; =) in the cell before. The checksum characters come from a 64-character alphabet.
//
// Selector and alphabet characters are ASCII here: the transfer converts them to host codes by
// its code page before they go into a cell, and converts cells back before comparing them.

#include <cstdint>

class CutCodec
{
public:
    // The selector characters of the four sets, and the one that stands for no set selected.
    static constexpr char kSetDisplay = ';';
    static constexpr char kSetText = '=';
    static constexpr char kSetControl = '*';
    static constexpr char kSetHigh = '\'';
    static constexpr char kNoSet = '?';
    // The characters of an upload's end-of-file block: set "*", then "z".
    static constexpr char kEndOfFile = 'z';

    static bool IsSelector(char character);
    // The byte a display character stands for in the set (0 for a character the set does not
    // list); -1 when `set` is not one of the four selectors.
    static int Decode(char set, std::uint8_t display);
    // The set a byte travels in, and the display character it travels as there.
    static char SetOf(std::uint8_t byte);
    static std::uint8_t DisplayOf(std::uint8_t byte);
    // The checksum alphabet's character for the low six bits of the value.
    static char ChecksumCharacter(unsigned value);
};
