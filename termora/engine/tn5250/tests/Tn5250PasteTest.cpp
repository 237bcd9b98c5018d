// 5250 paste in block, block word-wrap, stream and overlay modes.
#include "Tn5250Fixture.h"

#include "termora/engine/tn5250/FieldFormat5250.h"
#include "termora/model/SessionProfileOptions.h"

#include <ostream>

namespace tn5250pastetest {

using tn5250test::Hex;
using tn5250test::Record;
using tn5250test::Tn5250Fixture;

// TerminalOptions: no automatic Help after an operator error (it would send a record).
constexpr std::uint32_t kNoAutoHelp = 0x2000;

class Tn5250PasteTest : public Tn5250Fixture
{
protected:
    void SetUp() override
    {
        Tn5250Fixture::SetUp();
        // Three input fields of 8 cells at column 6 of rows 1 to 3 (attributes at column 5).
        Host(3, "04 40 04 11 00 08 11 01 05 1d 40 00 20 00 08 11 02 05 1d 40 00 20 00 08 "
                "11 03 05 1d 40 00 20 00 08");
        ASSERT_EQ(family.State().table.FieldCount(), 3);
        ASSERT_FALSE(family.KeyboardLocked());
        session.cursor = 5;
        session.TakeLog();
    }
    QString Row(int row)
    {
        QString text;
        int attribute = 0;
        family.GetTextAt(row * 80 + 5, 8, text, attribute, 0);
        return text;
    }
    bool Logged(const QString& line) { return session.log.contains(line); }
};

TEST_F(Tn5250PasteTest, BlockPutsLinesAtTheStartColumnAndDropsWhatDoesNotFit)
{
    session.editOptions = editopt::PasteBlock;
    const QString text = QStringLiteral("abc\r\ndefghijklmn\nxyz");
    family.Paste(text);
    EXPECT_EQ(Row(0), QStringLiteral("abc     "));
    EXPECT_EQ(Row(1), QStringLiteral("defghijk"));
    EXPECT_EQ(Row(2), QStringLiteral("xyz     "));
    EXPECT_TRUE(Logged(QStringLiteral("paste position %1").arg(text.size())));
    EXPECT_EQ(session.cursor, 5); // back where the paste started
    EXPECT_TRUE(Field(0).Modified());
}

TEST_F(Tn5250PasteTest, BlockStopsAtARefusedCharacterAndCountsBeforeIt)
{
    session.editOptions = editopt::PasteBlock | editopt::PasteMovesCursor;
    session.cursor = 3; // protected cells before the field: the first character is refused
    family.Paste(QStringLiteral("ab"));
    EXPECT_EQ(Cell(3), 0x00);
    EXPECT_TRUE(Logged(QStringLiteral("paste position 0")));
    EXPECT_EQ(session.cursor, 3);
}

TEST_F(Tn5250PasteTest, WordWrapMovesTheBrokenWordToTheNextRow)
{
    session.editOptions = editopt::PasteBlockWordWrap;
    family.Paste(QStringLiteral("alpha beta"));
    EXPECT_EQ(Row(0), QStringLiteral("alpha   "));
    EXPECT_EQ(Row(1), QStringLiteral("beta    "));
}

TEST_F(Tn5250PasteTest, StreamTabRunsFieldExitUnlessTabsAreBlanks)
{
    session.editOptions = editopt::PasteStream | editopt::PasteMovesCursor;
    family.Paste(QStringLiteral("ab\tcd"));
    EXPECT_EQ(Row(0), QStringLiteral("ab      "));
    EXPECT_EQ(Row(1), QStringLiteral("cd      "));
    EXPECT_EQ(session.cursor, 87);

    Host(3, "04 11 00 08 11 01 06 40 40 40 40 40 40 40 40");
    session.cursor = 5;
    session.editOptions = editopt::PasteStream | editopt::PasteTabsAsSpaces;
    family.Paste(QStringLiteral("ab\tcd"));
    EXPECT_EQ(Row(0), QStringLiteral("ab cd   "));
}

TEST_F(Tn5250PasteTest, OverlayTypesOnlyIntoInputCells)
{
    session.editOptions = editopt::PasteOverlayBlock;
    session.cursor = 2; // two protected cells and the attribute before the field
    family.Paste(QStringLiteral("xyzabcdefghij"));
    EXPECT_EQ(Cell(2), 0x00);
    EXPECT_EQ(Cell(3), 0x00);
    EXPECT_EQ(Cell(4), 0x20);
    EXPECT_EQ(Row(0), QStringLiteral("abcdefgh"));
}

TEST_F(Tn5250PasteTest, LockedKeyboardRefusesWithAnAlert)
{
    Host(3, "04 11 20 00");
    ASSERT_TRUE(family.KeyboardLocked());
    session.TakeLog();
    family.Paste(QStringLiteral("ab"));
    EXPECT_EQ(Cell(5), 0x00);
    EXPECT_EQ(session.TakeLog(), QStringList({QStringLiteral("alert 48")}));
}

// ---- Pasted characters meet the field checks typing meets ----

struct FieldCase {
    const char* name;
    const char* ffw;      // the field format word under test, as hex
    const char* text;     // pasted in block mode at the field's first cell
    const char* expected; // the field's 8 cells afterwards, as text
    std::uint16_t error;  // the operator error shown (0 none)
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class Tn5250PasteFieldTest : public Tn5250Fixture, public ::testing::WithParamInterface<FieldCase>
{
protected:
    // The field under test: 8 cells at row 1 column 6 (address 5); a plain field on row 2.
    void BuildScreen(const char* ffw)
    {
        Host(Record(3, Hex("04 40 04 11 00 08 11 01 05 1d") + Hex(ffw)
                           + Hex("20 00 08 11 02 05 1d 40 00 20 00 08")));
        ASSERT_FALSE(family.KeyboardLocked());
        session.terminalOptions = kNoAutoHelp;
        session.cursor = 5;
        session.TakeLog();
    }
    QString FieldText(int address)
    {
        QString text;
        int attribute = 0;
        family.GetTextAt(address, 8, text, attribute, 0);
        return text;
    }
};

TEST_P(Tn5250PasteFieldTest, TypedThroughTheFieldChecks)
{
    const FieldCase& c = GetParam();
    BuildScreen(c.ffw);
    session.editOptions = editopt::PasteBlock;
    family.Paste(QString::fromLatin1(c.text));
    EXPECT_EQ(FieldText(5), QString::fromLatin1(c.expected));
    EXPECT_EQ(family.State().lastOperatorError, c.error);
    EXPECT_EQ(FieldText(85), QString(8, QChar(u' '))); // nothing spills into the next field
}

INSTANTIATE_TEST_SUITE_P(
    Types, Tn5250PasteFieldTest,
    ::testing::Values(
        FieldCase {"AlphaShiftTakesAll", "40 00", "ab1-", "ab1-    ", 0},
        FieldCase {"AlphaOnlyRefusesADigit", "41 00", "ab1c", "ab      ", 0x0008},
        FieldCase {"NumericShiftTakesLetters", "42 00", "a1", "a1      ", 0},
        FieldCase {"NumericOnlyRefusesALetter", "43 00", "1,2x3", "1,2     ", 0x0009},
        FieldCase {"DigitsOnlyRefusesABlank", "45 00", "12 3", "12      ", 0x0010},
        FieldCase {"InputOnlyRefusesEverything", "46 00", "1", "        ", 0x0004},
        FieldCase {"SignedNumericRefusesALetter", "47 00", "4a", "4       ", 0x0010},
        FieldCase {"SignedNumericKeepsTheSignCell", "47 00", "123456789", "1234567 ", 0x0011},
        FieldCase {"MonocaseUpperCases", "40 20", "ab", "AB      ", 0}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Above 127 a monocase field capitalises only the accented letters of the keyboard's language.
TEST_F(Tn5250PasteFieldTest, MonocaseCapitalisesTheKeyboardLanguagesAccentedLetters)
{
    BuildScreen("40 20");
    session.keyboardLanguage = QLocale::German;
    session.editOptions = editopt::PasteBlock;
    family.Paste(QStringLiteral("\u00E4\u00F6\u00FC\u00E9\u00F1x"));
    EXPECT_EQ(FieldText(5), QStringLiteral("\u00C4\u00D6\u00DC\u00E9\u00F1X  "));
}

TEST(MonocaseCapitalTest, ByKeyboardLanguage)
{
    using fieldformat5250::MonocaseCapital;
    struct Case {
        QLocale::Language language;
        char16_t typed;
        char16_t expected;
    };
    const Case cases[] = {
        {QLocale::English, u'q', u'Q'},          {QLocale::English, u'1', u'1'},
        {QLocale::English, u'\u00E4', u'\u00E4'}, {QLocale::German, u'\u00FC', u'\u00DC'},
        {QLocale::German, u'\u00E5', u'\u00E5'},  {QLocale::Danish, u'\u00E6', u'\u00C6'},
        {QLocale::NorwegianBokmal, u'\u00F8', u'\u00D8'}, {QLocale::Swedish, u'\u00E9', u'\u00C9'},
        {QLocale::Finnish, u'\u00E5', u'\u00C5'}, {QLocale::Portuguese, u'\u00E7', u'\u00C7'},
        {QLocale::Portuguese, u'\u00F1', u'\u00F1'}, {QLocale::Spanish, u'\u00F1', u'\u00D1'},
        {QLocale::Spanish, u'\u00E9', u'\u00E9'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonocaseCapital(c.typed, c.language), c.expected)
            << QLocale::languageToString(c.language).toStdString() << " " << int(c.typed);
}

TEST_F(Tn5250PasteFieldTest, StreamTabRunsTheFieldsOwnFieldExit)
{
    // Numeric only, right adjust zero fill: Field Exit shifts the digits right and fills zeros.
    BuildScreen("43 05");
    session.editOptions = editopt::PasteStream | editopt::PasteMovesCursor;
    family.Paste(QStringLiteral("12\t34"));
    EXPECT_EQ(FieldText(5), QStringLiteral("00000012"));
    EXPECT_EQ(FieldText(85), QStringLiteral("34      "));
    EXPECT_EQ(session.cursor, 87);
}

TEST_F(Tn5250PasteFieldTest, StreamRunsFieldExitAtTheEndOfAFieldExitRequiredField)
{
    // Field exit required: the last character leaves the cursor there, and Field Exit (not a
    // blanking of the last cell) takes it on to the next field.
    BuildScreen("40 40");
    session.editOptions = editopt::PasteStream;
    family.Paste(QStringLiteral("abcdefghij"));
    EXPECT_EQ(FieldText(5), QStringLiteral("abcdefgh"));
    EXPECT_EQ(FieldText(85), QStringLiteral("ij      "));
    EXPECT_EQ(family.State().lastOperatorError, 0);
}

TEST_F(Tn5250PasteFieldTest, AutoEnterFieldSendsTheScreenAndPastingStops)
{
    // Auto enter: the field's last character sends Enter; the keyboard locks, so the rest of the
    // text is typed nowhere.
    BuildScreen("40 80");
    session.editOptions = editopt::PasteStream;
    family.Paste(QStringLiteral("abcdefghXY"));
    EXPECT_TRUE(family.KeyboardLocked());
    EXPECT_EQ(FieldText(5), QStringLiteral("abcdefgh"));
    EXPECT_EQ(FieldText(85), QString(8, QChar(u' ')));
}

} // namespace tn5250pastetest
