#pragma once
// FormatTable5250: the input fields of a 5250 screen in the order the host defined them, with the
// last Start of Header.

#include "termora/engine/tn5250/FieldEntry5250.h"

#include <array>
#include <cstdint>
#include <vector>

struct FormatTable5250
{
    static constexpr int kMaxFields = 256;
    // Start of Header bytes: the length byte (0 to 7), then flag byte, reserved, resequencing
    // start field number (0 = table order), error row (from 1), three command-key switch bytes.
    static constexpr int kHeaderLength = 0;
    static constexpr int kResequenceStart = 3;
    static constexpr int kErrorRow = 4;
    static constexpr int kKeySwitches = 5;
    // Flags: some field has a cursor-progression FCW; some field is a continued field.
    static constexpr std::uint16_t kCursorProgression = 0x0001;
    static constexpr std::uint16_t kContinued = 0x0002;

    std::array<std::uint8_t, 8> header {};
    std::uint16_t flags = 0;
    // At most kMaxFields entries; the field count is their number.
    std::vector<FieldEntry5250> fields;

    int FieldCount() const { return int(fields.size()); }

    // No fields, header and flags zero, the error row the last row.
    void Clear(int rows)
    {
        fields.clear();
        header = {};
        flags = 0;
        header[kErrorRow] = std::uint8_t(rows);
    }

    // The error line (0-based): the header's row, or the last row when it is 0 or off the screen.
    int ErrorRow(int rows) const
    {
        const int row = header[kErrorRow];
        return row >= 1 && row <= rows ? row - 1 : rows - 1;
    }

    // The 24-bit command-key switches: bit n-1 set means function key Fn returns no field data.
    std::uint32_t KeySwitches() const
    {
        return std::uint32_t(header[kKeySwitches]) << 16 | std::uint32_t(header[kKeySwitches + 1]) << 8
               | header[kKeySwitches + 2];
    }
};
