#pragma once
// Terminal family codes, terminal groups and their names.
//
// Every session emulates one family; the families fall into three groups (3270, 5250, VT). Profiles
// store family names ("3279", "VT220"), colour schemes, keyboard maps and toolbars store group
// names ("3270", "5250", "VT100"). Names are compared with case.

#include <QString>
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

// "3278" 16, "3279" 17, "3270P" 18, "5250" 32, "5250P" 34, "VT100" 259, "VT220" 260, "ANSI" 258;
// any other text 0.
std::uint32_t GetFamilyFromName(const QString& name);
// The name of a family code; an empty text for a code that names no family.
QString GetFamilyName(std::uint32_t family);
// The group code of a family: 16, 32 or 258; 0 for a code that names no family.
std::uint32_t GetFamilyGroup(std::uint32_t family);
// "3270", "5250" or "VT100" for a family of that group; an empty text for any other code.
QString GetGroupName(std::uint32_t family);
// "3270" 16, "5250" 32, "VT100" 259 (the type colour schemes and keyboard maps record); else 0.
std::uint32_t GetGroupFromName(const QString& name);
