#pragma once
// Terminal family codes, terminal groups and their names (the codes: TerminalFamilyCodes.h).
//
// Every session emulates one family; the families fall into three groups (3270, 5250, VT). Profiles
// store family names ("3279", "VT220"), colour schemes, keyboard maps and toolbars store group
// names ("3270", "5250", "VT100"). Names are compared with case.

#include "termora/model/TerminalFamilyCodes.h"

#include <QString>
#include <cstdint>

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
