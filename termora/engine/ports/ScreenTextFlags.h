#pragma once
// The options of a screen-text read (the GetText and GetTextAt slots of the terminal families,
// WinHLLAPI's copy functions, DDE items). Each bit has one meaning: the shared options mean the
// same in every family (a family may give one no meaning), and an option of one family only has a
// bit no other family reads.

#include <cstdint>

namespace screentext {

using Flags = std::uint32_t;

// ---- Shared by the families ----

// Stop at the next field attribute (3270: and wrap at the screen end; a character family, which
// has no fields, refuses the read).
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
constexpr Flags kShared = kStopAtField | kAttributeAsTab | kCompressBlanks | kShowNonDisplay
    | kNonDisplayNulls | kAttributeBytes | kWholeCharacters;

// ---- One family's own ----

// 3270: an attribute word before each cell's character.
constexpr Flags k3270AttributeWords = 0x400000;
// 3270, with k3270AttributeWords: the words carry the colours.
constexpr Flags k3270ColourWords = 0x200000;
// 5250: a colour byte before each character.
constexpr Flags k5250ColourBytes = 0x20000000;
// Character families: with kCompressBlanks, blanks stay blanks.
constexpr Flags kVtKeepBlanks = 0x40000000;

} // namespace screentext
