#pragma once
// The drawing flags every terminal family passes with a cell to ScreenRenderer::DrawCellRun.

#include <cstdint>

namespace drawflag {
constexpr std::uint16_t Blink = 0x0001;
constexpr std::uint16_t Reverse = 0x0002;
constexpr std::uint16_t Underscore = 0x0004;
constexpr std::uint16_t NonDisplay = 0x0008;
constexpr std::uint16_t DoubleHeight = 0x0020;
constexpr std::uint16_t DoubleWidth = 0x0040;
// Only the families' colour choice reads it.
constexpr std::uint16_t Intensified = 0x0080;
// A line along the top of the cell (3270 DUP and Field Mark).
constexpr std::uint16_t TopMark = 0x0100;
constexpr std::uint16_t ColumnSeparator = 0x0200;
constexpr std::uint16_t GraphicEscape = 0x0400;
constexpr std::uint16_t FieldAttribute = 0x0800;
// The character takes two cells.
constexpr std::uint16_t DoubleByte = 0x1000;
// The bits a blank shows, whatever its colours: a blank joins a run that agrees in these.
constexpr std::uint16_t BlankVisible = Reverse | Underscore | TopMark | ColumnSeparator;
} // namespace drawflag
