/*
 * Checks the lookups between terminal family codes, family names and group names. One table drives
 * the tests from code to name and back, and further cases cover names that must not match and the
 * code returned for a group name. An unknown code gives an empty name and group 0, and an unknown
 * name gives 0.
 */
#include "termora/model/TerminalFamilies.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct FamilyCase
{
    std::uint32_t family;
    const char* familyName; // empty: no family
    std::uint32_t group;
    const char* groupName;
};

// Every family, and codes next to them that name no family.
const FamilyCase kFamilyCases[] = {
    {16, "3278", 16, "3270"},  {17, "3279", 16, "3270"},    {18, "3270P", 16, "3270"},
    {32, "5250", 32, "5250"},  {34, "5250P", 32, "5250"},   {258, "ANSI", 258, "VT100"},
    {259, "VT100", 258, "VT100"}, {260, "VT220", 258, "VT100"},
    {0, "", 0, ""},            {15, "", 0, ""},             {19, "", 0, ""},
    {33, "", 0, ""},           {257, "", 0, ""},            {261, "", 0, ""},
    {0xFFFFFFFF, "", 0, ""},
};

TEST(TerminalFamiliesTest, FamilyAndGroupOfEachCode)
{
    for (const FamilyCase& c : kFamilyCases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(GetFamilyName(c.family), QString::fromLatin1(c.familyName));
        EXPECT_EQ(GetFamilyGroup(c.family), c.group);
        EXPECT_EQ(GetGroupName(c.family), QString::fromLatin1(c.groupName));
        // The reverse lookup needs a name. An empty one gives 0, which would not equal a code such
        // as 15.
        if (*c.familyName) {
            EXPECT_EQ(GetFamilyFromName(QString::fromLatin1(c.familyName)), c.family);
        }
    }
}

// The match is exact in case and blanks, and "3270" names a group, not a family.
TEST(TerminalFamiliesTest, NamesThatAreNoFamily)
{
    const char* const names[] = {"vt100", "ansi", "3270p", "3270", "VT", "5250 ", " 3278", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetFamilyFromName(QString::fromLatin1(name)), 0u);
    }
}

TEST(TerminalFamiliesTest, GroupFromName)
{
    struct Case
    {
        const char* name;
        std::uint32_t type;
    };
    const Case cases[] = {
        {"3270", 16}, {"5250", 32},
        {"VT100", 259}, // the type colour schemes and key maps record, not the group code 258
        {"vt100", 0},   {"VT220", 0}, {"ANSI", 0}, {"3278", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetGroupFromName(QString::fromLatin1(c.name)), c.type);
    }
    // A group name written and read back gives a code of the same group.
    for (std::uint32_t family : {16u, 17u, 18u, 32u, 34u, 258u, 259u, 260u})
        EXPECT_EQ(GetFamilyGroup(GetGroupFromName(GetGroupName(family))), GetFamilyGroup(family));
}

} // namespace
