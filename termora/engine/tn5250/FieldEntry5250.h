#pragma once
// FieldEntry5250: one input field of the 5250 format table, as a Start of Field order defined it.
//
// Addresses are cell numbers from 0 in row-major order. The FCWs are kept as received (high byte
// first in the 16-bit value); 0 means the field has none of that kind.

#include <cstdint>

struct FieldEntry5250
{
    // The field's own data cells (the cell after its attribute through its last cell).
    std::int16_t first = 0;
    std::int16_t last = 0;
    std::int16_t length = 0;
    // The whole field: the own span, or for a segment of a continued field the entire field's.
    std::int16_t wholeFirst = 0;
    std::int16_t wholeLast = 0;
    std::int16_t wholeLength = 0;
    // Field format word: first byte 01xxxxxx (0x20 bypass, 0x10 DUP, 0x08 MDT, low 3 bits the
    // field type), second byte (0x80 auto-enter, 0x40 field exit required, 0x20 monocase, 0x08
    // mandatory entry, low 3 bits the fill mode).
    std::uint8_t ffw[2] {};
    std::uint16_t resequencing = 0;    // 0x80nn: nn the next field to read, 1-based
    std::uint16_t magneticStripe = 0;  // 0x8101 or 0x8103
    std::uint16_t lightPen = 0;        // 0x8102 or 0x8103
    std::uint16_t transparency = 0;    // 0x84nn
    std::uint16_t forwardEdge = 0;     // 0x8501
    std::uint16_t cursorProgression = 0; // 0x88nn: nn the field the cursor goes to next
    std::uint16_t highlightedEntry = 0;  // 0x89nn: nn the attribute while the cursor is inside
    std::uint16_t selfCheck = 0;       // 0xB1A0 modulus 10, 0xB140 modulus 11
    std::uint16_t ideographic = 0;     // 0x82nn, only on a double-byte code page
    std::uint16_t continued = 0;       // 0x8601 first segment, 0x8603 middle, 0x8602 last
    std::uint16_t wordWrap = 0;        // 0x8680
    // Own index in the table and the index of the first segment of its continued field.
    std::int32_t index = 0;
    std::int32_t firstSegment = 0;
    std::uint8_t attribute = 0;
    // The attribute saved while a highlighted-entry attribute is shown (0 = none).
    std::uint8_t savedAttribute = 0;

    static constexpr std::uint8_t kBypass = 0x20;
    static constexpr std::uint8_t kMdt = 0x08;
    static constexpr std::uint8_t kSignedNumeric = 0x07;

    bool Bypass() const { return (ffw[0] & kBypass) != 0; }
    bool Modified() const { return (ffw[0] & kMdt) != 0; }
    bool SignedNumeric() const { return (ffw[0] & 0x07) == kSignedNumeric; }
};
