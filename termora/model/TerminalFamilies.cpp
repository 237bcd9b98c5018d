/*
 * Answers lookups of terminal families and groups by scanning two small constant tables. A family
 * code leads to its row, and that row's group code picks the group's name from the second table.
 */
#include "termora/model/TerminalFamilies.h"

#include <QLatin1StringView>

namespace {

struct FamilyRow
{
    std::uint32_t family;
    QLatin1StringView name;
    std::uint32_t group;
};

constexpr FamilyRow kFamilies[] = {
    {kFamily3278, QLatin1StringView("3278"), kGroup3270},
    {kFamily3279, QLatin1StringView("3279"), kGroup3270},
    {kFamily3287, QLatin1StringView("3270P"), kGroup3270},
    {kFamily5250, QLatin1StringView("5250"), kGroup5250},
    {kFamily5250Printer, QLatin1StringView("5250P"), kGroup5250},
    {kFamilyAnsi, QLatin1StringView("ANSI"), kGroupVt},
    {kFamilyVt100, QLatin1StringView("VT100"), kGroupVt},
    {kFamilyVt220, QLatin1StringView("VT220"), kGroupVt},
};

struct GroupRow
{
    std::uint32_t group;
    QLatin1StringView name;
    std::uint32_t recordedType; // what GetGroupFromName gives for the name
};

// The VT row alone records another number than its group: "VT100" gives 259, not 258. As 259 is
// also a family code, GetGroupName(259) still finds group 258 and gives "VT100" back.
constexpr GroupRow kGroups[] = {
    {kGroup3270, QLatin1StringView("3270"), kGroup3270},
    {kGroup5250, QLatin1StringView("5250"), kGroup5250},
    {kGroupVt, QLatin1StringView("VT100"), kGroupTypeVt},
};

// The result points into the constant table, so it stays valid. Null means no row, as for
// kFamilyNvt (257), which therefore has an empty name and group 0.
const FamilyRow* FindFamily(std::uint32_t family)
{
    for (const FamilyRow& row : kFamilies) {
        if (row.family == family)
            return &row;
    }
    return nullptr;
}

} // namespace

std::uint32_t GetFamilyFromName(const QString& name)
{
    for (const FamilyRow& row : kFamilies) {
        if (name == row.name)
            return row.family;
    }
    return 0;
}

QString GetFamilyName(std::uint32_t family)
{
    const FamilyRow* row = FindFamily(family);
    return row ? QString(row->name) : QString();
}

std::uint32_t GetFamilyGroup(std::uint32_t family)
{
    const FamilyRow* row = FindFamily(family);
    return row ? row->group : 0;
}

QString GetGroupName(std::uint32_t family)
{
    // Family 17 gives group 16 and so "3270". An unknown family gives 0, which no group row has,
    // and the loop runs out.
    const std::uint32_t group = GetFamilyGroup(family);
    for (const GroupRow& row : kGroups) {
        if (row.group == group)
            return QString(row.name);
    }
    return QString();
}

std::uint32_t GetGroupFromName(const QString& name)
{
    for (const GroupRow& row : kGroups) {
        if (name == row.name)
            return row.recordedType;
    }
    return 0;
}
