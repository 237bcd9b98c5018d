// Paste into a 3270 screen by each paste mode, over small screens that host writes build: where
// the characters land, where the cursor ends, how much text the paste consumed, and where typing
// stops.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>

namespace {

using testsupport::SessionServicesRecorder;

// 4 x 20, no fields.
constexpr const char* kPasteUnformatted = "f5 c3";
// 4 x 20: on every row an input field at columns 2-11 (attribute at 1), a protected attribute at
// 12; the rest of each row protected.
constexpr const char* kPasteFields =
    "f5 c3 00 1d40 00000000000000000000 1d60 00000000000000"
    " 00 1d40 00000000000000000000 1d60 00000000000000"
    " 00 1d40 00000000000000000000 1d60 00000000000000"
    " 00 1d40 00000000000000000000 1d60 00000000000000";
// Row 0's field numeric and filled with "Z"; the other rows as in kPasteFields.
constexpr const char* kPasteNumeric =
    "f5 c3 00 1d50 e9e9e9e9e9e9e9e9e9e9 1d60 00000000000000"
    " 00 1d40 00000000000000000000 1d60 00000000000000";

// Positions are linear addresses on the 20-column screen, so 32 is row 1, column 12. A case passes
// only if the cells, the cursor and the count all match.
struct PasteCase
{
    const char* what;
    const char* screen;
    int cursor;
    std::uint32_t editOptions;
    const char* text;
    // Rows 0 to 2: "|" an attribute, "." a null, else the character.
    const char* rows[3];
    int cursorAfter;
    // Counts characters of the text dealt with, not cells written: line ends, tabs and dropped
    // characters count too. "ABCDEFGH\nXY" from column 15 gives 11 although FGH is never shown.
    int consumed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PasteCase; a failing case is then named by its description.
void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.what;
}

class Tn3270PasteTest : public ::testing::TestWithParam<PasteCase>
{
protected:
    void SetUp() override
    {
        // Both sizes are equal, so the screen is 4 x 20 whichever one a host write selects;
        // PasteRowText depends on 20 columns.
        session.defaultRows = session.alternateRows = 4;
        session.defaultColumns = session.alternateColumns = 20;
        // Characters typed through the session come back to the family, and the result of TypeChar
        // is passed on to the session.
        session.typeKeyCharacter = [this](char16_t c) { return family.TypeChar(c); };
        family.Install();
    }

