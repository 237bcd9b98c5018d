/*
 * Checks the static lookups and text conversions behind key mapping: key functions by name, id,
 * mnemonic and AID, modifier states, key names, key specs and control sequences. Most tests walk a
 * local array of cases, call one conversion per row and name the row in a trace message. The
 * string table is installed once, before the first test. One result often feeds the next group: a
 * modifier byte picks the key name, the name goes into a key spec, and parsing the spec must give
 * the key and modifiers back. Two round-trip tests tie the formatters to their parsers, so a
 * change to one side has to be matched on the other.
 */
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyStrings.h"
#include "termora/model/KeyTables.h"

#include "platform/KeyIdentity.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Modifier bits are combined with OR, so Ctrl | Ext is 0x0A. Ext is not a key that is held down:
// it tells an extended key from its plain twin, such as Home from NumHome.
constexpr std::uint8_t Alt = 0x01;
constexpr std::uint8_t Ctrl = 0x02;
constexpr std::uint8_t Shift = 0x04;
constexpr std::uint8_t Ext = 0x08;
constexpr std::uint8_t Appl = 0x40;

class CTermoraStaticTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so the strings are in place before any test looks up a name.
    static void SetUpTestSuite() { platform::StringTable::install(kKeyStrings, kKeyStringCount); }
};

// --- Key functions ---------------------------------------------------------------------------

TEST_F(CTermoraStaticTest, EveryNameIsFoundInAnyLetterCase)
{
    // Each row is searched by its own name and must come back at the same address. This needs
    // tables that stay in one place between calls, and names that are unique within a family when
    // case is ignored: with a duplicate, one of the two rows would get the other's address.
    for (std::uint32_t family : {0u, 17u, 34u, 257u}) {
        for (const KEYFUNCTION& row : CTermoraStatic::GetKeyFunctionTable(family)) {
            // All rows share the same expectation lines, so the trace is what tells which family
            // and name failed.
            SCOPED_TRACE(std::to_string(family) + " " + row.name);
            const QString name = QString::fromLatin1(row.name);
            EXPECT_EQ(CTermoraStatic::FindKeyFunctionByName(family, name.toLower()), &row);
            EXPECT_EQ(CTermoraStatic::FindKeyFunctionByName(family, name.toUpper()), &row);
            // The id is compared as a signed int because the lookup returns -1 for an unknown
            // name.
            EXPECT_EQ(CTermoraStatic::GetFunctionIdByName(family, QByteArray(row.name)),
                      int(row.id));
            EXPECT_EQ(CTermoraStatic::GetFunctionName(family, row.id), name);
        }
    }
}

TEST_F(CTermoraStaticTest, LookupsByNameIdAndMnemonic)
{
    // Each text is tried both as a name and as a mnemonic, with -1 for no match, so a row also
    // shows that one lookup does not accept the other's words. In family 16, "pf1" is found by
    // name in any case but is no mnemonic. Texts must match whole: "Enter " with a trailing space
    // finds nothing.
    const struct
    {
        std::uint32_t family;
        const char* text;
        int byName;
        int byMnemonic;
    } cases[] = {
        {16, "pf1", 32923, -1},
        {17, "a", -1, 32932},              // PF10: mnemonics keep their case
        {17, "A", -1, -1},                 // only a prefix
        {18, "AQ", -1, 32900},             // Attn
        {18, "aq", -1, -1},
        {16, "Sx", -1, 32911},             // Dup
        {32, "AE", -1, 33015},             // FieldExit
        {32, "A+", -1, 33018},             // FieldPlus
        {34, "rollup/pagedown", 33024, -1},
        {34, "PF1", -1, -1},               // a 3270 name
        {259, "A1", -1, 33123},            // PF1, not F49
        {259, "A4", -1, 33126},
        {259, "A5", -1, 33212},            // F53
        {260, "So", -1, 33207},            // F48
        {258, "f15(help)", 33161, -1},
        {257, "udk20", 33241, -1},
        {0, "hostexit", 57665, -1},
        {0, "E", -1, -1},                  // general commands have no mnemonics
        {33, "Enter", -1, -1},             // no table
        {1, "HostExit", -1, -1},
        {16, "", -1, -1},
        {16, "Enter ", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " " + c.text);
        EXPECT_EQ(CTermoraStatic::GetFunctionIdByName(c.family, QLatin1StringView(c.text)),
                  c.byName);
        EXPECT_EQ(CTermoraStatic::GetFunctionIdByName(c.family, QString::fromLatin1(c.text)),
                  c.byName);
        EXPECT_EQ(CTermoraStatic::GetFunctionIdByMnemonic(c.family, QLatin1StringView(c.text)),
                  c.byMnemonic);
    }
    // Ids are looked up within one family. An id from another family or an unknown family gives a
    // null pointer, and the name lookup turns a missing row into an empty string.
    EXPECT_EQ(CTermoraStatic::FindKeyFunction(16, 33012), nullptr); // a 5250 id
    EXPECT_EQ(CTermoraStatic::FindKeyFunction(99, 32780), nullptr);
    EXPECT_TRUE(CTermoraStatic::GetFunctionName(32, 33029).isEmpty());
    EXPECT_TRUE(CTermoraStatic::GetFunctionName(0, 'A').isEmpty());
}

