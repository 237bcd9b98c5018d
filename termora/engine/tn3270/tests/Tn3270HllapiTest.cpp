// The WinHLLAPI functions of the 3270 family: return codes, the length word they give back, and
// what Copy String to Presentation Space and Copy String to Field do to the screen.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/hllapi/HllRequestArea.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

namespace {

// A 2 x 10 screen ("|" a field attribute, "." a null):
//   address  0 |  1-4 ABCD  protected
//            5 |  6-9 ....  unprotected
//           10 | 11-13 ...  protected
//           14 |            protected, no character position
//           15 | 16-19 .... unprotected, the last field
class Tn3270HllapiTest : public ::testing::Test
{
protected:
    // Lays out the five fields. Cells not touched after the assign stay null, which Screen() shows
    // as dots.
    void SetUp() override
    {
        session.cells.assign(20, ScreenCell());
        // Characters are stored in host code, so the letters go through TextToHost; Screen()
        // converts them back with FromHost.
        for (int i = 0; i < 4; ++i)
            session.cells[std::size_t(1 + i)].character = session.TextToHost(std::uint8_t('A' + i));
        session.cells[0].attribute = 0x60;
        session.cells[5].attribute = 0x40;
        session.cells[10].attribute = 0x60;
        // Directly followed by another attribute at 15, which leaves this field with length zero,
        // the case behind return code 28.
        session.cells[14].attribute = 0x60;
        session.cells[15].attribute = 0x40;
    }

    // The screen as text: "|" a field attribute ("'" one with its MDT set), "." a null.
    std::string Screen() const
    {
        // The attribute is tested before the character, because an attribute cell also holds a
        // null and would otherwise print as a dot. Showing the 0x01 bit lets one string comparison
        // check both the text and whether the copy marked the field as modified.
        std::string out;
        for (const ScreenCell& cell : session.cells) {
            if (cell.attribute)
                out += (cell.attribute & 0x01) ? '\'' : '|';
            else if (cell.character == 0)
                out += '.';
            else
                out += char(session.FromHost(cell.character));
        }
        return out;
    }