    void Host(const char* hex)
    {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        family.ProcessRecord(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    QString PasteRowText(int row) const
    {
        QString text;
        for (int column = 0; column < 20; ++column) {
            const ScreenCell& cell = session.cells[std::size_t(row * 20 + column)];
            // The attribute test comes first, so an attribute cell shows as "|" whatever its
            // character. A typed blank stays a blank and a null becomes ".", which lets the cases
            // tell padding from untouched cells.
            text += cell.attribute ? u'|' : cell.character == 0 ? u'.' : session.FromHost(cell.character);
        }
        return text;
    }
    // Takes the first matching log entry. Without one it gives -1, which equals no expected count,
    // so a paste that reports no position fails.
    int PastePosition() const
    {
        static const QRegularExpression position(QStringLiteral("^paste position (\\d+)$"));
        for (const QString& line : session.log)
            if (const QRegularExpressionMatch m = position.match(line); m.hasMatch())
                return m.captured(1).toInt();
        return -1;
    }

    SessionServicesRecorder session {4, 20};
    // Built from session, so it must be declared after it: members are constructed in declaration
    // order and destroyed in reverse.
    Tn3270Family family {session};
};

TEST_P(Tn3270PasteTest, TypesByTheModeOfEditOptions)
{
    const PasteCase& c = GetParam();
    Host(c.screen);
    session.editOptions = c.editOptions;
    // Lets the numeric field refuse the "A" of "12A4", so that paste ends with 2 characters
    // consumed.
    session.keyboardOptions = kbdopt::RespectNumericFields;
    family.SetCursor(c.cursor, false);
    // Clears what the setup logged, so the checks below see only entries from the paste.
    session.TakeLog();
    family.Paste(QString::fromLatin1(c.text));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(PasteRowText(row), QString::fromLatin1(c.rows[row])) << "row " << row;
    EXPECT_EQ(session.cursor, c.cursorAfter);
    EXPECT_EQ(PastePosition(), c.consumed);
    EXPECT_TRUE(session.log.contains(QStringLiteral("suspend on")));
    // The change report must be the last entry; only its first eight characters are compared.
    EXPECT_EQ(session.log.last().left(8), QStringLiteral("changed "));
}

// Without PasteMovesCursor the cursor ends where it started. An overlay tab from column 0 fills up
// to column 8, so "A\tB" puts B there. In the word wrap case WORLD would need 11 columns after
// "HELLO ", but the field has 10, so the whole word moves down.
const PasteCase kPasteCases[] = {
    {"overlay: the second line at the start column of the next row", kPasteUnformatted, 10, 0,
     "AB\r\nCD",
     {"..........AB........", "..........CD........", "...................."}, 10, 6},
    {"overlay moving the cursor", kPasteUnformatted, 10, editopt::PasteMovesCursor, "AB\nCD",
     {"..........AB........", "..........CD........", "...................."}, 32, 5},
    {"overlay drops the rest of a line at the row end", kPasteUnformatted, 15, 0,
     "ABCDEFGH\nXY",
     {"...............ABCDE", "...............XY...", "...................."}, 15, 11},
    {"overlay passes over attributes and protected cells", kPasteFields, 2, 0,
     "ABCDEFGHIJKLMN\nxy",
     {".|ABCDEFGHIJ|.......", ".|xy........|.......", ".|..........|......."}, 2, 17},
    {"overlay tab to the next stop", kPasteUnformatted, 0, 0, "A\tB",
     {"A       B...........", "....................", "...................."}, 0, 3},
    {"overlay tab as one blank", kPasteUnformatted, 0, editopt::PasteTabsAsSpaces, "A\tB",
     {"A B.................", "....................", "...................."}, 0, 3},
    {"field: the rest of a line goes at the field end", kPasteFields, 2, editopt::PasteBlock,
     "ABCDEFGHIJKL\nxy",
     {".|ABCDEFGHIJ|.......", ".|xy........|.......", ".|..........|......."}, 2, 15},
    {"word wrap carries a cut word to the next row", kPasteFields, 2,
     editopt::PasteBlockWordWrap, "HELLO WORLD\nxy",
     {".|HELLO     |.......", ".|WORLD.....|.......", ".|xy........|......."}, 2, 14},
    {"stream: a line end tabs to the next field", kPasteFields, 2, editopt::PasteStream,
     "ABC\nDE",
     {".|ABC.......|.......", ".|DE........|.......", ".|..........|......."}, 2, 6},
    {"typing stops at the first refused character", kPasteNumeric, 2, editopt::PasteBlock,
     "12A4",
     {".|12ZZZZZZZZ|.......", ".|..........|.......", "...................."}, 2, 2},
    {"erase to the field end, cursor after the text", kPasteNumeric, 2,
     editopt::PasteBlock | editopt::PasteErasesToFieldEnd | editopt::PasteMovesCursor, "12",
     {".|12........|.......", ".|..........|.......", "...................."}, 4, 2},
};

INSTANTIATE_TEST_SUITE_P(Modes, Tn3270PasteTest, ::testing::ValuesIn(kPasteCases));

// PA1 locks the keyboard and no host record follows to unlock it. The whole log is compared, so
// the alert must be the only entry: no paste position, suspend or change report.
TEST(Tn3270PasteLockTest, LockedKeyboardTypesNothing)
{
    SessionServicesRecorder session;
    Tn3270Family family {session};
    family.Install();
    family.KeyFunction(Tn3270Family::KeyPA1);
    session.TakeLog();
    family.Paste(QStringLiteral("AB"));
    EXPECT_EQ(session.TakeLog(), QStringList({QStringLiteral("alert 48")}));
    EXPECT_EQ(session.cells[0].character, 0);
}

} // namespace