TEST_F(CTermoraStaticTest, AidLookups)
{
    // A function can have several AID rows, and this direction takes the first. Enter gives 0xF1
    // here, while 0x3F below also leads to Enter, so the two directions are not exact inverses.
    EXPECT_EQ(CTermoraStatic::GetAidForFunction(32, 33012), 0xF1); // first Enter row
    EXPECT_EQ(CTermoraStatic::GetAidForFunction(16, 32946), 0x4C); // PF24
    EXPECT_EQ(CTermoraStatic::GetAidForFunction(18, 32955), 0x7E); // CursorSelect
    EXPECT_EQ(CTermoraStatic::GetAidForFunction(34, 33054), 0xBC); // F24
    // Zero means no AID, whether the function has no row, as for Tab, or the family has no AID
    // table, as for 259. Nothing may use 0 as a real AID: looking up the name for 0x00 gives an
    // empty string.
    EXPECT_EQ(CTermoraStatic::GetAidForFunction(16, 32949), 0);    // Tab sends no AID
    EXPECT_EQ(CTermoraStatic::GetAidForFunction(259, 33123), 0);
    EXPECT_TRUE(CTermoraStatic::GetAidTable(0).empty());
    EXPECT_TRUE(CTermoraStatic::GetAidTable(258).empty());

    // The name is reached in two steps, from AID to function id and from id to key function row.
    // If the second step finds no row, the result is empty although the AID is known.
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(32, 0xF8), QString()); // id 33029 has no row
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(32, 0x3F), u"Enter"_s);
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(34, 0xF4), u"RollDown/PageUp"_s);
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(17, 0x7E), u"CursorSelect"_s);
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(17, 0xC1), u"PF13"_s);
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(17, 0x00), QString());
    EXPECT_EQ(CTermoraStatic::GetFunctionNameForAid(259, 0x7D), QString());

    // A function may answer to more than one AID name, in any letter case: "f5" and "PF5" both
    // give 32927. The match is on one whole name, so "PF", the empty text and the joined "PF1,F1"
    // give -1.
    const struct
    {
        std::uint32_t family;
        const char* text;
        int functionId;
    } cases[] = {
        {17, "f5", 32927},   {17, "PF5", 32927},  {16, "CLEAR", 32904}, {16, "clear", 32904},
        {18, "pf24", 32946}, {18, "F24", 32946},  {17, "PA2", 32921},   {17, "PF1,F1", -1},
        {17, "PF", -1},      {17, "", -1},        {32, "PF1", -1},      {32, "f13", 33043},
        {34, "help", 33020}, {34, "ENTER", 33012}, {34, "Print", -1},   {0, "ENTER", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " " + c.text);
        EXPECT_EQ(CTermoraStatic::GetFunctionForAidName(c.family, QLatin1StringView(c.text)),
                  c.functionId);
        EXPECT_EQ(CTermoraStatic::GetFunctionForAidName(c.family, QString::fromLatin1(c.text)),
                  c.functionId);
    }
}

