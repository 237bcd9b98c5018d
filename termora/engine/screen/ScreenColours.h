#pragma once
// The colours a session draws with: pairs of foreground and background, indexed by the family's
// attribute (colour-scheme entry) number.
//
// Entry 0 is the uniform background, entry 1 the status line (operator information area), and
// entry 11's foreground draws the column-separator marks.

#include <QColor>
#include <cstdint>
#include <vector>

struct ColourPair
{
    QRgb foreground = 0xFF000000;
    QRgb background = 0xFF000000;
    bool operator==(const ColourPair&) const = default;
};

namespace screencolour {
constexpr int Uniform = 0;
constexpr int StatusLine = 1;
constexpr int ColumnSeparator = 11;

// A colour word of a colour scheme (red in the low byte, then green, then blue) as an opaque QRgb.
inline QRgb FromColourWord(std::uint32_t word)
{
    return qRgb(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
                static_cast<int>((word >> 16) & 0xFF));
}
} // namespace screencolour

using ColourTable = std::vector<ColourPair>;
