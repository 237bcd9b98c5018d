#pragma once
// Terminal family codes and groups, as sessions, profiles and the terminal families compare them.
// Constants only, so that every family's library reads them without linking the model; the names
// of the families and groups are TerminalFamilies.h's.

#include <cstdint>

// A family code as sessions hold it: bit 0x10 marks the 3270 group, 0x20 the 5250 group and
// 0x100 the character families.
using TerminalFamily = std::uint32_t;

constexpr std::uint32_t kFamily3278 = 16;        // IBM 3278 display
constexpr std::uint32_t kFamily3279 = 17;        // IBM 3279 colour display
constexpr std::uint32_t kFamily3287 = 18;        // IBM 3287 printer
constexpr std::uint32_t kFamily5250 = 32;        // IBM 5250 display
constexpr std::uint32_t kFamily5250Printer = 34; // IBM 5250 printer
// Plain network virtual terminal: the family every 3270 and 5250 session starts in, and the one a
// session falls back to when the host leaves record mode. No terminal model names it.
constexpr std::uint32_t kFamilyNvt = 257;
constexpr std::uint32_t kFamilyAnsi = 258;
constexpr std::uint32_t kFamilyVt100 = 259;
constexpr std::uint32_t kFamilyVt220 = 260;
// The highest family code; terminal models of higher codes are refused.
constexpr std::uint32_t kFamilyLast = kFamilyVt220;

constexpr bool IsFamilyIn3270Group(TerminalFamily family) { return (family & 0x10) != 0; }
constexpr bool IsFamilyIn5250Group(TerminalFamily family) { return (family & 0x20) != 0; }
constexpr bool IsCharacterFamily(TerminalFamily family) { return (family & 0x100) != 0; }
// The families whose data arrive as records ended by IAC EOR.
constexpr bool IsRecordFamily(TerminalFamily family)
{
    return family == kFamily3278 || family == kFamily3279 || family == kFamily3287
        || family == kFamily5250 || family == kFamily5250Printer;
}

// Group codes are the lowest family code of the group.
constexpr std::uint32_t kGroup3270 = 16;
constexpr std::uint32_t kGroup5250 = 32;
constexpr std::uint32_t kGroupVt = 258;
// Colour schemes and keyboard maps record the VT group as this type, not as kGroupVt.
constexpr std::uint32_t kGroupTypeVt = 259;