// --- Keys ------------------------------------------------------------------------------------

TEST_F(CTermoraStaticTest, ComposeModifierState)
{
    // Num Lock adds Shift only for keypad keys without the extended flag. For virtual key 0x21
    // with flags 0, Ctrl held and Num Lock on, the result is Ctrl | Shift, 0x06. With flag 0x0100
    // the key is the grey one and gets Ext instead. A held bit is dropped where it belongs to the
    // key itself: Appl for 0x5D, Ctrl for the extended 0x03, where a held Alt still stays.
    const struct
    {
        std::uint16_t virtualKey;
        std::uint16_t keyFlags;
        std::uint8_t held;
        // Num Lock is passed in as a value, so these rows do not depend on the keyboard state that
        // the next test sets.
        bool numLock;
        std::uint8_t modifiers;
    } cases[] = {
        {0x41, 0x0000, 0, false, 0},
        {0x41, 0x0000, Alt | Ctrl | Shift, false, Alt | Ctrl | Shift},
        {0x41, 0x0000, Appl, false, Appl},
        {0x5D, 0x0100, Appl, false, Ext},        // the Appl key itself
        {0x24, 0x0100, 0, false, Ext},           // grey Home
        {0x0D, 0x0101, 0, false, Ext},           // only the extended bit counts
        {0x23, 0x0000, 0, true, Shift},          // keypad End with Num Lock: a shifted 1
        {0x23, 0x0000, 0, false, 0},
        {0x23, 0x0100, 0, true, Ext},            // grey End: not a keypad key
        {0x0C, 0x0000, 0, true, Shift},
        {0x21, 0x0000, Ctrl, true, Ctrl | Shift},
        {0x28, 0x0000, 0, true, Shift},
        {0x2D, 0x0000, 0, true, Shift},
        {0x2E, 0x0000, 0, true, Shift},
        {0x29, 0x0000, 0, true, 0},              // not a keypad key
        {0x20, 0x0000, 0, true, 0},
        {0x03, 0x0100, Ctrl, false, Ext},        // Ctrl+Break: the Ctrl is part of the key
        {0x03, 0x0100, Ctrl | Alt, false, Ext | Alt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.virtualKey) + " flags " + std::to_string(c.keyFlags)
                     + " held " + std::to_string(c.held) + (c.numLock ? " NumLock" : ""));
        EXPECT_EQ(CTermoraStatic::ComposeModifierState(c.virtualKey, c.keyFlags, c.held,
                                                       c.numLock),
                  c.modifiers);
    }
}

// GetModifierState takes only the key and its flags and gets the rest from the platform, so the
// expected values follow the rules of ComposeModifierState with nothing held.
TEST_F(CTermoraStaticTest, GetModifierStateUsesNumLockState)
{
    // The offscreen platform holds no modifier keys down.
    platform::KeyIdentity::setNumLockOn(true);
    EXPECT_EQ(CTermoraStatic::GetModifierState(0x23, 0), Shift);
    EXPECT_EQ(CTermoraStatic::GetModifierState(0x23, 0x100), Ext);
    // Num Lock is shared platform state that outlives this test, so it is switched off again as
    // the last step.
    platform::KeyIdentity::setNumLockOn(false);
    EXPECT_EQ(CTermoraStatic::GetModifierState(0x23, 0), 0);
}

