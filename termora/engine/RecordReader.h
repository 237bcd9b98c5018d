#pragma once
// RecordReader: the read position in one host record and the reads of the orders it carries, for
// the record families' order loops (the 3270 write and structured fields, the 5250 Write To
// Display). A family asks Has before it reads: the reads after a true Has stay within the record,
// and what a short record costs (a trace line, a negative response) is the family's own. A read
// past the record's end gives zeros and does not move the position past the end, so a missing
// Has cannot read outside the record.
//
// Addresses: a 3270 buffer address is two bytes, 12-bit coded (the first byte's top bits 01 or
// 11: six low bits from each byte) or 14-bit binary (top bits 00); a 5250 address is a row byte
// and a column byte, both 1-based on the wire.

#include <algorithm>
#include <cstdint>

class RecordReader
{
public:
    RecordReader(const std::uint8_t* bytes, int length, int position = 0)
        : m_bytes(bytes), m_length(std::max(length, 0)), m_position(std::clamp(position, 0, m_length))
    {
    }

    int Position() const { return m_position; }
    int Length() const { return m_length; }
    bool AtEnd() const { return m_position >= m_length; }
    // The bytes from the position to the record's end.
    int Remaining() const { return m_length - m_position; }
    // Whether `count` bytes lie from the position on.
    bool Has(int count) const { return count <= Remaining(); }
    // The byte `offset` bytes past the position, not taken; 0 outside the record.
    std::uint8_t Peek(int offset = 0) const
    {
        const int at = m_position + offset;
        return at >= 0 && at < m_length ? m_bytes[at] : 0;
    }
    // Where the record's byte at the position stands (for a run of bytes taken whole).
    const std::uint8_t* Here() const { return m_bytes + m_position; }

    // One byte, taken.
    std::uint8_t Byte()
    {
        const std::uint8_t byte = Peek();
        Skip(1);
        return byte;
    }
    // Two bytes, high byte first, taken.
    std::uint16_t Word()
    {
        const std::uint16_t word = std::uint16_t(Peek() << 8 | Peek(1));
        Skip(2);
        return word;
    }
    void Skip(int count) { m_position = std::clamp(m_position + count, m_position, m_length); }
    void SkipToEnd() { m_position = m_length; }

    // A 3270 buffer address, taken: its value, which the family checks against its screen.
    int Address3270()
    {
        const int address = Address3270(Peek(), Peek(1));
        Skip(2);
        return address;
    }
    static constexpr int Address3270(std::uint8_t first, std::uint8_t second)
    {
        return first < 0x40 ? (first << 8) + second : ((first & 0x3F) << 6) + (second & 0x3F);
    }

    // A 5250 address, taken: row and column as the host gave them.
    struct RowColumn
    {
        std::uint8_t row;
        std::uint8_t column;
    };
    RowColumn Address5250()
    {
        const RowColumn address {Peek(), Peek(1)};
        Skip(2);
        return address;
    }

private:
    const std::uint8_t* m_bytes;
    int m_length;
    int m_position;
};
