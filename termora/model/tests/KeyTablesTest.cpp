// The constant key tables against the published vocabulary: row counts, sample rows of every table
// and the rules the tables keep (unique ids and names, flags, shared ids).

#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyTables.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <string>

namespace {

// A missing row becomes a marker text, so it can't be mistaken for a row that exists but holds no
// bytes: id 33147 has an empty VT52 sequence and must give an empty array, while id 33100 has no
// row at all. The bytes are taken with their length, which keeps the single zero byte of id 33179
// comparable.
QByteArray bytesOf(const CONTROLSEQUENCE* row)
{
    return row ? row->view().toByteArray() : QByteArray("<none>");
}

// The valid family numbers form four groups with one row count each: 0 has 76 rows, 16 to 18 have
// 75, 32 and 34 have 80, and 257 to 260 have 156. The cases with zero rows are neighbours of these
// groups, such as 15 and 19, and also 33, which lies between two valid numbers. An unknown family
// must give an empty table, not that of the nearest group.
TEST(KeyTablesTest, RowCountsPerFamily)
{
    const struct
    {
        std::uint32_t family;
        std::size_t rows;
    } cases[] = {
        {0, 76},   {16, 75},  {17, 75},  {18, 75}, {32, 80}, {34, 80},
        {257, 156}, {258, 156}, {259, 156}, {260, 156},
        {1, 0},    {15, 0},   {19, 0},   {33, 0},  {256, 0}, {261, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(CTermoraStatic::GetKeyFunctionTable(c.family).size(), c.rows);
    }
    // Compares addresses, not contents: families 16 and 18 must be served from the same array. Two
    // equal copies would fail here although their row counts agree.
    EXPECT_EQ(CTermoraStatic::GetKeyFunctionTable(16).data(),
              CTermoraStatic::GetKeyFunctionTable(18).data());
    EXPECT_EQ(CTermoraStatic::GetPcKeyNameTable().size(), 155u);
    EXPECT_EQ(CTermoraStatic::GetAidTable(17).size(), 30u);
    EXPECT_EQ(CTermoraStatic::GetAidTable(34).size(), 35u);
}

// Rows as the vocabulary lists them: family, name, id, flags, mnemonic.
TEST(KeyTablesTest, SampleRowsOfEveryTable)
{
    // A null mnemonic is an expectation of its own: the row must have none. The flags are raw bit
    // values, so 1 marks a repeating function and 2 the hidden CursorTo. Many samples sit where a
    // run of names or mnemonics changes its pattern, as F24 with "o", F25 with "S1", F48 with "So"
    // and F49 with "A1".
    const struct
    {
        std::uint32_t family;
        const char* name;
        std::uint32_t id;
        std::uint32_t flags;
        const char* mnemonic;
    } cases[] = {
        // General commands: no flags, no mnemonics.
        {0, "HostConnect", 32780, 0, nullptr},
        {0, "HostPrintSetup", 57606, 0, nullptr},
        {0, "HostStartOrvaneftp", 33509, 0, nullptr},
        {0, "HostSession1", 32001, 0, nullptr},
        {0, "HostSession9", 32009, 0, nullptr},
        {0, "EditPasteModeBlockWordwrap", 33393, 0, nullptr},
        {0, "EditDeselect", 57632, 0, nullptr},
        {0, "ViewStatusBar", 59393, 0, nullptr},
        {0, "ViewFullScreenOff", 33310, 0, nullptr},
        {0, "SetupFontSmaller", 32857, 0, nullptr},
        {0, "MacroCancelReplay", 33428, 0, nullptr},
        {0, "HelpTopics", 57667, 0, nullptr},
        {0, "PopupMenu", 33382, 0, nullptr},
        {0, "UserButton9", 35009, 0, nullptr},
        // 3270 keys.
        {16, "AlternateCodePage", 33314, 0, nullptr},
        {16, "Attn", 32900, 0, "AQ"},
        {16, "CentSign", 32903, 1, "S$"},
        {16, "CursorMove", 32956, 1, nullptr},
        {16, "CursorSelect", 32955, 1, "AJ"},
        {16, "Dup", 32911, 1, "Sx"},
        {16, "EditSelectionUp", 33302, 1, nullptr},
        {16, "EditSelectWord", 33308, 0, nullptr},
        {16, "FieldEnd", 32912, 0, "q"},
        {16, "Home", 32917, 0, "0"},
        {16, "InsertOn", 32960, 0, "I"},
        {16, "Null", 32963, 1, nullptr},
        {16, "PA3", 32922, 0, "z"},
        {16, "PF1", 32923, 0, "1"},
        {16, "PF9", 32931, 0, "9"},
        {16, "PF10", 32932, 0, "a"},
        {16, "PF24", 32946, 0, "o"},
        {16, "TestRequest", 32950, 0, "AC"},
        {16, "WordLeft", 32957, 1, "Az"},
        {16, "WordRightAny", 32962, 1, nullptr},
        {16, "CursorTo", 50000, 2, nullptr},
        // 5250 keys.
        {32, "Attn", 33000, 0, "AQ"},
        {32, "CentSign", 33030, 1, "S$"},
        {32, "CursorMove", 33063, 1, nullptr},
        {32, "ErrorReset", 33026, 0, "R"},
        {32, "FieldExit", 33015, 1, "AE"},
        {32, "FieldMinus", 33017, 1, "A-"},
        {32, "FieldPlus", 33018, 1, "A+"},
        {32, "F1", 33031, 0, "1"},
        {32, "F10", 33040, 0, "a"},
        {32, "F24", 33054, 0, "o"},
        {32, "Help", 33020, 0, "H"},
        {32, "Print", 33068, 0, "At"},
        {32, "RollDown/PageUp", 33025, 0, "u"},
        {32, "RollUp/PageDown", 33024, 0, "v"},
        {32, "WordLeftAny", 33069, 1, nullptr},
        {32, "CursorTo", 50000, 2, nullptr},
        // VT keys.
        {259, "Backspace", 33101, 1, "<"},
        {259, "Backtab", 33220, 1, "B"},
        {259, "CursorUpApplMode", 33132, 1, nullptr},
        {259, "CursorMove", 33292, 1, nullptr},
        {259, "DeadKey", 33313, 0, nullptr},
        {259, "Escape", 33107, 1, "Ae"},
        {259, "Hotspot", 33306, 0, nullptr},
        {259, "Keypad0", 33108, 1, nullptr},
        {259, "Keypad7ApplMode", 33140, 1, nullptr},
        {259, "Keypad9", 33117, 1, nullptr},
        {259, "KeypadMinusApplMode", 33146, 1, nullptr},
        {259, "LineFeed", 33122, 1, "N"},
        {259, "Null", 33179, 1, nullptr},
        {259, "PF4", 33126, 1, "A4"},
        {259, "ScrollEnd", 33298, 1, nullptr},
        {259, "F9", 33155, 1, "9"},
        {259, "F14", 33160, 1, "e"},
        {259, "F15(Help)", 33161, 1, "f"},
        {259, "F16(Do)", 33162, 1, "g"},
        {259, "F20", 33166, 1, "k"},
        {259, "F21", 33180, 1, "l"},
        {259, "F24", 33183, 1, "o"},
        {259, "F25", 33184, 1, "S1"},
        {259, "F34", 33193, 1, "Sa"},
        {259, "F48", 33207, 1, "So"},
        {259, "F49", 33208, 1, "A1"},
        {259, "F60", 33219, 1, "Ac"},
        {259, "UDK1", 33222, 1, nullptr},
        {259, "UDK20", 33241, 1, nullptr},
        {259, "Home(Find)", 33169, 1, "0"},
        {259, "Del(VT220)", 33168, 1, "AD"},
        {259, "TelnetInterruptProcess", 33178, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " " + c.name);
        // The row is looked up by id alone and its name compared afterwards, so an id attached to
        // the wrong function shows up as a name mismatch. The check for null has to be an ASSERT
        // because the lines below dereference the row; it ends the whole test, so later samples
        // aren't tried after a missing one.
        const KEYFUNCTION* row = CTermoraStatic::FindKeyFunction(c.family, c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->flags, c.flags);
        // Null and an empty string are kept apart: a sample without a mnemonic demands a null
        // pointer, and a row with "" would fail. The other branch compares the characters, since
        // equal literals need not share an address.
        if (c.mnemonic)
            EXPECT_STREQ(row->mnemonic, c.mnemonic);
        else
            EXPECT_EQ(row->mnemonic, nullptr);
    }
}

// Pins the order of the rows at both ends, which the lookups by id can't see. A row added in front
// of the first or behind the last must be entered here too.
TEST(KeyTablesTest, TablesStartAndEndAsListed)
{
    const struct
    {
        std::uint32_t family;
        const char* first;
        const char* last;
    } cases[] = {
        {0, "HostConnect", "UserButton9"},
        {16, "AlternateCodePage", "CursorTo"},
        {32, "AlternateCodePage", "CursorTo"},
        {258, "Backspace", "TelnetInterruptProcess"},
    };
    for (const auto& c : cases) {
        const auto table = CTermoraStatic::GetKeyFunctionTable(c.family);
        // Calling front() or back() on an empty table is undefined, so the test must stop here if
        // a family has no rows.
        ASSERT_FALSE(table.empty());
        EXPECT_STREQ(table.front().name, c.first);
        EXPECT_STREQ(table.back().name, c.last);
    }
}

// Walks every row of one family per group, where the sample tests look at chosen rows. Ids and
// names must be unique within a family only: both sets are created anew for each family, because
// the same id may appear in several, such as 33314 in the 3270 and 5250 tables.
TEST(KeyTablesTest, IdsAndNamesAreUniqueAndFlagsAsStated)
{
    for (std::uint32_t family : {0u, 16u, 32u, 259u}) {
        SCOPED_TRACE(family);
        QSet<std::uint32_t> ids;
        QSet<QString> names;
        for (const KEYFUNCTION& row : CTermoraStatic::GetKeyFunctionTable(family)) {
            SCOPED_TRACE(row.name);
            EXPECT_FALSE(ids.contains(row.id));
            ids.insert(row.id);
            // Names are compared in lower case, so two names that differ only in case count as
            // duplicates.
            const QString name = QString::fromLatin1(row.name).toLower();
            EXPECT_FALSE(names.contains(name));
            names.insert(name);
            // Clears the two known bits and expects nothing to remain. CursorTo with flags 2
            // passes, as 2 is the hidden bit; a row with flags 4 would fail. A new flag must be
            // added to this mask before a table may use it.
            EXPECT_EQ(row.flags & ~(kKeyFunctionRepeats | kKeyFunctionHidden), 0u);
            // Only CursorTo is hidden from the key mapper.
            EXPECT_EQ((row.flags & kKeyFunctionHidden) != 0, QByteArray(row.name) == "CursorTo");
            // General commands must have no flag at all, which is stricter than the mask above.
            if (family == 0) {
                EXPECT_EQ(row.flags, 0u);
                EXPECT_EQ(row.mnemonic, nullptr);
            }
            // In the VT table the flags must match exactly: 0 for the three names listed and the
            // repeat bit for the rest. As the check above wants the hidden bit on CursorTo, this
            // also keeps CursorTo out of the VT table.
            if (family == 259) {
                const QByteArray name = row.name;
                const bool noRepeat = name == "DeadKey" || name == "EditSelectWord"
                                      || name == "Hotspot";
                EXPECT_EQ(row.flags, noRepeat ? 0u : kKeyFunctionRepeats);
            }
        }
    }
}

// An id used by several families must mean the same function in each, so code that holds only the
// id gets the same name whichever of them is active. Families 17, 34 and 260 are asked here, which
// also tries group members that the sample rows don't use.
TEST(KeyTablesTest, SharedIdsHaveTheSameNameInEveryFamily)
{
    const struct
    {
        std::uint32_t id;
        const char* name;
        bool vt;
    } cases[] = {
        {33314, "AlternateCodePage", false}, {33311, "EditSelectField", false},
        {33312, "EditSelectEof", false},     {50000, "CursorTo", false},
        {33313, "DeadKey", true},            {33302, "EditSelectionUp", true},
        {33305, "EditSelectionRight", true}, {33308, "EditSelectWord", true},
        {33306, "Hotspot", true},            {33307, "ToggleCrossHairCursor", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTermoraStatic::GetFunctionName(17, c.id), QLatin1StringView(c.name));
        EXPECT_EQ(CTermoraStatic::GetFunctionName(34, c.id), QLatin1StringView(c.name));
        // With vt false the id must be unknown to the VT family, and the lookup then gives an
        // empty name. Qt treats a null and an empty QString as equal, so either passes.
        EXPECT_EQ(CTermoraStatic::GetFunctionName(260, c.id),
                  c.vt ? QString::fromLatin1(c.name) : QString());
    }
}

// No single column identifies a row. Esc and PrtScr share scan code 1 and differ in the virtual
// key; Appl and F15 share scan code 93 and differ in the extended flag too. The samples are
// therefore matched on all four columns together.
TEST(KeyTablesTest, SamplePcKeyNameRows)
{
    const struct
    {
        const char* name;
        std::uint8_t scan;
        std::uint8_t extended;
        std::uint16_t virtualKey;
    } cases[] = {
        {"MouseLeftClick", 0, 0, 0x01},    {"MouseMiddleDoubleClick", 0, 1, 0x04},
        {"Esc", 1, 0, 0x1B},               {"PrtScr", 1, 0, 0x2C},
        {"=", 13, 0, 0},                   {"Bksp", 14, 0, 0x08},
        {"]", 27, 0, 0},                   {"NumEnter", 28, 1, 0x0D},
        {"`", 41, 0, 0},                   {"\\", 43, 0, 0},
        {"/", 53, 0, 0},                   {"Num/", 53, 1, 0x6F},
        {"Shift", 54, 0, 0x10},            {"RightAlt", 56, 1, 0x12},
        {"Space", 57, 0, 0},               {"F10", 68, 0, 0x79},
        {"NumLock", 69, 1, 0x90},          {"Break", 70, 1, 0x03},
        {"NumCenter", 76, 0, 0x0C},        {"NumAdd", 78, 0, 0x6B},
        {"Num0", 82, 0, 0x60},             {"Del", 83, 1, 0x2E},
        {"F12", 88, 0, 0x7B},              {"Appl", 93, 1, 0x5D},
        {"PA1", 90, 0, 0xFD},              {"F15", 93, 0, 0x7E},
        {"F16", 99, 0, 0x7F},              {"F24", 107, 0, 0x87},
        {"ErEof", 109, 0, 0xF9},           {"ExSel", 116, 0, 0xF8},
        {"Enter", 117, 0, 0x0D},           {"Down", 85, 0, 0x28},
        {"Clear", 89, 0, 0x0C},            {"LK450_F15(Help)", 63, 1, 0x74},
        {"LK450_Num-", 78, 1, 0x6B},
    };
    const auto table = CTermoraStatic::GetPcKeyNameTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        for (const PCKEYNAME& row : table) {
            // The name is wrapped in a QByteArray so that == compares characters; between two
            // plain char pointers it would compare addresses.
            found = found
                    || (QByteArray(row.name) == c.name && row.scanCode == c.scan
                        && row.extended == c.extended && row.virtualKey == c.virtualKey);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_STREQ(table.front().name, "MouseLeftClick");
    EXPECT_STREQ(table.back().name, "LK450_Num-");
    // The layout decides 48 keys: digits, letters, punctuation and space.
    int layoutKeys = 0;
    // A virtual key of 0 marks a key whose code comes from the keyboard layout, as for "=" and
    // Space in the samples. Ten digits, 26 letters and the space bar leave 11 punctuation keys of
    // the 48. Giving one of them a fixed code, or leaving 0 in another row, changes the sum.
    for (const PCKEYNAME& row : table)
        layoutKeys += row.virtualKey == 0 ? 1 : 0;
    EXPECT_EQ(layoutKeys, 48);
}

// AID codes jump where the function ids run on: PF9 is 0xF9 with id 32931, PF10 is 0x7A with
// 32932; PF12 is 0x7C with 32934, PF13 is 0xC1 with 32935. The samples lie on both sides of these
// jumps, where a table filled by counting up would go wrong.
TEST(KeyTablesTest, SampleAidRows)
{
    const struct
    {
        std::uint32_t family;
        std::uint8_t aid;
        std::uint32_t functionId;
        const char* names;
    } cases[] = {
        {16, 0xF1, 32923, "PF1,F1"},    {16, 0xF9, 32931, "PF9,F9"},
        {16, 0x7A, 32932, "PF10,F10"},  {16, 0x7C, 32934, "PF12,F12"},
        {16, 0xC1, 32935, "PF13,F13"},  {16, 0xC9, 32943, "PF21,F21"},
        {16, 0x4A, 32944, "PF22,F22"},  {16, 0x4C, 32946, "PF24,F24"},
        {16, 0x6C, 32920, "PA1"},       {16, 0x6B, 32922, "PA3"},
        {16, 0x6D, 32904, "CLEAR"},     {16, 0x7D, 32913, "ENTER"},
        {16, 0x7E, 32955, nullptr},
        {32, 0x31, 33031, "F1"},        {32, 0x3C, 33042, "F12"},
        {32, 0xB1, 33043, "F13"},       {32, 0xBC, 33054, "F24"},
        {32, 0x6E, 33056, "PA2"},       {32, 0xBD, 33003, "CLEAR"},
        {32, 0xF1, 33012, "ENTER"},     {32, 0xF3, 33020, "HELP"},
        {32, 0xF4, 33025, nullptr},     {32, 0xF5, 33024, nullptr},
        {32, 0xF6, 33068, nullptr},     {32, 0xF8, 33029, nullptr},
        {32, 0x3F, 33012, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " " + std::to_string(c.aid));
        const AIDKEY* match = nullptr;
        for (const AIDKEY& row : CTermoraStatic::GetAidTable(c.family)) {
            // Both columns must agree, because one function can have several AIDs: in family 32
            // the id 33012 belongs to 0xF1, named ENTER, and to 0x3F, which has no name. Matching
            // the function id alone could pick the wrong one of these rows.
            if (row.aid == c.aid && row.functionId == c.functionId) {
                match = &row;
                break;
            }
        }
        // The names are read through this pointer, so a missing row has to end the test here.
        ASSERT_NE(match, nullptr);
        if (c.names)
            EXPECT_STREQ(match->names, c.names);
        else
            EXPECT_EQ(match->names, nullptr);
    }
}

TEST(KeyTablesTest, SampleControlSequenceRows)
{
    // Escape is kept apart from the text behind it because a hex escape in a literal takes in all
    // hex digits that follow: written in one piece, the B of the VT52 cursor sequence would become
    // part of the number.
    const QByteArray esc("\x1b");
    const struct
    {
        // An empty array in a column means that the row exists and sends nothing, which is not the
        // same as having no row. The entry for 33179 is built from a count and a character, since
        // a QByteArray made from a literal ends at the first zero byte and would be empty. Ids
        // 33105 and 33132 show the two cursor modes: Escape [ A and Escape O A in ANSI, but Escape
        // A for both in VT52.
        std::uint32_t id;
        QByteArray ansi;
        QByteArray vt52;
    } cases[] = {
        {33101, "\x08", "\x08"},
        {33102, esc + "[B", esc + "B"},
        {33105, esc + "[A", esc + "A"},
        {33106, "\x7f", "\x7f"},
        {33108, "0", "0"},
        {33119, ".", "."},
        {33120, "\r", "\r"},
        {33122, "\n", "\n"},
        {33123, esc + "OP", esc + "P"},
        {33126, esc + "OS", esc + "S"},
        {33127, "\r\n", "\r\n"},
        {33129, esc + "OB", esc + "B"},
        {33132, esc + "OA", esc + "A"},
        {33133, esc + "Op", esc + "?p"},
        {33142, esc + "Oy", esc + "?y"},
        {33143, esc + "Ol", esc + "?l"},
        {33145, esc + "OM", esc + "?M"},
        {33146, esc + "Om", esc + "?m"},
        {33147, esc + "[11~", ""},
        {33152, esc + "[17~", ""},
        {33157, esc + "[23~", ""},
        {33166, esc + "[34~", ""},
        {33167, esc + "[2~", ""},
        {33169, esc + "[1~", ""},
        {33170, esc + "[4~", ""},
        {33172, esc + "[6~", ""},
        {33173, "\xff\xf5", "\xff\xf5"},
        {33175, "\xff\xf3", "\xff\xf3"},
        {33178, "\xff\xf4", "\xff\xf4"},
        {33179, QByteArray(1, '\0'), QByteArray(1, '\0')},
        {33180, esc + "[g", ""},
        {33199, esc + "[z", ""},
        {33200, esc + "[@", ""},
        {33202, esc + "[\\", ""},
        {33206, esc + "[,", ""},
        {33207, esc + "[{", ""},
        {33208, esc + "[w", ""},
        {33212, esc + "[@", ""},
        {33219, esc + "[{", ""},
        {33220, "\t", ""},
        {33221, esc + "[E", ""},
        {33222, "", ""},
        {33241, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The second argument selects the table: false for ANSI, true for VT52.
        EXPECT_EQ(bytesOf(CTermoraStatic::GetControlSequence(c.id, false)), c.ansi);
        EXPECT_EQ(bytesOf(CTermoraStatic::GetControlSequence(c.id, true)), c.vt52);
    }
    // One id below the lowest sample and one above the highest must give null, so the range is
    // checked at both ends and in both tables.
    EXPECT_EQ(CTermoraStatic::GetControlSequence(33100, false), nullptr);
    EXPECT_EQ(CTermoraStatic::GetControlSequence(33242, true), nullptr);
}

// The VT52 table differs from the ANSI one only in the rows listed for it.
TEST(KeyTablesTest, Vt52TableDiffersOnlyWhereListed)
{
    // The ranges are inclusive and name the ids that may differ, not those that must: 33222 lies
    // in the last range and is empty in both tables. Ids outside them, such as 33127 with carriage
    // return and line feed, must send the same bytes in both modes.
    auto listed = [](std::uint32_t id) {
        return (id >= 33102 && id <= 33105) || (id >= 33123 && id <= 33126)
               || (id >= 33129 && id <= 33172) || (id >= 33180 && id <= 33241);
    };
    // The last id is a valid row, hence the <= in the loop. A row present in just one of the
    // tables also fails for an unlisted id, because the marker text from bytesOf differs from any
    // sequence sampled above.
    for (std::uint32_t id = kFirstControlSequenceId; id <= kLastControlSequenceId; ++id) {
        SCOPED_TRACE(id);
        const QByteArray ansi = bytesOf(CTermoraStatic::GetControlSequence(id, false));
        const QByteArray vt52 = bytesOf(CTermoraStatic::GetControlSequence(id, true));
        if (!listed(id)) {
            EXPECT_EQ(ansi, vt52);
        }
    }
}

} // namespace