TEST_F(CTermoraStaticTest, KeyNames)
{
    // The extended bit chooses between rows that share a virtual key: 0x24 alone is NumHome, with
    // Ext it is Home. Layout keys ignore the bit, so 0x51 is Q either way, while a fixed key
    // without an extended row, such as F1, gives an empty name.
    const struct
    {
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
        const char* tableName;
        const char* layoutName;
    } cases[] = {
        {0x11, Ctrl | Ext, "RightCtrl", "RightCtrl"},
        {0x11, Ctrl, "LeftCtrl", "LeftCtrl"},
        {0x01, Ext, "MouseLeftDoubleClick", "MouseLeftDoubleClick"},
        {0x24, 0, "NumHome", "NumHome"},
        {0x24, Ext, "Home", "Home"},
        {0x0D, Shift, "Enter", "Enter"},           // only the extended bit counts
        {0x0D, Ext, "NumEnter", "NumEnter"},
        {0x10, 0, "Shift", "Shift"},
        {0x2C, 0, "PrtScr", "PrtScr"},
        {0x51, 0, "Q", "Q"},                       // layout keys, by their position
        {0x51, Ext, "Q", "Q"},
        {0xC0, 0, "`", "`"},
        {0xDC, 0, "\\", "\\"},
        {0x20, 0, "Space", "Space"},
        {0x70, Ext, "", ""},                       // no extended F1
        {0x00, 0, "", ""},
        {0xFF, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.virtualKey) + " " + std::to_string(c.modifiers));
        EXPECT_EQ(CTermoraStatic::GetKeyName(c.virtualKey, c.modifiers, true),
                  QLatin1StringView(c.tableName));
        EXPECT_EQ(CTermoraStatic::GetKeyName(c.virtualKey, c.modifiers, false),
                  QLatin1StringView(c.layoutName));
    }
    // This lookup covers only the keys whose name comes from the layout, so a fixed key gives an
    // empty string even though GetKeyName knows it.
    EXPECT_EQ(CTermoraStatic::GetKeyNameForVirtualKey(0x51, true), u"Q"_s);
    EXPECT_EQ(CTermoraStatic::GetKeyNameForVirtualKey(0x70, true), QString()); // F1: a fixed row
    // Takes a scan code, not a virtual key. The text has a space, "Num Enter", and so differs from
    // the table name NumEnter.
    EXPECT_EQ(CTermoraStatic::GetKeyNameText(0x1C, true), u"Num Enter"_s);
    // Shift selects the upper character of the key, while Alt leaves the character as it is. A
    // letter without Shift comes out in lower case although its virtual key is the code of the
    // capital.
    EXPECT_EQ(CTermoraStatic::GetKeyChar(0x31, 0), u'1');
    EXPECT_EQ(CTermoraStatic::GetKeyChar(0x31, Shift), u'!');
    EXPECT_EQ(CTermoraStatic::GetKeyChar(0x41, Alt), u'a');
}

TEST_F(CTermoraStaticTest, FindPcKeyByName)
{
    // Fixed rows match in any case, layout rows only in the exact case, so "enter" is found and
    // "q" is not. "Ctrl" is no key name, because the two keys are LeftCtrl and RightCtrl, whereas
    // Shift is both a key and a modifier word. Names are not trimmed.
    const struct
    {
        const char* name;
        bool tableNames;
        bool found;
        std::uint8_t scan;
        std::uint8_t extended;
        std::uint16_t virtualKey;
    } cases[] = {
        {"Enter", true, true, 28, 0, 0x0D},        // the first of the two rows
        {"enter", true, true, 28, 0, 0x0D},        // fixed rows: any case
        {"CLEAR", true, true, 118, 0, 0xFE},
        {"home", true, true, 71, 1, 0x24},
        {"MouseRightDoubleClick", true, true, 0, 1, 0x02},
        {"Q", true, true, 16, 0, 0x51},            // layout rows: the layout's virtual key
        {"q", true, false, 0, 0, 0},               // ... compared with case
        {"Space", false, true, 57, 0, 0x20},
        {"space", false, false, 0, 0, 0},
        {"'", true, true, 40, 0, 0xDE},
        {"Ctrl", true, false, 0, 0, 0},
        {"", true, false, 0, 0, 0},
        {"Shift ", true, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PcKey> key =
            CTermoraStatic::FindPcKeyByName(QLatin1StringView(c.name), c.tableNames);
        // Must be an ASSERT: the fields are read through the optional below. Rows that expect no
        // key stop at the continue.
        ASSERT_EQ(key.has_value(), c.found);
        if (!key)
            continue;
        EXPECT_EQ(key->scanCode, c.scan);
        EXPECT_EQ(key->extended, c.extended);
        EXPECT_EQ(key->virtualKey, c.virtualKey);
    }
    // Searches only the layout rows, so the fixed key Esc is not found. Scan code 30 is 0x1E, the
    // code for which the scan code test below expects virtual key 0.
    EXPECT_FALSE(CTermoraStatic::FindLayoutKeyByName(u"Esc", true).has_value());
    const std::optional<PcKey> a = CTermoraStatic::FindLayoutKeyByName(u"A", false);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->scanCode, 30);
    EXPECT_EQ(a->virtualKey, 0x41);
    EXPECT_EQ(a->name, u"A"_s);
}

