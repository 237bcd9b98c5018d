#include "termora/engine/connection/SshTerminalName.h"

#include <gtest/gtest.h>

namespace {

TEST(SshTerminalNameTest, TheNameAUnixHostKnowsForEachProfile)
{
    const struct
    {
        TerminalFamily family;
        const char* telnetTypes;
        const char* expected;
    } cases[] = {
        // The built-in models' lists begin with the database's own name.
        {kFamilyVt220, "vt220;DEC-VT220", "vt220"},
        {kFamilyVt100, "vt100;DEC-VT100", "vt100"},
        {kFamilyAnsi, "ansi;ANSI", "ansi"},
        // A custom screen size: the name a Telnet host settles on after its first try.
        {kFamilyVt220, "DEC-VT220", "vt220"},
        {kFamilyVt100, "DEC-VT100", "vt100"},
        {kFamilyAnsi, "ANSI", "ansi"},
        {kFamilyVt220, "VT220", "vt220"},
        // What the user typed, when a host can know it.
        {kFamilyVt220, "xterm-256color", "xterm-256color"},
        {kFamilyVt220, " linux ;vt220", "linux"},
        {kFamilyVt220, "DEC-VT100", "vt100"},
        // A typed name goes as typed: terminfo names are case-sensitive.
        {kFamilyVt220, "Eterm", "Eterm"},
        {kFamilyAnsi, "Eterm;ansi", "Eterm"},
        {kFamilyVt100, "DEC-VT100;Eterm", "Eterm"},
        {kFamilyVt220, "XTERM", "XTERM"},
        // The program's names in capitals are lowered wherever they stand in the list.
        {kFamilyAnsi, "DEC-VT100;ANSI", "ansi"},
        {kFamilyVt100, "VT100;Eterm", "vt100"},
        // Nothing a host knows: the family's own name.
        {kFamilyVt220, "DEC-VT220;DEC-VT100", "vt220"},
        {kFamilyVt100, "", "vt100"},
        // Not a character family: the profile's name as it is.
        {kFamily3279, "IBM-3278-2-E", "IBM-3278-2-E"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.telnetTypes);
        EXPECT_EQ(SshTerminalName(row.family, QString::fromLatin1(row.telnetTypes)).toStdString(),
                  row.expected);
    }
}

} // namespace
