// 5250 text extraction (GetTextAt options, GetText rectangles), the double-byte queries and the
// WinHLLAPI field functions.
#include "Tn5250Fixture.h"
#include "testsupport/CaseNames.h"

#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/ScreenCell.h"

#include <limits>

namespace tn5250texttest {

using tn5250test::Tn5250Fixture;

// Base for the text extraction tests. FillRow writes host bytes straight into the session's cells,
// bypassing the host record parser, so the row has attribute bytes but sets up no field. Text then
// reads the cells back through GetTextAt, and the tests compare the string and the attribute
// passed out.
class Tn5250TextTest : public Tn5250Fixture
{
protected:
    // Row 1: attribute 0x20, "AB", a null, 0x27 (non-display) over 'S', 0x20, DUP, Field Mark,
    // three blanks, 'C'.
    void FillRow()
    {
        const std::uint8_t bytes[] = {0x20, 0xC1, 0xC2, 0x00, 0x27, 0xE2, 0x20,
                                      0x1C, 0x1E, 0x40, 0x40, 0x40, 0xC3};
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            session.cells[i].character = bytes[i];
    }
    // Wraps GetTextAt's in-out attribute. Without a pointer the call starts with attribute 0,
    // which makes GetTextAt look backwards for the one in force; with a pointer the caller's value
    // goes in and the updated value comes back.
    QString Text(int address, int count, int flags, int* attribute = nullptr)
    {
        QString text;
        int current = attribute ? *attribute : 0;
        family.GetTextAt(address, count, text, current, flags);
        if (attribute)
            *attribute = current;
        return text;
    }
};

// One GetTextAt call on the row from FillRow. The expected text is UTF-16 and null-terminated, so
// a row cannot expect an embedded null; that case is tested separately through QString.
struct TextCase
{
    const char* name;
    int address, count, flags;
    const char16_t* expected;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250TextOptionsTest : public Tn5250TextTest, public ::testing::WithParamInterface<TextCase>
{};

TEST_P(Tn5250TextOptionsTest, OptionsShapeTheText)
{
    FillRow();
    const TextCase& c = GetParam();
    EXPECT_EQ(Text(c.address, c.count, c.flags), QString::fromUtf16(c.expected)) << c.name;
}

// In the plain row each cell yields one character: attribute bytes, the null and the hidden 'S'
// become blanks, DUP becomes '*' and Field Mark ';'. With compression the four blanks from cells 3
// to 6 become one tab and so do the three from 9 to 11, while the single blank at cell 0 stays.
// Address 24 * 80 = 1920 is the first one past the screen and gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, Tn5250TextOptionsTest, ::testing::Values(
    TextCase {"plain", 0, 13, 0, u" AB    *;   C"},
    TextCase {"attributes as tabs", 0, 13, Tn5250Family::TextAttributeAsTab, u"\tAB \t \t*;   C"},
    TextCase {"non-display shown", 0, 13, Tn5250Family::TextShowNonDisplay, u" AB  S *;   C"},
    TextCase {"stop at attribute", 1, 12, Tn5250Family::TextStopAtAttribute, u"AB "},
    TextCase {"blank runs compressed", 0, 13, Tn5250Family::TextCompressBlanks, u" AB\t*;\tC"},
    TextCase {"count limits", 1, 2, 0, u"AB"},
    TextCase {"outside the screen", 24 * 80, 5, 0, u""}),
    testsupport::ByCaseName());

TEST_F(Tn5250TextTest, HugeCountEndsAtTheScreenEnd)
{
    FillRow();
    // Start address plus count would overflow an int here, so the count has to be limited to the
    // cells that remain: 1920 - 1 = 1919.
    const QString text = Text(1, std::numeric_limits<int>::max(), 0);
    EXPECT_EQ(text.size(), 24 * 80 - 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("AB"))) << text.left(12).toStdString();
}

