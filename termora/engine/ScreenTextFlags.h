#pragma once
// The options of a screen-text read (the GetText and GetTextAt slots of the terminal families,
// WinHLLAPI's copy functions, DDE items): one set of bit values for every family. A family may
// give a bit no meaning; the values never differ between families.

#include <cstdint>

namespace screentext {

using Flags = std::uint32_t;

// Stop at the next field attribute (3270: and wrap at the screen end).
constexpr Flags kStopAtField = 0x1;
// A field attribute position gives a TAB.
constexpr Flags kAttributeAsTab = 0x2;
// A run of two or more blanks gives one TAB.
constexpr Flags kCompressBlanks = 0x4;
// The content of non-display fields is shown.
constexpr Flags kShowNonDisplay = 0x20000;
// Non-display cells give zeros instead of blanks (5250).
constexpr Flags kNonDisplayNulls = 0x4000000;
// A field attribute position gives its attribute byte (the 3270 with 0xC0 added).
constexpr Flags kAttributeBytes = 0x8000000;
// Copies: characters whole (a double-width character once for its two cells, combining marks
// kept) instead of one character per cell.
constexpr Flags kWholeCharacters = 0x10000000;

} // namespace screentext