TEST_F(CTermoraStaticTest, VirtualKeyFromScanCode)
{
    // The scan code carries the extended flag as 0x100, so 0x11D is code 0x1D, extended. Two
    // results are easily confused: 0 means the row exists but leaves the virtual key to the
    // layout, 255 means there is no such row. 0x01E gives 0 and 0x11E gives 255.
    const struct
    {
        std::uint16_t scanCode;
        std::uint16_t virtualKey;
    } cases[] = {
        {0x000, 0x01},  // the first mouse row
        {0x100, 0x01},  // double click
        {0x001, 0x1B},  // Esc before PrtScr
        {0x11D, 0x11},  // right Ctrl
        {0x01D, 0x11},
        {0x01E, 0x00},  // A: the layout decides
        {0x11E, 255},
        {0x05D, 0x7E},  // F15 of the 122-key keyboard
        {0x15D, 0x5D},  // Appl
        {0x0FF, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scanCode);
        EXPECT_EQ(CTermoraStatic::GetVirtualKeyFromScanCode(c.scanCode), c.virtualKey);
    }
}

// --- Key specs -------------------------------------------------------------------------------

TEST_F(CTermoraStaticTest, FormatKeySpec)
{
    // Modifier words come in the fixed order Shift, Ctrl, Alt, Appl, whatever the bits. Ext is
    // never a word, it only picks the key's name. A modifier key does not repeat its own bit: 0x12
    // with Alt | Ctrl becomes "Ctrl+LeftAlt", not "Ctrl+Alt+LeftAlt".
    const struct
    {
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
        const char* keySpec;
    } cases[] = {
        {0x11, Ctrl | Ext, "RightCtrl"},
        {0x09, Shift | Ctrl, "Shift+Ctrl+Tab"},
        {0x01, Ext, "MouseLeftDoubleClick"},
        {0x24, 0, "NumHome"},
        {0x70, Alt | Ctrl | Shift | Appl, "Shift+Ctrl+Alt+Appl+F1"},
        {0x12, Alt | Ctrl, "Ctrl+LeftAlt"},
        {0x10, Shift, "Shift"},
        {0x5D, Appl | Ext, "Appl"},
        {0x41, Ctrl, "Ctrl+A"},
        {0x70, Ext | Ctrl, "Ctrl+"},                // no such key: only the words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keySpec);
        EXPECT_EQ(CTermoraStatic::FormatKeySpec(c.virtualKey, c.modifiers, true),
                  QLatin1StringView(c.keySpec));
    }
}