TEST_F(Tn5250TextTest, AttributeInForceIsFoundBackwardsAndPassedOut)
{
    FillRow();
    int attribute = 0;
    EXPECT_EQ(Text(5, 1, 0, &attribute), QStringLiteral(" ")); // behind 0x27: hidden
    EXPECT_EQ(attribute, 0x27);
    // A non-zero attribute suppresses the backward search, so the 'S' shows although 0x27 stands
    // in front of it.
    attribute = 0x20; // the caller's attribute wins over the search
    EXPECT_EQ(Text(5, 1, 0, &attribute), QStringLiteral("S"));
    EXPECT_EQ(Text(5, 2, 0, &attribute), QStringLiteral("S "));
    EXPECT_EQ(attribute, 0x20);
    // Back to 0, so the search finds 0x27 again; with this flag the hidden cell comes out as a
    // null character instead of a blank.
    attribute = 0;
    EXPECT_EQ(Text(5, 1, Tn5250Family::TextNonDisplayNulls, &attribute), QString(QChar(u'\0')));
}

TEST_F(Tn5250TextTest, GetTextRowsWithLineEndsAndStatusLine)
{
    FillRow();
    QString text;
    const QString status = QStringLiteral("X");
    // The arguments are column 1, row 0, width 3 and height 2. The status line ignores that
    // rectangle: it is padded to the full 80 columns, and the returned count includes it and the
    // line ends, 5 + 5 + 82 = 92.
    const int count = family.GetText(1, 0, 3, 2, text, 0, true, &status);
    EXPECT_EQ(text, QStringLiteral("AB \r\n   \r\nX") + QString(79, u' ') + QStringLiteral("\r\n"));
    EXPECT_EQ(count, int(text.size()));
    text.clear();
    // Only columns 78 and 79 of the last row lie inside the 10 by 10 rectangle, so two blanks
    // remain.
    family.GetText(78, 23, 10, 10, text, 0, false, nullptr); // clipped to the screen
    EXPECT_EQ(text, QStringLiteral("  "));
}

TEST_F(Tn5250TextTest, DoubleByteKindsAndStatusTexts)
{
    session.doubleByte = true;
    // 0x20, 'A', SO, a pair, SI, 'B', then 0x20 and 'C'.
    const std::uint8_t bytes[] = {0x20, 0xC1, 0x0E, 0x42, 0x42, 0x0F, 0xC2, 0x20, 0xC3};
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        session.cells[i].character = bytes[i];
    // Expected kind per cell: -1 for SO, 1 and 2 for the two halves of a pair, -2 for SI, and 0
    // for everything else.
    const int kinds[] = {0, 0, -1, 1, 2, -2, 0, 0, 0};
    for (int a = 0; a < 9; ++a)
        EXPECT_EQ(family.DbcsCellKind(a), kinds[a]) << a;
    EXPECT_EQ(family.StatusText(2), QStringLiteral("MIXED (SO)"));
    EXPECT_EQ(family.StatusText(5), QStringLiteral("MIXED (SI)"));
    EXPECT_EQ(family.StatusText(1), QStringLiteral("MIXED")); // a shift after it in the field
    EXPECT_EQ(family.StatusText(6), QStringLiteral("MIXED")); // a shift before it
    // The attribute at cell 7 ends the field, so the shifts before it do not count for the 'C'.
    EXPECT_EQ(family.StatusText(8), QString());
    // The shift bytes are still in the cells; with double-byte off they no longer give a cell a
    // kind.
    session.doubleByte = false;
    EXPECT_EQ(family.DbcsCellKind(3), 0);
}

// ---- WinHLLAPI ----

