// 5250 field editing beyond plain typing: continued fields shifted and erased across their
// segments, the word and fast cursor keys, Word Delete, Delete over a selection, Cursor Select on
// a selector light-pen field, field selection from the keyboard, ideographic fields, and the
// field-exit flag a new screen drops.
#include "termora/engine/tn5250/tests/Tn5250Fixture.h"
#include "testsupport/CaseNames.h"

#include "common/CTermoraCodePage.h"
#include "termora/engine/hllapi/HllRequestArea.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

namespace {

using namespace tn5250test;
using F = Tn5250Family;

// Shared steps for the tests below. Screen has the host write a fresh screen, Put overwrites cells
// behind the engine's back, and Cells, Alerted and Error read the outcome. Cell addresses count
// from 0 at row 1 column 1, 80 to a row, and a field's attribute takes the cell before its first
// character. An attribute at row 2 column 1 is address 80, so that field starts at 81.
class Tn5250EditingTest : public Tn5250Fixture
{
protected:
    // An unlocked screen built from the orders after Clear Unit and Write To Display; the
    // operator error option on, automatic Help off.
    void Screen(const char* orders)
    {
        Host(Record(3, Hex("04 40 04 11 00 08") + Hex(orders)));
        session.keyboardOptions = 0x008;
        session.terminalOptions = 0x2000;
        // Drops what the host record itself logged, so that later log checks see just what the
        // tested keys did.
        session.TakeLog();
    }
    // Writes the raw host bytes straight into the session's cells, starting at address. No key or
    // host order is involved, so a test can change contents without typing and without setting a
    // field's MDT. There is no range check: the caller keeps address plus length inside the
    // screen.
    void Put(int address, const char* hex)
    {
        const QByteArray bytes = Hex(hex);
        for (int i = 0; i < bytes.size(); ++i)
            session.cells[std::size_t(address + i)].character = std::uint8_t(bytes[i]);
    }
    QByteArray Cells(int address, int count) const
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(char(Cell(address + i)));
        return bytes;
    }
    // Takes the log to look at it, so ask once per key and keep the answer. Other log entries of
    // the same key must be read from one TakeLog call instead.
    bool Alerted() { return session.TakeLog().contains(QStringLiteral("alert 48")); }
    // 0 means that no operator error was raised.
    std::uint16_t Error() const { return family.State().lastOperatorError; }
};

// ---- Continued fields ----

// A DUP-enabled continued field of three segments: row 1 cells 1-3, row 2 cells 81-82, row 3
// cells 161-164, holding "abc", "de" and "fgh" as the host wrote them (MDT off).
constexpr const char* kContinued = "11 01 01 1d 50 00 86 01 20 00 03 81 82 83 "
                                   "11 02 01 1d 86 03 20 00 02 84 85 "
                                   "11 03 01 1d 86 02 20 00 04 86 87 88";

