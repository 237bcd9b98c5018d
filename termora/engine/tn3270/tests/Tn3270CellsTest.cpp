// The look of 3270 cells (drawing flags and colour-table entries for the 3278 and the 3279) and
// the double-byte status text, over small screens built cell by cell.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/screen/DrawFlags.h"

#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using F = Tn3270Family;

// One cell under one field attribute at address 0; the cell is address 1.
struct LookCase
{
    // Becomes the suffix of the generated test name through the lambda after the table, so
    // googletest needs it unique and made of letters, digits or underscores.
    const char* name;
    // Base attribute byte stored at address 0. In the table 0x40 is unprotected and 0x60
    // protected; adding 0x08 intensifies either one, and 0x6C hides the text.
    std::uint8_t attribute;
    // Extended bytes of the attribute cell and of the cell itself.
    std::uint8_t fieldHighlighting, fieldForeground, fieldBackground, fieldSet;
    // A non-zero colour here wins over the field's: field 0xF4 with cell 0xF1 gives entry 8, while
    // the same field with cell 0 gives entry 11.
    std::uint8_t cellHighlighting, cellForeground, cellBackground, cellSet, cellGraphicEscape;
    // Decides whether colour codes count. With 0xF2 on 0xF1 in a protected field, false still
    // gives entry 4 for both, the colour of the field's kind.
    bool model3279;
    // Passed as an argument, unlike terminalOptions. Bit 0x80 shows blinking as reverse:
    // highlighting 0xF1 then gives flags 0x0003 instead of 0x0001, and blinkPresent stays false.
    std::uint32_t displayOptions;
    // Reaches the family through the session. Bit 0x400 adds flag 0x0200 to a cell of an
    // unprotected field and leaves a protected one alone.
    std::uint32_t terminalOptions;
    // Written as plain numbers, so a changed flag value in the engine fails the table instead of
    // moving along with it.
    int flags;
    // Without a colour the entry follows the field's kind: 2 and 3 for unprotected normal and
    // intensified, 4 and 5 for protected. A colour code gives 7 plus its low three bits, so 0xF2
    // and 0xFA both give 7 + 2 = 9. Codes 0xF0 and 0xF8 have zero there and fall back to entry 3
    // or 5 when the field is intensified.
    int foregroundEntry;
    // True in the non-display row, where the cell's own colours 0xF2 and 0xF1 are passed over and
    // both entries are 0.
    bool foregroundFromBackground;
    // Repeats the foreground entry unless a background code is present. Foreground 0xF6 with field
    // background 0xF1 gives 13 and 8, and this is the row that sets backgroundFromForeground.
    int backgroundEntry;
    bool backgroundFromForeground;
    // Separate from the blink bit in flags: with blinking shown as reverse the bit is still set,
    // but this is false.
    bool blinkPresent;
};

class Tn3270CellLookTest : public ::testing::TestWithParam<LookCase>
{
};