class Tn5250HllapiTest : public Tn5250Fixture
{
protected:
    void SetUp() override
    {
        Tn5250Fixture::SetUp();
        // Field 1: attribute at row 1 column 10 (address 9), data 10 to 14. Row 2 column 1: a
        // protected attribute 0x22. Field 2: attribute at address 169, data 170 to 172.
        Host(3, "04 40 04 11 00 08 11 01 0a 1d 40 00 20 00 05 11 02 01 22 "
                "11 03 0a 1d 40 00 20 00 03");
        // A fatal failure here keeps the test body from running, so the tests can rely on Field(0)
        // and the addresses above.
        ASSERT_EQ(family.State().table.FieldCount(), 2);
    }
    // Starts from a fresh request each time, so request.length afterwards belongs to the latest
    // call. A negative length means the size of the data.
    int Call(int function, int position, const QByteArray& data, int length = -1)
    {
        request = HllRequestArea();
        request.position = std::uint16_t(position);
        request.data = data;
        request.length = std::uint16_t(length < 0 ? data.size() : length);
        return family.HllapiFunction(function, request);
    }
    HllRequestArea request;
};

TEST_F(Tn5250HllapiTest, PositionsAndUnknownFunctions)
{
    // An unknown function returns 10. Positions 0 and 1921 lie just outside the valid range 1 to
    // 1920 and return 7.
    EXPECT_EQ(Call(99, 11, QByteArray()), 10);
    EXPECT_EQ(Call(14, 0, QByteArray()), 7);
    EXPECT_EQ(Call(14, 24 * 80 + 1, QByteArray()), 7);
}

TEST_F(Tn5250HllapiTest, QueryFieldAttributeDescribesTheField)
{
    EXPECT_EQ(Call(14, 11, QByteArray()), 0);
    EXPECT_EQ(request.length, 0xC0);
    EXPECT_EQ(Call(14, 86, QByteArray()), 0); // protected area
    EXPECT_EQ(request.length, 0xE0);
}

TEST_F(Tn5250HllapiTest, CopyStringToFieldRefusesProtectedAndTruncates)
{
    EXPECT_EQ(Call(33, 86, "AB"), 5);
    EXPECT_EQ(Call(33, 13, "ABCDEFG"), 6); // from the field's first cell, 5 fit
    EXPECT_EQ(request.length, 5);
    // Position 13 is address 12, yet 'A' must land at address 10: this function goes back to the
    // start of the field. The host codes of A to E are consecutive, so address 12 expects 0xC3.
    for (int a = 10; a < 15; ++a)
        EXPECT_EQ(Cell(a), 0xC1 + a - 10) << a;
    EXPECT_EQ(Cell(15), 0x20);
    EXPECT_TRUE(Field(0).Modified());
    EXPECT_EQ(Call(14, 11, QByteArray()), 0);
    // The copy set the modified flag, which shows as the lowest bit: 0xC0 before, 0xC1 now.
    EXPECT_EQ(request.length, 0xC1);
}

TEST_F(Tn5250HllapiTest, CopyStringToPresentationSpaceStartsAtThePosition)
{
    // Unlike function 33, function 15 writes from the given position: 172 is address 171, and the
    // cell before it stays null.
    EXPECT_EQ(Call(15, 172, "XY"), 0);
    EXPECT_EQ(Cell(171), 0xE7);
    EXPECT_EQ(Cell(172), 0xE8);
    EXPECT_EQ(Cell(170), 0x00);
    EXPECT_EQ(Call(15, 173, "XYZ"), 6); // one cell left in the field
    EXPECT_EQ(Call(15, 5, "X"), 5);
}