TEST_F(CTermoraStaticTest, ParseKeySpec)
{
    // Words are read from left to right, as modifiers until one names the key. The key then adds
    // its own bits: "RightCtrl" gives Ctrl | Ext, 0x0A. A modifier word that ends the text is
    // taken as the key if a key has that name, which works for Shift and Appl but not for Ctrl. In
    // "Appl+Appl" the first word is the modifier and the second the key, giving Appl | Ext, 0x48.
    const struct
    {
        const char* keySpec;
        bool ok;
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
    } cases[] = {
        {"Shift+Ctrl+Tab", true, 0x09, Shift | Ctrl},
        {"Ctrl+Shift+Tab", true, 0x09, Shift | Ctrl},
        {"RightCtrl", true, 0x11, Ctrl | Ext},
        {"LeftAlt", true, 0x12, Alt},
        {"ctrl+Tab", false, 0, 0},                  // modifier words keep their case
        {"Alt+f4", true, 0x73, Alt},                // key names do not
        {"Shift", true, 0x10, Shift},               // the Shift key's name is the modifier word
        {"Ctrl+Shift", true, 0x10, Ctrl | Shift},
        {"Shift+", false, 0, 0},                    // a modifier without a key
        {"Alt+Shift+F1", true, 0x70, Alt | Shift},
        {"Appl", true, 0x5D, Ext},
        {"Appl+F1", true, 0x70, Appl},
        {"Appl+Appl", true, 0x5D, Appl | Ext},
        {"Ctrl+Q", true, 0x51, Ctrl},
        {"Ctrl+q", false, 0, 0},                    // layout keys: with case
        {"Ctrl+Space", true, 0x20, Ctrl},
        {"Alt+F1+Shift", true, 0x70, Alt},          // words after the key are ignored
        {"Alt+Nokey+F1", false, 0, 0},
        {"Ctrl+", false, 0, 0},
        {"Ctrl++", false, 0, 0},
        {"", false, 0, 0},
        {"MouseMiddleDoubleClick", true, 0x04, Ext},
        {"Shift+Num7", true, 0x67, Shift},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keySpec);
        // Filled with values that no row expects, so a parse that reports success without setting
        // its outputs fails.
        std::uint16_t virtualKey = 0xAAAA;
        std::uint8_t modifiers = 0xAA;
        EXPECT_EQ(CTermoraStatic::ParseKeySpec(QString::fromLatin1(c.keySpec), virtualKey,
                                               modifiers),
                  c.ok);
        // After a failed parse the outputs are not compared, so callers should not count on their
        // values.
        if (c.ok) {
            EXPECT_EQ(virtualKey, c.virtualKey);
            EXPECT_EQ(modifiers, c.modifiers);
        }
    }
}

// Every key of the table with every set of modifiers reads back as itself, the Shift key included
// (its name is also the modifier word); the Shift, Ctrl and Alt keys carry their own modifier bit
// and the Appl key never has the Appl bit, as GetModifierState gives them.
TEST_F(CTermoraStaticTest, KeySpecRoundTrip)
{
    int checked = 0;
    for (const PCKEYNAME& row : CTermoraStatic::GetPcKeyNameTable()) {
        std::uint16_t virtualKey = row.virtualKey;
        // Zero in the table marks a layout key. Its virtual key comes from the scan code, as the
        // formatter and the parser need the real one.
        if (virtualKey == 0)
            virtualKey = platform::KeyIdentity::scanCodeToVirtualKey(row.scanCode, false);
        // Four bits cover the 16 combinations of held modifiers: set 6 is Ctrl | Alt, 0x03. Ext is
        // left out because the row itself decides it.
        for (unsigned set = 0; set < 16; ++set) {
            const std::uint8_t held = static_cast<std::uint8_t>(
                ((set & 1) ? Shift : 0) | ((set & 2) ? Ctrl : 0) | ((set & 4) ? Alt : 0) |
                ((set & 8) ? Appl : 0));
            const std::uint8_t modifiers = held | (row.extended ? Ext : 0);
            const QString keySpec = CTermoraStatic::FormatKeySpec(virtualKey, modifiers, true);
            SCOPED_TRACE(keySpec.toStdString());
            std::uint16_t readKey = 0;
            std::uint8_t readModifiers = 0;
            ASSERT_TRUE(CTermoraStatic::ParseKeySpec(keySpec, readKey, readModifiers));
            // The parser derives a modifier key's own bit from its name. The left Ctrl key with
            // nothing held is written "LeftCtrl" and reads back with Ctrl set, so the input alone
            // is not the expected value.
            std::uint8_t expected = modifiers;
            if (virtualKey == 0x10)
                expected |= Shift;
            if (virtualKey == 0x11)
                expected |= Ctrl;
            if (virtualKey == 0x12)
                expected |= Alt;
            if (virtualKey == 0x5D)
                expected &= ~Appl;
            EXPECT_EQ(readKey, virtualKey);
            EXPECT_EQ(readModifiers, expected);
            ++checked;
        }
    }
    // Guards against a loop that checks nothing, as with an empty table. With 155 rows the count
    // is 2480, and adding or removing a key means changing the 155.
    EXPECT_EQ(checked, 155 * 16);
}