// Builds a one-row screen from the case and asks for the look of address 1 under the attribute at
// address 0. The checks are EXPECTs, so one run reports every member of the look that differs.
TEST_P(Tn3270CellLookTest, FlagsAndColourEntries)
{
    const LookCase& c = GetParam();
    testsupport::SessionServicesRecorder session(1, 10);
    // Must come before the references below are taken, since assign can invalidate references into
    // the vector. It also gives default values to whatever the case does not set.
    session.cells.assign(10, ScreenCell());
    session.terminalOptions = c.terminalOptions;
    ScreenCell& field = session.cells[0];
    field.attribute = c.attribute;
    field.highlighting = c.fieldHighlighting;
    field.foreground = c.fieldForeground;
    field.background = c.fieldBackground;
    field.characterSet = c.fieldSet;
    ScreenCell& cell = session.cells[1];
    cell.character = 0xC1;
    cell.highlighting = c.cellHighlighting;
    cell.foreground = c.cellForeground;
    cell.background = c.cellBackground;
    cell.characterSet = c.cellSet;
    // The graphic escape is held in loadedSet, apart from characterSet; 0xFF here yields flag
    // 0x0400.
    cell.loadedSet = c.cellGraphicEscape;
    Tn3270Family family(session);

    // The first argument is the address of the governing field attribute, the second that of the
    // cell itself.
    const F::CellLook look = family.GetCellAttributes(0, 1, c.model3279, c.displayOptions);
    EXPECT_EQ(look.flags, c.flags);
    EXPECT_EQ(look.foregroundEntry, c.foregroundEntry);
    EXPECT_EQ(look.foregroundFromBackground, c.foregroundFromBackground);
    EXPECT_EQ(look.backgroundEntry, c.backgroundEntry);
    EXPECT_EQ(look.backgroundFromForeground, c.backgroundFromForeground);
    EXPECT_EQ(look.blinkPresent, c.blinkPresent);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Tn3270CellLookTest, ::testing::Values(
    //        name                        attr  fHl   fFg   fBg   fSet  cHl   cFg   cBg   cSet  cGe   3279   disp  term   flags   fg fFromB bg bFromF blink
    LookCase{"ProtectedNormal",           0x60, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0000, 4, false, 4, false, false},
    LookCase{"UnprotectedNormal",         0x40, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0000, 2, false, 2, false, false},
    LookCase{"UnprotectedIntensified",    0x48, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0080, 3, false, 3, false, false},
    LookCase{"ProtectedIntensified",      0x68, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0080, 5, false, 5, false, false},
    LookCase{"SelectableIsNormal",        0x64, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0000, 4, false, 4, false, false},
    LookCase{"NonDisplayUsesUniform",     0x6C, 0,    0,    0,    0,    0,    0xF2, 0xF1, 0,    0,    true,  0,    0,     0x0008, 0, true,  0, false, false},
    LookCase{"Model3278IgnoresColours",   0x60, 0,    0,    0,    0,    0,    0xF2, 0xF1, 0,    0,    false, 0,    0,     0x0000, 4, false, 4, false, false},
    LookCase{"Red",                       0x60, 0,    0,    0,    0,    0,    0xF2, 0,    0,    0,    true,  0,    0,     0x0000, 9, false, 9, false, false},
    LookCase{"RedFromTheSecondRange",     0x60, 0,    0,    0,    0,    0,    0xFA, 0,    0,    0,    true,  0,    0,     0x0000, 9, false, 9, false, false},
    LookCase{"WhiteFromTheSecondRange",   0x60, 0,    0,    0,    0,    0,    0xFF, 0,    0,    0,    true,  0,    0,     0x0000, 14, false, 14, false, false},
    LookCase{"FieldColourWhenCellHasNone",0x60, 0,    0xF4, 0,    0,    0,    0,    0,    0,    0,    true,  0,    0,     0x0000, 11, false, 11, false, false},
    LookCase{"CellColourBeatsField",      0x60, 0,    0xF4, 0,    0,    0,    0xF1, 0,    0,    0,    true,  0,    0,     0x0000, 8, false, 8, false, false},
    LookCase{"DefaultIntensifiedUnprot",  0x48, 0,    0xF0, 0,    0,    0,    0,    0,    0,    0,    true,  0,    0,     0x0080, 3, false, 3, false, false},
    LookCase{"NeutralIntensifiedProt",    0x68, 0,    0xF8, 0,    0,    0,    0,    0,    0,    0,    true,  0,    0,     0x0080, 5, false, 5, false, false},
    LookCase{"DefaultNormalStaysDefault", 0x60, 0,    0xF0, 0,    0,    0,    0,    0,    0,    0,    true,  0,    0,     0x0000, 7, false, 7, false, false},
    LookCase{"BackgroundCode",            0x60, 0,    0,    0xF1, 0,    0,    0xF6, 0,    0,    0,    true,  0,    0,     0x0000, 13, false, 8, true, false},
    LookCase{"Blink",                     0x60, 0xF1, 0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0001, 4, false, 4, false, true},
    LookCase{"BlinkShownAsReverse",       0x60, 0xF1, 0,    0,    0,    0,    0,    0,    0,    0,    false, 0x80, 0,     0x0003, 4, false, 4, false, false},
    LookCase{"Reverse",                   0x60, 0,    0,    0,    0,    0xF2, 0,    0,    0,    0,    false, 0,    0,     0x0002, 4, false, 4, false, false},
    LookCase{"UnderscoreFromField",       0x60, 0xF4, 0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0,     0x0004, 4, false, 4, false, false},
    LookCase{"MixedHighlightingOn3278",   0x60, 0,    0,    0,    0,    0xF3, 0,    0,    0,    0,    false, 0,    0,     0x0000, 4, false, 4, false, false},
    LookCase{"MixedHighlightingOn3279",   0x60, 0,    0,    0,    0,    0xF3, 0,    0,    0,    0,    true,  0,    0,     0x0002, 4, false, 4, false, false},
    LookCase{"GraphicEscape",             0x60, 0,    0,    0,    0,    0,    0,    0,    0,    0xFF, false, 0,    0,     0x0400, 4, false, 4, false, false},
    LookCase{"DoubleByteSetFromField",    0x60, 0,    0,    0,    0xF8, 0,    0,    0,    0,    0,    false, 0,    0,     0x1000, 4, false, 4, false, false},
    LookCase{"OtherSetIsNotDoubleByte",   0x60, 0,    0,    0,    0,    0,    0,    0,    0xF1, 0,    false, 0,    0,     0x0000, 4, false, 4, false, false},
    LookCase{"MarkedUnprotected",         0x40, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0x400, 0x0200, 2, false, 2, false, false},
    LookCase{"ProtectedNotMarked",        0x60, 0,    0,    0,    0,    0,    0,    0,    0,    0,    false, 0,    0x400, 0x0000, 4, false, 4, false, false}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Tn3270CellLook, AttributeCellTakesNoHighlightingOrColour)
{
    testsupport::SessionServicesRecorder session(1, 10);
    session.cells.assign(10, ScreenCell());
    // Turns on the marking of unprotected fields, so the attribute cell has one flag left to show
    // while everything else is suppressed.
    session.terminalOptions = 0x400;
    // Intensified, blinking and red: on a following character cell these would give the
    // intensified flag, the blink flag and entry 9. On the attribute cell itself none of them may
    // show.
    session.cells[0].attribute = 0x48;
    session.cells[0].highlighting = 0xF1;
    session.cells[0].foreground = 0xF2;
    Tn3270Family family(session);

    // Field and cell address are the same, which is how the look of the attribute position itself
    // is asked for.
    const F::CellLook look = family.GetCellAttributes(0, 0, true, 0);
    EXPECT_EQ(look.flags, drawflag::ColumnSeparator);
    EXPECT_EQ(look.foregroundEntry, F::ColourUnprotectedNormal);
    EXPECT_FALSE(look.blinkPresent);
}

TEST(Tn3270CellLook, CellOfAnUnformattedScreen)
{
    testsupport::SessionServicesRecorder session(1, 10);
    session.cells.assign(10, ScreenCell());
    // With no field to inherit from, the cell's own colour must still count: 0xF2 gives 7 + 2 = 9
    // on the 3279.
    session.cells[3].foreground = 0xF2;
    Tn3270Family family(session);

    // A field address of -1 stands for a screen without field attributes, so nothing may be read
    // from a governing cell.
    const F::CellLook look = family.GetCellAttributes(-1, 3, true, 0);
    EXPECT_EQ(look.flags, 0);
    EXPECT_EQ(look.foregroundEntry, 9);
    // The same cell on a 3278 loses its colour and is treated as unprotected normal.
    EXPECT_EQ(family.GetCellAttributes(-1, 3, false, 0).foregroundEntry,
              F::ColourUnprotectedNormal);
}

// A 2 x 10 screen in double-byte mode:
//   0 [SO/SI creation] 1 a  2 SO  3 SI
//   4 [protected]      5 a  6 a (double-byte set)  7 a
//   8 [double-byte set] 9 a  10 a  11 a
//   12 [plain]         13 .. 19 a
class Tn3270StatusTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.cells.assign(20, ScreenCell());
        // Fills the whole screen first; Attribute() then clears the character of the cells that
        // become field attributes, so the order matters.
        for (ScreenCell& cell : session.cells)
            cell.character = 0x81;
        // This bit is what makes cells 1 to 3 read MIXED; the equally unprotected field at 12
        // lacks it and gives no text.
        Attribute(0, 0x40).inputControl = 0x01;
        session.cells[2].character = 0x0E;
        session.cells[3].character = 0x0F;
        Attribute(4, 0x60);
        // The set is on the cell alone, so its neighbours 5 and 7 keep the field's MIXED while 6
        // reads DBCS.
        session.cells[6].characterSet = 0xF8;
        // Here the set is on the field attribute, and cells 9 to 11 inherit it without a set of
        // their own.
        Attribute(8, 0x40).characterSet = 0xF8;
        // Ends the double-byte field, so that 13 to 19 show the case with no status text.
        Attribute(12, 0x40);
        session.doubleByte = true;
    }
    // Turns a cell into a field attribute and returns it, so the caller can add extended bytes in
    // the same statement. The reference holds as long as the cells are not resized.
    ScreenCell& Attribute(int address, std::uint8_t attribute)
    {
        session.cells[std::size_t(address)].attribute = attribute;
        session.cells[std::size_t(address)].character = 0;
        return session.cells[std::size_t(address)];
    }

    // Declared before the family, which is constructed from it; members are initialised in
    // declaration order and destroyed in reverse.
    testsupport::SessionServicesRecorder session {2, 10};
    Tn3270Family family {session};
};