// One copy into field 1. The test counts written cells from address 10, so a function 15 row must
// use position 11, while function 33 may name any position in the field.
struct CopyCase
{
    const char* name;
    int function, position;
    const char* data;
    int result, written;
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250HllapiCopyTest : public Tn5250HllapiTest, public ::testing::WithParamInterface<CopyCase>
{};

// Text bytes that become host bytes below 0x40 (controls, or attribute bytes on this screen) never
// reach a field cell: the copy stops in front of them.
TEST_P(Tn5250HllapiCopyTest, BytesBelowBlankStopTheCopy)
{
    const CopyCase& c = GetParam();
    EXPECT_EQ(Call(c.function, c.position, c.data), c.result) << c.name;
    EXPECT_EQ(request.length, c.written) << c.name;
    for (int a = 10; a < 15; ++a) {
        const bool written = a - 10 < c.written;
        if (written)
            EXPECT_GE(Cell(a), 0x40) << c.name << " at " << a;
        else
            EXPECT_EQ(Cell(a), 0x00) << c.name << " at " << a;
    }
    // A copy stopped at its first byte must leave the field unmodified as well as empty.
    EXPECT_EQ(Field(0).Modified(), c.written > 0) << c.name;
}

// A stopped copy returns 6, the same code as a truncated one, and reports the bytes placed before
// the stop. The "\x01" literal is split because the hex escape would otherwise take in the letters
// abc.
INSTANTIATE_TEST_SUITE_P(Cases, Tn5250HllapiCopyTest, ::testing::Values(
    CopyCase {"line feed", 15, 11, "a\nb", 6, 1},
    CopyCase {"tab to field", 33, 13, "ab\tc", 6, 2},
    CopyCase {"control first", 15, 11, "\x01" "abc", 6, 0},
    CopyCase {"blanks and text", 33, 11, "a b", 0, 3}),
    testsupport::ByCaseName());

TEST_F(Tn5250HllapiTest, CopyFollowsTheChainPastAFieldDefinedInBetween)
{
    // Continued field: first segment at 1 to 3, last at 161 to 163; while it was open a plain
    // field was defined at 81 to 83.
    Host(3, "04 40 04 11 00 08 11 01 01 1d 40 00 86 01 20 00 03 "
            "11 02 01 1d 40 00 20 00 03 11 03 01 1d 86 02 20 00 03");
    ASSERT_EQ(family.State().table.FieldCount(), 3);
    // Six characters fit without truncation because the copy goes on from address 3 to 161,
    // skipping field 1 although it comes next in the table.
    EXPECT_EQ(Call(33, 2, "ABCDEF"), 0);
    EXPECT_EQ(Cell(1), 0xC1);
    EXPECT_EQ(Cell(3), 0xC3);
    EXPECT_EQ(Cell(161), 0xC4);
    EXPECT_EQ(Cell(163), 0xC6);
    EXPECT_EQ(Cell(81), 0x00) << "the field in between is not part of the chain";
    EXPECT_FALSE(Field(1).Modified());
}

// One search, with the option string passed as the request data. For function 31 the length member
// holds the expected position of the field found, for function 32 its length.
struct FindCase
{
    const char* options;
    int function, position, result, length;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << "function " << c.function << " \"" << c.options << "\" from " << c.position;
}

class Tn5250HllapiFindTest : public Tn5250HllapiTest, public ::testing::WithParamInterface<FindCase>
{};

TEST_P(Tn5250HllapiFindTest, FindsFieldsByTheOptions)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(Call(c.function, c.position, c.options), c.result) << c.options;
    // When nothing is found only the return code is checked; the 0 in those rows is a filler.
    if (c.result == 0) {
        EXPECT_EQ(request.length, c.length) << c.options;
    }
}

// Found positions count from 1: the protected area behind address 80 starts at address 81,
// reported as 82, and runs to 168 before the next attribute at 169, giving 88 cells. The search
// for the next field does not wrap round to the first, and the option NX gives 24 as well.
INSTANTIATE_TEST_SUITE_P(Cases, Tn5250HllapiFindTest, ::testing::Values(
    FindCase {"NU", 31, 86, 0, 171},   // next unprotected from a protected area
    FindCase {"NU", 32, 86, 0, 3},
    FindCase {"PU", 31, 171, 0, 11},
    FindCase {"TP", 31, 86, 0, 82},    // this (protected) area, behind 0x22 at address 80
    FindCase {"TP", 32, 86, 0, 88},
    FindCase {"NU", 31, 171, 24, 0},   // no unprotected field after the last
    FindCase {"NX", 31, 11, 24, 0}));

} // namespace tn5250texttest