// --- Control sequences -----------------------------------------------------------------------

TEST_F(CTermoraStaticTest, FormatControlSequence)
{
    // Control bytes are written as a caret and the byte plus 0x40: 0x1b becomes 0x5b, "[". Space
    // and bytes from 0x80 up are written in hexadecimal. Printable characters stand for themselves
    // unless the parser would take them as the start of an escape. That is why a zero is escaped
    // only before x or X: "0x41" becomes "0x30x41", while "00" stays.
    const struct
    {
        // A byte array rather than a C string, so that a row can hold a zero byte with an explicit
        // length.
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"\x1b[A", "^[[A"},
        {" ", "0x20"},
        {"\x7f", "^?"},
        {"\xff\xf4", "0xff0xf4"},
        {QByteArray(1, '\0'), "^@"},
        {"\x01\x1f", "^A^_"},
        {"az~!", "az~!"},
        {"\x80\xe9", "0x800xe9"},
        {"^A", "0x5eA"},        // a caret would read back as a control character
        {"\\033", "0x5c033"},   // a backslash as an octal escape
        {"0x41", "0x30x41"},    // "0x" as a hexadecimal escape
        {"0X", "0x30X"},
        {"00", "00"},
        {"x0", "x0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CTermoraStatic::FormatControlSequence(c.bytes), QLatin1StringView(c.text));
    }
    const CONTROLSEQUENCE* f1 = CTermoraStatic::GetControlSequence(33147, false);
    // The pointer is used on the next line, so a missing row has to end the test here.
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(CTermoraStatic::FormatControlSequence(f1->view()), u"^[[11~"_s);
}