TEST_F(Tn3270StatusTextTest, TextOfEachKindOfCell)
{
    const struct
    {
        // Includes -1 and 20, the addresses just outside the 20 cells, which must give an empty
        // text, as attribute cells do.
        int address;
        const char* expected;
    } cases[] = {
        {1, "MIXED"}, {2, "MIXED (SO)"}, {3, "MIXED (SI)"}, {0, ""},
        {5, "MIXED"}, {6, "DBCS"},       {7, "MIXED"},      {4, ""},
        {9, "DBCS"},  {11, "DBCS"},      {13, ""},          {19, ""},
        {-1, ""},     {20, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(family.StatusText(c.address), QString::fromLatin1(c.expected))
            << "address " << c.address;
}

TEST_F(Tn3270StatusTextTest, EmptyOutsideDoubleByteMode)
{
    // Changed after the family was built, so the mode has to be read from the session at each
    // call. All four addresses have a text while the mode is on.
    session.doubleByte = false;
    for (int address : {1, 2, 6, 9})
        EXPECT_EQ(family.StatusText(address), QString()) << "address " << address;
}

TEST_F(Tn3270StatusTextTest, EmptyOnAnUnformattedScreen)
{
    // Zero attributes leave no fields, although the extended bytes set up before are still in the
    // cells.
    for (ScreenCell& cell : session.cells)
        cell.attribute = 0;
    // The cell's own double-byte set gives DBCS on the formatted screen; without a field it must
    // not be enough.
    session.cells[6].characterSet = 0xF8;
    EXPECT_EQ(family.StatusText(6), QString());
}

} // namespace