// One editing run on kContinued: the cursor is placed, the keys are dispatched in order, and the
// three segments are compared afterwards.
struct SegmentCase {
    // Becomes part of the test's name, so it has to be unique within its list and use just
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    int cursor;
    std::vector<int> keys; // key ids, characters below 256
    // Hex of EBCDIC bytes: 81 to 89 are a to i, a7 is x, 40 a blank, 00 a null, and 1c the DUP
    // character.
    const char* first;     // the three segments afterwards
    const char* middle;
    const char* last;
    bool lastModified;     // the last segment got MDT
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// message rather than its raw bytes. It must stay in the namespace of the struct.
void PrintTo(const SegmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250ContinuedFieldTest : public Tn5250EditingTest,
                                 public ::testing::WithParamInterface<SegmentCase>
{
};

// Runs one case and checks that the three segments behave as a single run of nine cells, although
// attributes and other screen cells lie between them.
TEST_P(Tn5250ContinuedFieldTest, EditingFollowsTheSegments)
{
    const SegmentCase& c = GetParam();
    Screen(kContinued);
    ASSERT_EQ(family.State().table.FieldCount(), 3);
    session.MoveCursor(c.cursor);
    for (const int key : c.keys)
        family.DispatchKey(key);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(Cells(1, 3), Hex(c.first));
    EXPECT_EQ(Cells(81, 2), Hex(c.middle));
    EXPECT_EQ(Cells(161, 4), Hex(c.last));
    // Field(2) is the last segment. An edit that starts in the first or middle segment has to
    // reach its MDT too, as the cases with the cursor at 2 and 82 expect.
    EXPECT_EQ(Field(2).Modified(), c.lastModified);
}

// Delete at cell 2 of "abc|de|fgh" takes out b: c and d close up in the first segment, e and f
// fill the second, and g and h stay in the third with two nulls behind them. Insert goes the other
// way: x enters at cell 2, c crosses to cell 81, e to cell 161, and the null at cell 164 takes up
// the extra character.
INSTANTIATE_TEST_SUITE_P(
    Keys, Tn5250ContinuedFieldTest,
    ::testing::Values(
        SegmentCase {"delete_pulls_the_later_segments_left", 2, {F::KeyDelete}, "81 83 84", "85 86",
                     "87 88 00 00", true},
        SegmentCase {"insert_pushes_into_the_later_segments", 2, {F::KeyInsertOn, 'x'},
                     "81 a7 82", "83 84", "85 86 87 88", true},
        SegmentCase {"erase_eof_clears_the_rest_of_the_field", 82, {F::KeyEraseEof}, "81 82 83",
                     "84 00", "00 00 00 00", true},
        SegmentCase {"dup_runs_to_the_end_of_the_last_segment", 82, {F::KeyDup}, "81 82 83",
                     "84 1c", "1c 1c 1c 1c", true},
        SegmentCase {"delete_in_the_last_segment_stays_there", 162, {F::KeyDelete}, "81 82 83",
                     "84 85", "86 88 00 00", true}),
    testsupport::ByCaseName());

// Room for an insert is looked for at the end of the whole field, not at the end of the segment
// the cursor is in. With the last segment full, the null at cell 3 does not help, and the refusal
// leaves the cells of the three segments as they were.
TEST_F(Tn5250EditingTest, InsertIntoAFullContinuedFieldIsRefused)
{
    Screen(kContinued);
    // The last segment's last cell is taken; the first segment's last cell is free.
    session.MoveCursor(164);
    // Types i (0x89) into the one free cell, 164, so the field has no null left at its end.
    family.DispatchKey('i');
    ASSERT_EQ(Cells(161, 4), Hex("86 87 88 89"));
    Put(3, "00");
    session.MoveCursor(2);
    family.DispatchKey(F::KeyInsertOn);
    EXPECT_EQ(family.TypeChar(u'x'), 0);
    EXPECT_EQ(Error(), 0x0012);
    EXPECT_EQ(Cells(1, 3), Hex("81 82 00"));
    EXPECT_EQ(Cells(81, 2), Hex("84 85"));
    EXPECT_EQ(Cells(161, 4), Hex("86 87 88 89"));
}

// The first segment keeps "abc" from the host, while the other two are overwritten before the key
// is pressed.
struct FieldEndCase {
    int cursor;
    const char* middleSegment; // the middle and last segments' cells before
    const char* lastSegment;
    int expected;
};

void PrintTo(const FieldEndCase& c, std::ostream* os)
{
    *os << "cursor " << c.cursor << " last " << c.lastSegment;
}

class Tn5250FieldEndTest : public Tn5250EditingTest,
                           public ::testing::WithParamInterface<FieldEndCase>
{
};

TEST_P(Tn5250FieldEndTest, CursorGoesAfterTheLastCharacterOfTheWholeField)
{
    const FieldEndCase& c = GetParam();
    Screen(kContinued);
    Put(81, c.middleSegment);
    Put(161, c.lastSegment);
    session.MoveCursor(c.cursor);
    family.DispatchKey(F::KeyFieldEnd);
    EXPECT_EQ(session.cursor, c.expected);
}

// The key looks for the last cell that is neither null nor blank and goes to the field's next
// cell. With "86 87 40 00" the last character is at 162, so the blank at 163 is the target. A full
// field has no next cell, so the cursor stays on 164. After "de" the next field cell is 161, not
// 83, because 83 lies outside the segments.
INSTANTIATE_TEST_SUITE_P(
    Segments, Tn5250FieldEndTest,
    ::testing::Values(FieldEndCase {1, "84 85", "86 87 88 00", 164},
                      FieldEndCase {82, "84 85", "86 87 40 00", 163},
                      FieldEndCase {1, "84 85", "86 87 88 89", 164},
                      // Nothing in the last segment: after "de" in the middle one.
                      FieldEndCase {1, "84 85", "00 00 00 00", 161},
                      // The attributes between the segments are not characters of the field.
                      FieldEndCase {2, "00 00", "00 00 00 00", 81}));

// ---- Cursor keys ----

// Row 1: a field (cells 1-20) holding "ab cd  ef"; row 2 column 5: the text "gh" outside any
// field; row 3: a field (cells 161-165) holding "i".
constexpr const char* kWords = "11 01 01 1d 40 00 20 00 14 81 82 40 83 84 40 40 85 86 "
                               "11 02 05 87 88 "
                               "11 03 01 1d 40 00 20 00 05 89";

// One cursor key pressed on the kWords screen, with start and expected end given as addresses.
// There, "ab" starts at 1, "cd" at 4, "ef" at 8, "gh" at 84 and "i" at 161.
struct MoveCase {
    const char* name;
    int cursor;
    int key;
    int expected;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250CursorKeyTest : public Tn5250EditingTest, public ::testing::WithParamInterface<MoveCase>
{
};

// The error check matters as well: moving over blanks, out of a field or round the edge of the
// screen must not raise an operator error.
TEST_P(Tn5250CursorKeyTest, CursorLandsWhereExpected)
{
    const MoveCase& c = GetParam();
    Screen(kWords);
    session.MoveCursor(c.cursor);
    family.DispatchKey(c.key);
    EXPECT_EQ(session.cursor, c.expected);
    EXPECT_EQ(Error(), 0);
}

// The plain word keys stop at words inside fields, so from 12 the right key skips "gh" at 84 and
// lands on 161, while the Any key stops at 84. Fast keys move three cells or three rows: 1 + 3 *
// 80 = 241 going down, and going up 1 - 240 wraps by 1920 cells to 1681, which is 24 * 80 - 239.
INSTANTIATE_TEST_SUITE_P(
    Keys, Tn5250CursorKeyTest,
    ::testing::Values(MoveCase {"word_right_to_the_next_word", 1, F::KeyWordRight, 4},
                      MoveCase {"word_right_over_two_blanks", 4, F::KeyWordRight, 8},
                      // No word follows in the field: the cell after the word is kept.
                      MoveCase {"word_right_falls_back_after_the_word", 8, F::KeyWordRight, 10},
                      MoveCase {"word_right_passes_words_outside_fields", 12, F::KeyWordRight, 161},
                      MoveCase {"word_right_any_takes_any_word", 12, F::KeyWordRightAny, 84},
                      MoveCase {"word_left_to_the_start_of_its_word", 5, F::KeyWordLeft, 4},
                      MoveCase {"word_left_from_a_word_start", 4, F::KeyWordLeft, 1},
                      MoveCase {"word_left_passes_words_outside_fields", 161, F::KeyWordLeft, 8},
                      MoveCase {"word_left_any_takes_any_word", 161, F::KeyWordLeftAny, 84},
                      MoveCase {"word_left_wraps_over_the_screen", 1, F::KeyWordLeft, 161},
                      MoveCase {"fast_right", 1, F::KeyFastCursorRight, 4},
                      MoveCase {"fast_left", 5, F::KeyFastCursorLeft, 2},
                      MoveCase {"fast_down", 1, F::KeyFastCursorDown, 241},
                      MoveCase {"fast_up_wraps", 1, F::KeyFastCursorUp, 24 * 80 - 239}),
    testsupport::ByCaseName());

// Enter leaves the keyboard locked, and a fast cursor key pressed then has to be refused with the
// alert and leave the cursor at 1.
TEST_F(Tn5250EditingTest, FastCursorKeysUseTheRowsOfThePlainCursorKeys)
{
    Screen(kWords);
    session.MoveCursor(1);
    family.DispatchKey(F::KeyEnter);
    // Enter's own log entries go, so the alert found below can only come from the fast cursor key.
    session.TakeLog();
    family.DispatchKey(F::KeyFastCursorRight);
    EXPECT_EQ(session.cursor, 1);
    EXPECT_TRUE(Alerted());
}

// ---- Word Delete ----

struct WordDeleteCase {
    int cursor;
    const char* field; // the first ten cells afterwards
};

void PrintTo(const WordDeleteCase& c, std::ostream* os)
{
    *os << "cursor " << c.cursor;
}

class Tn5250WordDeleteTest : public Tn5250EditingTest,
                             public ::testing::WithParamInterface<WordDeleteCase>
{
};

// What follows the deleted cells moves left and nulls come in at the field's end. The cursor keeps
// its address, so after the delete it stands on whatever moved there.
TEST_P(Tn5250WordDeleteTest, WordAndItsBlanksLeave)
{
    const WordDeleteCase& c = GetParam();
    Screen(kWords);
    session.MoveCursor(c.cursor);
    family.DispatchKey(F::KeyWordDelete);
    EXPECT_EQ(Cells(1, 10), Hex(c.field));
    EXPECT_EQ(session.cursor, c.cursor);
    EXPECT_TRUE(Field(0).Modified());
}

// At cell 4 the four cells "cd" plus two blanks go, which brings "ef" from 8 to 4. At cell 5 just
// the d goes, and "ef" moves by one cell to 7. From cell 1 "ab" and its single blank go, three
// cells in all.
INSTANTIATE_TEST_SUITE_P(
    Cursors, Tn5250WordDeleteTest,
    ::testing::Values(
        // At a word's start the blanks up to the next word go too.
        WordDeleteCase {4, "81 82 40 85 86 00 00 00 00 00"},
        // Inside a word only the rest of the word goes.
        WordDeleteCase {5, "81 82 40 83 40 40 85 86 00 00"},
        // On a blank it deletes that one cell.
        WordDeleteCase {3, "81 82 83 84 40 40 85 86 00 00"},
        WordDeleteCase {1, "83 84 40 40 85 86 00 00 00 00"}));

// Cell 84 holds text but belongs to no field, so the key raises operator error 0x0005 and the text
// stays.
TEST_F(Tn5250EditingTest, WordDeleteOutsideAFieldIsAnError)
{
    Screen(kWords);
    session.MoveCursor(84);
    family.DispatchKey(F::KeyWordDelete);
    EXPECT_EQ(Error(), 0x0005);
    EXPECT_EQ(Cells(84, 2), Hex("87 88"));
}

// ---- Delete over a selection ----

TEST_F(Tn5250EditingTest, DeleteNullsTheSelectedFieldCellsOnly)
{
    // The cursor sits on the e at cell 8, outside the selection. That e must survive, which shows
    // that Delete worked on the selection and not at the cursor.
    Screen(kWords);
    session.MoveCursor(8);
    // Row 0 columns 2 to 3 (in the field) and row 1 columns 2 to 5 (the text "gh" at column 4
    // lies outside any field).
    session.selection = QRect(2, 0, 4, 2);
    // QRect takes left, top, width and height, so the rectangle spans addresses 2 to 5 and 82 to
    // 85. Selected cells of the field become nulls in place: nothing moves left, and "ef" stays at
    // 8 and 9.
    family.KeyFunction(F::KeyDelete);
    EXPECT_EQ(Cells(1, 9), Hex("81 00 00 00 00 40 40 85 86"));
    EXPECT_EQ(Cells(84, 2), Hex("87 88"));
    EXPECT_TRUE(Field(0).Modified());
    EXPECT_FALSE(Field(1).Modified());
    const QStringList log = session.TakeLog();
    // Equal first and last positions in the check that follows mean that the entry was logged
    // exactly once.
    EXPECT_TRUE(log.contains(QStringLiteral("end selection")));
    // The selection was not ended before Delete could use it.
    EXPECT_EQ(log.indexOf(QStringLiteral("end selection")), log.lastIndexOf(QStringLiteral("end selection")));
}

// ---- Cursor Select ----

TEST_F(Tn5250EditingTest, CursorSelectTogglesTheDesignator)
{
    // The field carries the selector FCW 81 02 and starts with the designator 0x6F, a question
    // mark. The first press turns it into 0x6E, a greater-than sign, and sets the MDT; the second
    // press undoes both. No AID is raised by the first press, so the operator can go on selecting.
    Screen("11 01 01 1d 40 00 81 02 20 00 04 6f 81 82");
    session.MoveCursor(2);
    family.DispatchKey(F::KeyCursorSelect);
    EXPECT_EQ(Cell(1), 0x6E);
    EXPECT_TRUE(Field(0).Modified());
    EXPECT_EQ(family.State().pendingAid, 0);
    family.DispatchKey(F::KeyCursorSelect);
    EXPECT_EQ(Cell(1), 0x6F);
    EXPECT_FALSE(Field(0).Modified());
}

TEST_F(Tn5250EditingTest, CursorSelectWithAutoEnterSendsTheSelectorAid)
{
    // Here the second FFW byte is 80 in place of 00, which asks for auto enter. The same toggle
    // then also leaves AID 0x3F pending and locks the keyboard.
    Screen("11 01 01 1d 40 80 81 02 20 00 04 6f");
    session.MoveCursor(2);
    family.DispatchKey(F::KeyCursorSelect);
    EXPECT_EQ(Cell(1), 0x6E);
    EXPECT_EQ(family.State().pendingAid, 0x3F);
    EXPECT_TRUE(family.KeyboardLocked());
}

TEST_F(Tn5250EditingTest, CursorSelectOutsideASelectorFieldChangesNothing)
{
    // Same contents but no 81 02 FCW. A designator character alone does not make a selector field,
    // so the key gives the alert and touches neither cell nor MDT.
    Screen("11 01 01 1d 40 00 20 00 04 6f");
    session.MoveCursor(2);
    family.DispatchKey(F::KeyCursorSelect);
    EXPECT_EQ(Cell(1), 0x6F);
    EXPECT_FALSE(Field(0).Modified());
    EXPECT_TRUE(Alerted());
}

// ---- Field selection from the keyboard ----

struct FieldSelectCase {
    int cursor;
    int key;
    const char* expected; // the log line, or "alert 48"
};

void PrintTo(const FieldSelectCase& c, std::ostream* os)
{
    *os << "cursor " << c.cursor << " key " << c.key;
}

class Tn5250SelectFieldKeyTest : public Tn5250EditingTest,
                                 public ::testing::WithParamInterface<FieldSelectCase>
{
};

TEST_P(Tn5250SelectFieldKeyTest, SelectionCoversTheField)
{
    const FieldSelectCase& c = GetParam();
    Screen(kWords);
    session.MoveCursor(c.cursor);
    family.DispatchKey(c.key);
    EXPECT_TRUE(session.TakeLog().contains(QString::fromLatin1(c.expected)));
}

// A select entry reads column, row, then width by height, counted from 0. Selecting to the end of
// the field from cell 5 covers cells 5 to 20, hence 16x1. Cell 163 is row 2 column 3, and its
// field starts at column 1 with five cells. Cell 84 is in no field, so there is nothing to select.
INSTANTIATE_TEST_SUITE_P(
    Keys, Tn5250SelectFieldKeyTest,
    ::testing::Values(FieldSelectCase {5, F::KeyEditSelectField, "select 1,0 20x1"},
                      FieldSelectCase {5, F::KeyEditSelectEof, "select 5,0 16x1"},
                      FieldSelectCase {163, F::KeyEditSelectField, "select 1,2 5x1"},
                      FieldSelectCase {84, F::KeyEditSelectField, "alert 48"}));

// ---- Ideographic fields ----

struct IdeographicCase {
    const char* name;
    const char* fcw;      // the ideographic FCW's second byte
    const char* cells;    // the field's eight cells before
    int cursor;
    bool insert;
    int key;              // a key id, or a character below 256
    std::uint16_t error;  // operator error (0 = none)
    bool alert;           // refused with the alert alone
    const char* expected; // the eight cells afterwards
    int cursorAfter;
};

void PrintTo(const IdeographicCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250IdeographicTest : public Tn5250EditingTest,
                              public ::testing::WithParamInterface<IdeographicCase>
{
};

// Double-byte text in these fields stands between a shift-out (0e) and a shift-in (0f), except in
// the pure field (20), which has none. The cases check that no key leaves half a character or a
// lone shift behind.
TEST_P(Tn5250IdeographicTest, DoubleByteRulesHold)
{
    const IdeographicCase& c = GetParam();
    session.doubleByte = true;
    // The joined QByteArray is a temporary that lives until the call to Screen returns, so its
    // constData pointer must not be kept beyond this statement.
    Screen((QByteArray("11 01 01 1d 40 00 82 ") + c.fcw + " 20 00 08").constData());
    // Stops the case early if the FCW was not taken up, since the key checks would then run
    // against an ordinary field.
    ASSERT_NE(Field(0).ideographic, 0);
    Put(1, c.cells);
    session.MoveCursor(c.cursor);
    if (c.insert)
        family.DispatchKey(F::KeyInsertOn);
    // Clears the log after Insert is switched on, so an alert seen below belongs to the tested
    // key.
    session.TakeLog();
    family.DispatchKey(c.key);
    // Read before the other checks because it uses up the log. An alert is expected for a plain
    // refusal and also with each operator error.
    const bool alerted = Alerted();
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(alerted, c.alert || c.error != 0);
    EXPECT_EQ(Cells(1, 8), Hex(c.expected));
    EXPECT_EQ(session.cursor, c.cursorAfter);
}

// In "0e 42 c1 42 c2 0f 81 00" cell 3 is the second half of the first character, so Delete takes
// cells 2 and 3 and steps the cursor back to 2. When that was the only character, its shifts go
// too: cells 1 to 4 leave and the cursor ends at 1. KeyCursorTo + 3 is the key id for moving to
// address 3, which lands on the first half at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tn5250IdeographicTest,
    ::testing::Values(
        IdeographicCase {"single_byte_in_a_double_byte_only_field", "00", "00 00 00 00 00 00 00 00",
                         1, false, 'a', 0x0060, false, "00 00 00 00 00 00 00 00", 1},
        IdeographicCase {"single_byte_in_a_pure_double_byte_field", "20", "00 00 00 00 00 00 00 00",
                         1, false, 'a', 0x0060, false, "00 00 00 00 00 00 00 00", 1},
        IdeographicCase {"single_byte_inside_a_double_byte_section", "40", "0e 42 c1 0f 00 00 00 00",
                         2, false, 'a', 0x0060, false, "0e 42 c1 0f 00 00 00 00", 2},
        IdeographicCase {"on_a_shift_out", "40", "0e 42 c1 0f 00 00 00 00", 1, false, 'a', 0x0065,
                         false, "0e 42 c1 0f 00 00 00 00", 1},
        IdeographicCase {"single_byte_goes_after_the_shift_in", "40", "0e 42 c1 0f 00 00 00 00", 4,
                         false, 'a', 0, false, "0e 42 c1 0f 81 00 00 00", 6},
        IdeographicCase {"single_byte_outside_a_section", "80", "0e 42 c1 0f 00 00 00 00", 6, false,
                         'a', 0, false, "0e 42 c1 0f 00 81 00 00", 7},
        IdeographicCase {"insert_on_a_shift_in_beeps", "40", "0e 42 c1 0f 00 00 00 00", 4, true, 'a',
                         0, true, "0e 42 c1 0f 00 00 00 00", 4},
        IdeographicCase {"delete_takes_the_whole_character", "40", "0e 42 c1 42 c2 0f 81 00", 3,
                         false, F::KeyDelete, 0, false, "0e 42 c2 0f 81 00 00 00", 2},
        IdeographicCase {"delete_of_the_only_character_takes_its_shifts", "40",
                         "0e 42 c1 0f 81 00 00 00", 2, false, F::KeyDelete, 0, false,
                         "81 00 00 00 00 00 00 00", 1},
        IdeographicCase {"delete_on_a_shift_out_beeps", "40", "0e 42 c1 0f 81 00 00 00", 1, false,
                         F::KeyDelete, 0, true, "0e 42 c1 0f 81 00 00 00", 1},
        IdeographicCase {"delete_in_a_pure_field_takes_the_pair", "20", "42 c1 42 c2 42 c3 00 00", 4,
                         false, F::KeyDelete, 0, false, "42 c1 42 c3 00 00 00 00", 3},
        IdeographicCase {"cursor_right_passes_the_second_half", "40", "0e 42 c1 0f 00 00 00 00", 2,
                         false, F::KeyCursorRight, 0, false, "0e 42 c1 0f 00 00 00 00", 4},
        IdeographicCase {"cursor_to_a_second_half_lands_on_the_first", "40",
                         "0e 42 c1 0f 00 00 00 00", 1, false, F::KeyCursorTo + 3, 0, false,
                         "0e 42 c1 0f 00 00 00 00", 2}),
    testsupport::ByCaseName());

// Typing double-byte characters, through a code page with a double-byte part: U+4E9C is host
// 0x4541, U+5516 is 0x4542.
struct DoubleByteCase {
    const char* name;
    // The first byte carries the field type, and an 82 pair, where present, makes the field
    // ideographic.
    const char* ffw;      // FFW and the FCWs before the attribute
    const char* cells;    // the field's eight cells before
    int cursor;
    bool insert;
    char16_t character;
    std::uint16_t error;
    const char* expected; // the eight cells afterwards
    int cursorAfter;
};

void PrintTo(const DoubleByteCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250DoubleByteTypingTest : public Tn5250EditingTest,
                                   public ::testing::WithParamInterface<DoubleByteCase>
{
protected:
    // Builds a small code page file, loads it and copies it into the session. The ASSERT checks
    // matter here: after a fatal failure in SetUp, GoogleTest skips the test body, so no case runs
    // with a missing mapping.
    void SetUp() override
    {
        Tn5250EditingTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        const QString path = m_folder.filePath(QStringLiteral("dbcs.cpg"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Begin UNICODE\n"
                   "U+0020 00000040\n"
                   "U+0061 00000081\n"
                   "U+4E9C 00004541\n"
                   "U+5516 00004542\n"
                   "End\n");
        // Closing flushes the buffered text to disk before LoadFile opens the file by its path.
        file.close();
        CTermoraCodePage page(true);
        ASSERT_TRUE(page.LoadFile(path, CTermoraCodePage::LoadErrors::Quiet));
        session.codePage.CopyFrom(page);
        ASSERT_EQ(session.CharacterToHost(u'\u4E9C'), 0x4541);
    }
    // GoogleTest makes a new fixture object for each case, so each gets its own folder, which
    // QTemporaryDir removes on destruction.
    QTemporaryDir m_folder;
};

TEST_P(Tn5250DoubleByteTypingTest, CharacterIsPlacedWithItsShifts)
{
    const DoubleByteCase& c = GetParam();
    session.doubleByte = true;
    Screen((QByteArray("11 01 01 1d ") + c.ffw + " 20 00 08").constData());
    Put(1, c.cells);
    session.MoveCursor(c.cursor);
    if (c.insert)
        family.DispatchKey(F::KeyInsertOn);
    // TypeChar returns 1 for a character that was placed and 0 for one that was refused. On
    // refusal the cells and the cursor are expected unchanged.
    EXPECT_EQ(family.TypeChar(c.character), c.error ? 0 : 1);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(Cells(1, 8), Hex(c.expected));
    EXPECT_EQ(session.cursor, c.cursorAfter);
}

// A new section needs four cells: shift-out, two bytes, shift-in. From cell 6 that would run to 9
// in a field ending at 8, hence 0x0012. The cursor ends on the shift-in, so the next character
// extends the section: typed at 4, it fills 4 and 5 and pushes the shift-in to 6. Inserting at 1
// moves the old contents by four, which fails when cell 5 is taken, as its character would land on
// 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tn5250DoubleByteTypingTest,
    ::testing::Values(
        DoubleByteCase {"outside_a_section_with_new_shifts", "40 00 82 80", "00 00 00 00 00 00 00 00",
                        1, false, u'\u4E9C', 0, "0e 45 41 0f 00 00 00 00", 4},
        DoubleByteCase {"on_a_shift_in_extends_the_section", "40 00 82 80", "0e 45 41 0f 00 00 00 00",
                        4, false, u'\u5516', 0, "0e 45 41 45 42 0f 00 00", 6},
        DoubleByteCase {"inside_a_section_in_place", "40 00 82 80", "0e 45 41 45 42 0f 00 00", 2,
                        false, u'\u5516', 0, "0e 45 42 45 42 0f 00 00", 4},
        DoubleByteCase {"blank_in_a_section_is_the_double_byte_blank", "40 00 82 80",
                        "0e 45 41 45 42 0f 00 00", 4, false, u' ', 0,
                        "0e 45 41 40 40 0f 00 00", 6},
        DoubleByteCase {"no_room_for_the_shifts", "40 00 82 80", "00 00 00 00 00 00 00 00", 6, false,
                        u'\u4E9C', 0x0012, "00 00 00 00 00 00 00 00", 6},
        DoubleByteCase {"insert_shifts_by_four_outside_a_section", "40 00 82 80",
                        "81 00 00 00 00 00 00 00", 1, true, u'\u4E9C', 0, "0e 45 41 0f 81 00 00 00",
                        4},
        DoubleByteCase {"insert_without_room_is_refused", "40 00 82 80", "81 00 00 00 81 00 00 00", 1,
                        true, u'\u4E9C', 0x0012, "81 00 00 00 81 00 00 00", 1},
        DoubleByteCase {"pure_field_without_shifts", "40 00 82 20", "00 00 00 00 00 00 00 00", 1, false,
                        u'\u4E9C', 0, "45 41 00 00 00 00 00 00", 3},
        DoubleByteCase {"double_byte_outside_an_ideographic_field", "40 00", "00 00 00 00 00 00 00 00",
                        1, false, u'\u4E9C', 0x0061, "00 00 00 00 00 00 00 00", 1},
        // The field type binds double-byte characters as it binds single-byte ones.
        DoubleByteCase {"numeric_only_pure_field_refuses_an_ideograph", "43 00 82 20",
                        "00 00 00 00 00 00 00 00", 1, false, u'\u4E9C', 0x0009,
                        "00 00 00 00 00 00 00 00", 1},
        DoubleByteCase {"digits_only_mixed_field_refuses_an_ideograph", "45 00 82 80",
                        "00 00 00 00 00 00 00 00", 1, false, u'\u4E9C', 0x0010,
                        "00 00 00 00 00 00 00 00", 1},
        DoubleByteCase {"signed_numeric_pure_field_refuses_an_ideograph", "47 00 82 20",
                        "00 00 00 00 00 00 00 00", 1, false, u'\u4E9C', 0x0010,
                        "00 00 00 00 00 00 00 00", 1},
        DoubleByteCase {"alphabetic_only_pure_field_takes_an_ideograph", "41 00 82 20",
                        "00 00 00 00 00 00 00 00", 1, false, u'\u4E9C', 0,
                        "45 41 00 00 00 00 00 00", 3},
        DoubleByteCase {"io_field_refuses_double_byte", "46 00 82 20", "00 00 00 00 00 00 00 00", 1,
                        false, u'\u4E9C', 0x0004, "00 00 00 00 00 00 00 00", 1}),
    testsupport::ByCaseName());

// ---- Continued fields: MDT and the next segment ----

// Segments on row 1 at cells 1-3 (holding "abc" as the host wrote it) and 9-11.
constexpr const char* kTwoSegments =
    "11 01 01 1d 40 00 86 01 20 00 03 81 82 83 11 01 09 1d 86 02 20 00 03";

// The first segment is never typed in, yet its MDT must be set, because the answer is built for
// the field as a whole.
TEST_F(Tn5250EditingTest, TypingInALaterSegmentModifiesTheWholeField)
{
    Screen(kTwoSegments);
    // Sends the read command that Enter answers with the modified fields.
    Host(3, "04 52 00 00");
    session.TakeLog();
    session.MoveCursor(9);
    family.DispatchKey('x');
    EXPECT_TRUE(Field(0).Modified());
    // The record starts with its length, 0x14, which is 20 bytes without the closing ff ef. After
    // the header come the cursor at row 1 column 11, the Enter AID f1, and the address row 1
    // column 2. Then "abc" and x follow directly, with no second address for the later segment and
    // without its trailing nulls.
    family.DispatchKey(F::KeyEnter);
    // The whole field goes out after its first segment's address.
    EXPECT_EQ(Sent(), QStringList {QStringLiteral(
                          "00 14 12 a0 00 00 04 00 00 03 01 0b f1 11 01 02 81 82 83 a7 ff ef")});
}

// The screen services change a later segment; the Read MDT answer still carries the whole field.
struct LaterSegmentCase {
    const char* name;
    // The copied X is sent as e7 and an erased cell as the blank 40. Delete leaves a null, and
    // trailing nulls are not sent, so its answer is empty.
    const char* answer; // the field's data after its address
};

void PrintTo(const LaterSegmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250LaterSegmentMdtTest : public Tn5250EditingTest,
                                  public ::testing::WithParamInterface<LaterSegmentCase>
{
};

// The case name picks the service that changes cell 9: an HLLAPI copy, an erase of the selection,
// or Delete over it. Each has to set the MDT of both segments, or the read would not carry the
// first segment's "abc".
TEST_P(Tn5250LaterSegmentMdtTest, ReadMdtSendsTheWholeField)
{
    const std::string name = GetParam().name;
    Screen(kTwoSegments);
    Host(3, "04 52 00 00");
    session.TakeLog();
    if (name == "hllapi_copy") {
        HllRequestArea request;
        // HLLAPI positions count from 1, cell addresses from 0.
        request.position = 10; // address 9, the last segment's first cell
        request.data = "X";
        request.length = 1;
        ASSERT_EQ(family.HllapiFunction(15, request), 0);
    } else {
        session.selection = QRect(9, 0, 1, 1);
        if (name == "erase_selection")
            family.EraseSelection();
        else
            family.DispatchKey(F::KeyDelete);
    }
    EXPECT_TRUE(Field(0).Modified());
    EXPECT_TRUE(Field(1).Modified());
    // Puts the cursor at a known place, since its row and column, 01 02, are part of the expected
    // answer.
    session.MoveCursor(1);
    family.DispatchKey(F::KeyEnter);
    const QByteArray data = Hex("01 02 f1 11 01 02 81 82 83") + Hex(GetParam().answer);
    QByteArray record = Hex("12 a0 00 00 04 00 00 03") + data;
    // The length counts its own two bytes, hence the + 2. For the erased cell 8 header bytes, 9
    // fixed data bytes and 1 answer byte give 18 + 2 = 20, or 0x14. The low byte is prepended
    // first and the zero high byte then goes before it.
    record.prepend(char(record.size() + 2));
    record.prepend('\0');
    EXPECT_EQ(Sent(), QStringList {QString::fromLatin1(record.toHex(' ') + " ff ef")});
}

INSTANTIATE_TEST_SUITE_P(Services, Tn5250LaterSegmentMdtTest,
                         ::testing::Values(LaterSegmentCase {"hllapi_copy", "e7"},
                                           LaterSegmentCase {"erase_selection", "40"},
                                           LaterSegmentCase {"delete_selection", ""}),
    testsupport::ByCaseName());

TEST_F(Tn5250EditingTest, MandatoryEntryIsMetByTypingInALaterSegment)
{
    // The 08 in the second FFW byte makes entry mandatory. The first segment stays empty and x
    // goes into the second, which must be enough for Enter to be accepted and sent.
    Screen("11 01 01 1d 40 08 86 01 20 00 03 11 01 09 1d 86 02 20 00 03");
    Host(3, "04 52 00 00");
    session.TakeLog();
    session.MoveCursor(9);
    family.DispatchKey('x');
    family.DispatchKey(F::KeyEnter);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(Sent().size(), 1);
    EXPECT_TRUE(family.KeyboardLocked());
}

TEST_F(Tn5250EditingTest, TypingOnFindsTheNextSegmentPastAFieldDefinedInBetween)
{
    // A plain field on row 2 is defined while the continued field on rows 1 and 3 is open.
    Screen("11 01 01 1d 40 00 86 01 20 00 03 11 02 01 1d 40 00 20 00 03 "
           "11 03 01 1d 86 02 20 00 03");
    ASSERT_EQ(family.State().table.FieldCount(), 3);
    // The last segment is entry 2 of the table but points back to entry 0, past the plain field at
    // entry 1. Segments of one field therefore need not be neighbours in the table.
    ASSERT_EQ(Field(2).firstSegment, 0);
    session.MoveCursor(1);
    for (const char c : {'a', 'b', 'c'})
        family.DispatchKey(c);
    // The three characters fill cells 1 to 3. The cursor then moves to the next segment at 161 and
    // skips the plain field at 81, though that comes first on the screen.
    EXPECT_EQ(session.cursor, 161);
}

// ---- A new screen and the field-exit flag ----

TEST_F(Tn5250EditingTest, WriteToDisplayDropsTheFieldExitFlag)
{
    // The second 40 of the FFW asks for a field exit key. Once both cells are filled the cursor
    // stays on the last one, and a further character is refused with 0x0018 until the flag is
    // dropped.
    Screen("11 01 01 1d 40 40 20 00 02");
    family.DispatchKey('a');
    family.DispatchKey('b');
    ASSERT_EQ(session.cursor, 2);
    EXPECT_EQ(family.TypeChar(u'c'), 0);
    EXPECT_EQ(Error(), 0x0018);
    family.KeyFunction(F::KeyErrorReset);

    // Error Reset out of the error state records the response time.
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("clock stop")));

    // A Write To Display without Clear Unit or orders, so the field and its "ab" remain. The
    // character c then replaces the b at cell 2, which gives 81 83.
    Host(3, "04 11 00 08");
    session.MoveCursor(2);
    EXPECT_EQ(family.TypeChar(u'c'), 1);
    EXPECT_EQ(Cells(1, 2), Hex("81 83"));
}

} // namespace