TEST_F(CTermoraStaticTest, ParseControlSequence)
{
    // Stands for a failed parse, so that one column can hold both results. No row may have this
    // text as its real output.
    const QByteArray invalid = "<invalid>";
    // A caret takes the next character in either case; a hexadecimal or octal escape needs four
    // characters, and with fewer left the text is plain. Octal keeps the low 8 bits: 400 is 256,
    // which gives 0. The digits 8 and 9 only end the number, so 128 reads as octal 12, which is 10
    // or 0x0a, whereas a letter among the digits makes the whole text invalid.
    const struct
    {
        QByteArray text;
        // One expected value is split into two literals, because a C++ hexadecimal escape takes in
        // every hex digit that follows and would swallow the 1.
        QByteArray bytes;
    } cases[] = {
        {"^[[A", "\x1b[A"},
        {"^a", "\x01"},
        {"^1", invalid},
        {"^`", invalid},
        {"^?", "\x7f"},
        {"^@", QByteArray(1, '\0')},
        {"^_", "\x1f"},
        {"ab^", "ab^"},           // a final caret stands for itself
        {"^", "^"},
        {"0x1b", "\x1b"},
        {"0X1B", "\x1b"},
        {"0xFf0x00", QByteArray("\xff\0", 2)},
        {"0xg1", invalid},
        {"0x1", "0x1"},           // fewer than four characters left: plain text
        {"00x41", "0A"},
        {"\\033", "\x1b"},
        {"\\377", "\xff"},
        {"\\400", QByteArray(1, '\0')},   // the low 8 bits
        {"\\128", "\x0a"},        // 8 ends the octal reading: octal 12
        {"\\999", QByteArray(1, '\0')},
        {"\\+17", "\x0f"},
        {"\\-01", "\xff"},        // a sign is allowed: -1
        {"\\abc", invalid},
        {"\\1a2", invalid},
        {"\\-", "\\-"},           // fewer than four characters left
        {"\\12", "\\12"},
        {"A\\0331", "A\x1b" "1"},
        {"", ""},
        {"hello world", "hello world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QByteArray> bytes = CTermoraStatic::ParseControlSequence(c.text);
        EXPECT_EQ(bytes.value_or(invalid), c.bytes);
    }
    // The QString overload turns a character up to U+00FF into one byte: U+00E9 becomes 0xe9, and
    // ^M becomes 0x4d less 0x40, which is 0x0d.
    const std::optional<QByteArray> wide = CTermoraStatic::ParseControlSequence(u"\u00e9^M"_s);
    EXPECT_EQ(wide.value_or(invalid), QByteArray("\xe9\r"));
    // Empty text is valid and gives an empty sequence, which callers must tell apart from the
    // missing value of a failed parse.
    const std::optional<QByteArray> empty = CTermoraStatic::ParseControlSequence(QByteArray());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(CTermoraStaticTest, ParseControlSequenceKeepsTo255Bytes)
{
    // The limit counts resulting bytes, not characters of text: 255 times "0x41" is 1020
    // characters and still fits. One byte more makes the parse fail instead of cutting the result
    // short. The final caret after 255 letters counts too, as it stands for itself.
    const struct
    {
        QByteArray text;
        bool valid;
    } cases[] = {
        {QByteArray(255, 'a'), true},
        {QByteArray(256, 'a'), false},
        {QByteArray(255, 'a') + "^", false},
        {QByteArray("^[").repeated(255), true},
        {QByteArray("^[").repeated(256), false},
        {QByteArray("0x41").repeated(255), true},
        {QByteArray("0x41").repeated(255) + "\\033", false},
        {QByteArray(100000, 'b'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const std::optional<QByteArray> bytes = CTermoraStatic::ParseControlSequence(c.text);
        EXPECT_EQ(bytes.has_value(), c.valid);
        if (bytes) {
            // Holds because each valid row is built to reach the limit exactly. A shorter valid
            // row would need its own expected size.
            EXPECT_EQ(bytes->size(), 255);
        }
    }
}

TEST_F(CTermoraStaticTest, ControlSequenceTextRoundTrip)
{
    // Every byte alone, every byte before the characters that start escapes, and every table row.
    QList<QByteArray> sequences;
    // Gives 256 times 6, or 1536 sequences. The suffixes try to complete an escape by accident: a
    // backslash before "033" must be written as "0x5c033", or it would read back as the single
    // byte 0x1b.
    for (int b = 0; b < 256; ++b) {
        sequences.append(QByteArray(1, char(b)));
        for (const char* after : {"x41", "X1b", "033", "A", "?"})
            sequences.append(QByteArray(1, char(b)) + after);
    }
    // The range includes both ends, and the result is used without a null check, so each id in it
    // needs a sequence for both values of the flag.
    for (std::uint32_t id = kFirstControlSequenceId; id <= kLastControlSequenceId; ++id) {
        sequences.append(CTermoraStatic::GetControlSequence(id, false)->view().toByteArray());
        sequences.append(CTermoraStatic::GetControlSequence(id, true)->view().toByteArray());
    }
    for (const QByteArray& bytes : sequences) {
        const QString text = CTermoraStatic::FormatControlSequence(bytes);
        SCOPED_TRACE(text.toStdString());
        // A failed parse shows up as a mismatch with this marker text, and the loop goes on to the
        // remaining sequences.
        EXPECT_EQ(CTermoraStatic::ParseControlSequence(text).value_or("<invalid>"), bytes);
    }
}

} // namespace