    testsupport::SessionServicesRecorder session {2, 10};
    Tn3270Family family {session};
};

// Also the expected screen of the queries and of refused copies, which must change neither a
// character nor a modified bit.
constexpr const char* kInitial = "|ABCD|....|...||....";

struct HllCase
{
    const char* name;
    // The WinHLLAPI function number: 14 queries a field attribute, 31 finds a field's position, 32
    // its length, 15 copies to the presentation space and 33 to a field.
    int function;
    // Counted from 1, unlike cell addresses: position 8 is address 7. On 20 cells 0 and 21 are out
    // of range and give code 7.
    int position;
    int length;
    // The text to copy, or for 31 and 32 a two-character option: T, N or P for this, next or
    // previous field, then U, P or a blank for unprotected, protected or either.
    QByteArray data;
    // With 0x400000 the copy takes the data as pairs and types the second byte of each, so four
    // bytes fill two cells while the length given back stays 4.
    std::uint32_t parameters;
    // In these cases 5 is a protected or attribute position, 6 a copy cut short, 7 a bad position,
    // 10 a function not supported, 24 a bad option and 28 no character positions in the field
    // found.
    int returnCode;
    // The result shares the word with the input length. Function 14 gives the attribute byte, such
    // as 0xE0 for a stored 0x60; 31 a position; 32 a field length; the copies the bytes taken. For
    // "NU" from position 19 the search wraps to the field at address 5, whose first character is
    // address 6, so position 7. On refusal the input value stays.
    int lengthAfter;
    const char* screenAfter;
};

// Joins the screen fixture with the table parameter, so each case starts from a freshly built
// screen.
class Tn3270HllapiCases : public Tn3270HllapiTest, public ::testing::WithParamInterface<HllCase>
{
};

TEST_P(Tn3270HllapiCases, ReturnCodeLengthAndScreen)
{
    const HllCase& c = GetParam();
    HllRequestArea request;
    request.position = std::uint16_t(c.position);
    request.length = std::uint16_t(c.length);
    request.data = c.data;
    request.parameters = c.parameters;

    // The request is both input and output, so its length can be compared with lengthAfter only
    // after this call.
    EXPECT_EQ(family.HllapiFunction(c.function, request), c.returnCode);
    EXPECT_EQ(request.length, c.lengthAfter);
    EXPECT_EQ(Screen(), c.screenAfter);
}

// The length is given explicitly as two pairs. Each hex escape ends at the letter after it, since
// X and Y are not hex digits.
const QByteArray kEab("\x22X\x22Y", 4);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Functions, Tn3270HllapiCases, ::testing::Values(
    //     name                             fn  pos len data          params    rc  length  screen after
    HllCase{"QueryPositionZero",            14, 0,  0,  {},           0,        7,  0,      kInitial},
    HllCase{"QueryPastTheScreen",           14, 21, 0,  {},           0,        7,  0,      kInitial},
    HllCase{"QueryProtectedField",          14, 3,  0,  {},           0,        0,  0xE0,   kInitial},
    HllCase{"QueryOnTheAttribute",          14, 6,  0,  {},           0,        0,  0xC0,   kInitial},
    HllCase{"QueryLastCell",                14, 20, 0,  {},           0,        0,  0xC0,   kInitial},
    HllCase{"FindThisField",                31, 8,  2,  "T ",         0,        0,  7,      kInitial},
    HllCase{"FindThisFieldBlank",           31, 8,  2,  "  ",         0,        0,  7,      kInitial},
    HllCase{"FindNextUnprotectedWraps",     31, 19, 2,  "NU",         0,        0,  7,      kInitial},
    HllCase{"FindNextProtected",            31, 7,  2,  "NP",         0,        0,  12,     kInitial},
    HllCase{"FindNextWithoutPositions",     31, 14, 2,  "N ",         0,        28, 2,      kInitial},
    HllCase{"FindPrevious",                 31, 8,  2,  "P ",         0,        0,  2,      kInitial},
    HllCase{"FindPreviousUnprotected",      31, 12, 2,  "PU",         0,        0,  7,      kInitial},
    HllCase{"FindPreviousUnprotectedWraps", 31, 8,  2,  "PU",         0,        0,  17,     kInitial},
    HllCase{"FindUnknownOption",            31, 8,  2,  "X ",         0,        24, 2,      kInitial},
    HllCase{"FindUnknownSecondOption",      31, 8,  2,  "NZ",         0,        24, 2,      kInitial},
    HllCase{"FindBadPosition",              31, 0,  2,  "T ",         0,        7,  2,      kInitial},
    HllCase{"LengthOfThisField",            32, 8,  2,  "T ",         0,        0,  4,      kInitial},
    HllCase{"LengthOfThirdField",           32, 12, 2,  "T ",         0,        0,  3,      kInitial},
    HllCase{"LengthOfEmptyField",           32, 14, 2,  "N ",         0,        28, 2,      kInitial},
    HllCase{"LengthNextUnprotectedWraps",   32, 19, 2,  "NU",         0,        0,  4,      kInitial},
    HllCase{"CopyToPsProtected",            15, 2,  2,  "XY",         0,        5,  2,      kInitial},
    HllCase{"CopyToPsOnAttribute",          15, 6,  2,  "XY",         0,        5,  2,      kInitial},
    HllCase{"CopyToPsBadPosition",          15, 21, 2,  "XY",         0,        7,  2,      kInitial},
    HllCase{"CopyToPs",                     15, 8,  2,  "XY",         0,        0,  2,      "|ABCD'.XY.|...||...."},
    HllCase{"CopyToPsStopsAtAttribute",     15, 8,  4,  "WXYZ",       0,        6,  3,      "|ABCD'.WXY|...||...."},
    HllCase{"CopyToPsLengthPastData",       15, 7,  5,  "XY",         0,        6,  2,      "|ABCD'XY..|...||...."},
    HllCase{"CopyToPsAttributeBytes",       15, 7,  4,  kEab,         0x400000, 0,  4,      "|ABCD'XY..|...||...."},
    HllCase{"CopyToFieldFromFieldStart",    33, 9,  2,  "XY",         0,        0,  2,      "|ABCD'XY..|...||...."},
    HllCase{"CopyToFieldProtected",         33, 3,  2,  "XY",         0,        5,  2,      kInitial},
    HllCase{"CopyToFieldOnAttribute",       33, 16, 2,  "XY",         0,        5,  2,      kInitial},
    HllCase{"CopyToFieldTooLong",           33, 17, 6,  "UVWXYZ",     0,        6,  4,      "|ABCD|....|...|'UVWX"},
    HllCase{"NotAFunction",                 99, 8,  2,  "XY",         0,        10, 2,      kInitial},
    HllCase{"SendFileNotBuilt",             90, 8,  2,  "XY",         0,        10, 2,      kInitial},
    HllCase{"ReceiveFileNotBuilt",          91, 8,  2,  "XY",         0,        10, 2,      kInitial}),
    [](const ::testing::TestParamInfo<HllCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Tn3270HllapiTest, CopyRepaintsOnlyWhenSomethingWasStored)
{
    // One request serves both calls, so the second has to reset its length and data but keeps
    // position 7, address 6.
    HllRequestArea request;
    request.position = 7;
    request.length = 1;
    request.data = "Q";
    ASSERT_EQ(family.HllapiFunction(15, request), 0);
    EXPECT_TRUE(session.screenChanged);
    // Taking the log also empties it, so the check after the second call sees that call's entries
    // alone.
    EXPECT_EQ(session.TakeLog(), QStringList {QStringLiteral("invalidate")});

    // Cleared by hand so that a value left from the first copy cannot hide what the second one
    // does.
    session.screenChanged = false;
    // An empty copy into an unprotected field succeeds with code 0 but stores nothing, so it must
    // cause no repaint; the Q and the modified mark of the first copy remain.
    request.length = 0;
    request.data.clear();
    ASSERT_EQ(family.HllapiFunction(15, request), 0);
    EXPECT_FALSE(session.screenChanged);
    EXPECT_TRUE(session.TakeLog().isEmpty());
    EXPECT_EQ(Screen(), "|ABCD'Q...|...||....");
}

TEST(Tn3270HllapiUnformatted, FieldFunctionsNeedFieldsAndTypingWraps)
{
    testsupport::SessionServicesRecorder session(2, 10);
    // No cell has an attribute, so the screen has no fields at all.
    session.cells.assign(20, ScreenCell());
    Tn3270Family family(session);
    HllRequestArea request;
    request.position = 5;
    request.length = 2;
    request.data = "T ";
    // Position 5 is in range and "T " is a valid option, so code 24 here comes from the lack of
    // fields. Functions 14, 31, 32 and 33 all need one.
    EXPECT_EQ(family.HllapiFunction(14, request), 24);
    EXPECT_EQ(family.HllapiFunction(31, request), 24);
    EXPECT_EQ(family.HllapiFunction(32, request), 24);
    EXPECT_EQ(family.HllapiFunction(33, request), 24);

    // Typing wraps from the last cell to the first, and never more than one screen.
    request.position = 20;
    // Five bytes more than the screen holds. Byte n lands at (19 + n) modulo 20, so a copy that
    // went on past 20 bytes would put a Z over the A at address 19.
    request.data = QByteArray(25, 'Z');
    request.data.replace(0, 3, "ABC");
    request.length = 25;
    // Unlike function 33 this one works without fields. It stops after 20 bytes, reports the cut
    // with code 6 and gives back 20 as the length.
    EXPECT_EQ(family.HllapiFunction(15, request), 6);
    EXPECT_EQ(request.length, 20);
    EXPECT_EQ(session.cells[19].character, session.TextToHost('A'));
    EXPECT_EQ(session.cells[0].character, session.TextToHost('B'));
    EXPECT_EQ(session.cells[1].character, session.TextToHost('C'));
    // Address 18 takes the twentieth byte, the last that fits, which shows that the copy went all
    // the way round.
    EXPECT_EQ(session.cells[18].character, session.TextToHost('Z'));
}

} // namespace
