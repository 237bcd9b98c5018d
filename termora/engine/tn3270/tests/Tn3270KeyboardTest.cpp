// The 3270 keyboard against a recorder of the session's services, on a small screen that host
// writes build: typing into protected, numeric and input fields, insert mode at a full field,
// auto-skip, the cursor keys, the editing keys, type-ahead while locked, Attn, SysReq, Test
// Request, NVT and SSCP-LU line input, and the mouse actions.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "platform/KeyStroke.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

namespace {

using testsupport::SessionServicesRecorder;
using Key = Tn3270Family; // its key-function ids, the 3270 ones and those the families share

// 3 x 10 cells:
//   row 0: protected field at 0 holding "AB", input field at 3 (cells 4-8), autoskip field at 9
//   row 1: "GG" under that autoskip, numeric field at 12 (cells 13-16), protected field at 17
//   row 2: input field at 22 (cells 23-28), protected field at 29
constexpr const char* kKeyboardScreen = "f5 c3 1d60 c1c2 1d40 0000000000 1d70"
                                        " c7c7 1d50 00000000 1d60 0000"
                                        " 0000 1d40 000000000000 1d60";

// Host records go in through Host, keys through Type, TypeChar and KeyFunction, and the results
// are read back from the session's cells, cursor, log and output bytes. Settings such as the
// keyboard options or insert mode are plain members of the recorder, which a test assigns before
// it presses a key.
class Tn3270KeyboardTest : public ::testing::Test
{
protected:
    // Tests with a table of cases call this again for each case. The screen record erases and
    // rewrites the 30 cells, and its write control character C3 has the keyboard-restore bit (02)
    // and the reset-MDT bit (01) set, so a lock or a modified field of one case does not reach the
    // next.
    void SetUp() override
    {
        // Default and alternate size are equal, so the grid stays 3 x 10 whichever of the two an
        // erase command selects. The addresses in the tests rely on that: row r, column c is cell
        // 10 * r + c.
        session.defaultRows = session.alternateRows = 3;
        session.defaultColumns = session.alternateColumns = 10;
        family.Install();
        Host(kKeyboardScreen);
        // Installing the family and writing the screen may leave bytes and log entries behind.
        // Both are dropped here, so exact comparisons of the log or the output see just what the
        // test itself caused.
        session.output.clear();
        session.TakeLog();
    }

    // Hands one complete record, without the Telnet end-of-record mark, to ProcessRecord. The
    // spaces in the hex text are there for reading and are stripped first.
    int Host(const char* hex)
    {
        // The bytes stay in a named local because ProcessRecord gets a bare pointer into them,
        // which has to hold until the call returns.
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        return family.ProcessRecord(int(bytes.size()),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    // Makes one TypeChar call per UTF-16 unit and drops the results, so a character refused in the
    // middle of the text does not stop the rest. Tests that use it check the cells, the cursor or
    // the output afterwards.
    void Type(const QString& text)
    {
        for (QChar c : text)
            family.TypeChar(c.unicode());
    }
    // The characters of `count` cells from the address, in hex.
    QByteArray CellsHex(int address, int count) const
    {
        QByteArray bytes;
        // Attribute cells are not skipped: they add the byte in their character member like other
        // cells. The range is not checked, so address + count must stay within the screen.
        for (int n = 0; n < count; ++n)
            bytes.append(char(session.cells[std::size_t(address + n)].character));
        return bytes.toHex(' ');
    }
    // Stores characters straight into the cells, past both the keyboard and the host data stream.
    // Attributes keep their value, so the modified bit stays as it was, and the session is not
    // told of a change.
    void PutText(int address, const char* hex)
    {
        const QByteArray bytes = QByteArray::fromHex(hex);
        for (int n = 0; n < bytes.size(); ++n)
            session.cells[std::size_t(address + n)].character = std::uint8_t(bytes[n]);
    }

    // The family is built on a reference to the session, so the session has to be declared first:
    // members are constructed in this order and destroyed in the reverse one.
    SessionServicesRecorder session {3, 10};
    Tn3270Family family {session};
};

// One character is typed per case, and the return value, the lock reason, the alert, the cell and
// the cursor must agree. A refusal may lock the keyboard or just sound the alert, depending on
// LockOnOperatorError, but in neither case may it change the cell.
TEST_F(Tn3270KeyboardTest, TypingRulesOfProtectedAndNumericFields)
{
    struct Case
    {
        const char* what;
        std::uint32_t keyboardOptions;
        // Modifier keys reported as held while the character arrives. Shift lets a letter into a
        // numeric field: 'A' at cell 13 is refused with 0 here and typed with KeyModShift.
        std::uint8_t held;
        int cursor;
        char16_t character;
        bool typed;
        // The lock expected after the key. NotLocked also stands for refusals without a lock, so
        // this alone does not tell whether the character was typed.
        KeyboardLockReason lock;
    };
    const std::uint32_t lockAndNumeric =
        kbdopt::LockOnOperatorError | kbdopt::RespectNumericFields;
    const Case cases[] = {
        {"protected, locking", kbdopt::LockOnOperatorError, 0, 1, u'Z', false,
         KeyboardLockReason::ProtectedCursor},
        {"protected, alert only", 0, 0, 1, u'Z', false, KeyboardLockReason::NotLocked},
        {"on an attribute", kbdopt::LockOnOperatorError, 0, 3, u'Z', false,
         KeyboardLockReason::ProtectedCursor},
        {"letter in numeric", lockAndNumeric, 0, 13, u'A', false, KeyboardLockReason::NumericField},
        {"shifted letter in numeric", lockAndNumeric, platform::KeyModShift, 13, u'A', true,
         KeyboardLockReason::NotLocked},
        {"digit in numeric", lockAndNumeric, 0, 13, u'5', true, KeyboardLockReason::NotLocked},
        {"sign in numeric", lockAndNumeric, 0, 13, u'-', true, KeyboardLockReason::NotLocked},
        {"numeric not enforced", kbdopt::LockOnOperatorError, 0, 13, u'A', true,
         KeyboardLockReason::NotLocked},
        {"input field", lockAndNumeric, 0, 4, u'A', true, KeyboardLockReason::NotLocked},
        {"control code ignored", lockAndNumeric, 0, 4, u'\x07', false,
         KeyboardLockReason::NotLocked},
    };
    for (const Case& c : cases) {
        // Without a fresh screen the 'A' typed into cell 13 by one case would still be there in
        // the next, and a keyboard locked by a refusal would keep later characters out.
        SetUp();
        session.keyboardOptions = c.keyboardOptions;
        session.heldModifiers = c.held;
        family.SetCursor(c.cursor, false);
        const std::uint8_t before = session.cells[std::size_t(c.cursor)].character;
        EXPECT_EQ(family.TypeChar(c.character), c.typed ? 1 : 0) << c.what;
        EXPECT_EQ(family.State().lockReason, c.lock) << c.what;
        const QStringList log = session.TakeLog();
        // A refused printable character sounds the alert, while the control code 07 is dropped in
        // silence although it is not typed either. That is why the condition also asks for a
        // character of at least 32.
        EXPECT_EQ(log.contains(QStringLiteral("alert 48")), !c.typed && c.character >= 32) << c.what;
        if (c.typed) {
            EXPECT_EQ(session.cells[std::size_t(c.cursor)].character,
                      session.codePage.ToHost(c.character)) << c.what;
            // The accepted cases start at cell 4 or 13, where the following cell still belongs to
            // the same field, so the step is a plain + 1 and auto-skip does not come into it.
            EXPECT_EQ(session.cursor, c.cursor + 1) << c.what;
            // Typing sets the modified bit (01) in the attribute that governs the cell, found by
            // searching back from the cursor: cell 3 for cursor 4, cell 12 for cursor 13. A Read
            // Modified relies on this bit to pick the fields it returns.
            EXPECT_TRUE(session.cells[std::size_t(family.FindFieldAttribute(c.cursor))].attribute
                        & 0x01) << c.what;
        } else {
            EXPECT_EQ(session.cells[std::size_t(c.cursor)].character, before) << c.what;
        }
    }
}

// Without "Lock keyboard on operator error" a refused key leaves the keyboard free and its reason
// stands as the refusal shown in the status line, until the next key.
TEST_F(Tn3270KeyboardTest, ARefusedKeyWithoutLockingIsShownUntilTheNextKey)
{
    session.keyboardOptions = 0;
    family.SetCursor(1, false);
    EXPECT_EQ(family.TypeChar(u'Z'), 0);
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
    // The reason goes into a member of its own. If it were put into lockReason, the state would
    // say that the keyboard is locked, and the next character could not be typed without a reset.
    EXPECT_EQ(family.State().refusedReason, KeyboardLockReason::ProtectedCursor);
    family.SetCursor(4, false);
    EXPECT_EQ(family.TypeChar(u'A'), 1);
    EXPECT_EQ(family.State().refusedReason, KeyboardLockReason::NotLocked);
}

TEST_F(Tn3270KeyboardTest, AutoSkipTabsPastAutoskipFieldsAndStepsIntoProtectedOnes)
{
    family.SetCursor(4, false);
    // Five characters fill cells 4 to 8 exactly. The fifth one triggers the skip, because the cell
    // after it is the attribute at 9.
    Type(QStringLiteral("ABCDE"));
    EXPECT_EQ(CellsHex(4, 5), QByteArray("c1 c2 c3 c4 c5"));
    // Cell 9 is an autoskip attribute: on to the numeric field's first cell.
    EXPECT_EQ(session.cursor, 13);

    // The last input field ends before a protected (not autoskip) attribute at 29: the cursor
    // steps over it, and over the protected attribute at 0 after the wrap.
    family.SetCursor(28, false);
    Type(QStringLiteral("Z"));
    EXPECT_EQ(session.cursor, 1);
}

// An insert needs a cell to absorb the shift: the nearest null from the cursor on, or else a blank
// at the end of the field. With "AB", null, "CD" the null at cell 6 takes it, so "AB" moves right
// and "CD" stays where it is. If there is neither, the field must stay untouched and the keyboard
// locks with NoRoomToInsert.
TEST_F(Tn3270KeyboardTest, InsertModeShiftsUpToANullOrAGivenUpBlank)
{
    struct Case
    {
        const char* field; // cells 4-8 before
        const char* after; // cells 4-8 after inserting "X" at the cursor; empty when refused
        // Most cases insert at the field's first cell. The two at cell 8 check the last one, where
        // nothing is left to shift and the cell's own content decides: a null is replaced, a
        // character refuses the insert.
        int cursor = 4;
    };
    const Case cases[] = {
        {"c1c2000000", "e7 c1 c2 00 00"},
        {"c1c200c3c4", "e7 c1 c2 c3 c4"},
        {"c1c2c3c440", "e7 c1 c2 c3 c4"},
        {"c1c2c3c4c5", ""},
        {"4040404040", "e7 40 40 40 40"},
        // The field's last cell holds the null that takes the shift.
        {"c1c2c3c400", "c1 c2 c3 c4 e7", 8},
        {"c1c2c3c4c5", "", 8},
    };
    for (const Case& c : cases) {
        SetUp();
        session.keyboardOptions = kbdopt::LockOnOperatorError;
        session.insertMode = true;
        PutText(4, c.field);
        family.SetCursor(c.cursor, false);
        const bool refused = *c.after == '\0';
        EXPECT_EQ(family.TypeChar(u'X'), refused ? 0 : 1) << c.field;
        // Turning the hex text into bytes and back adds the spaces that CellsHex puts between
        // bytes, so a refused insert can be compared with the original field text.
        EXPECT_EQ(CellsHex(4, 5), refused ? QByteArray::fromHex(c.field).toHex(' ') : QByteArray(c.after))
            << c.field;
        EXPECT_EQ(family.State().lockReason,
                  refused ? KeyboardLockReason::NoRoomToInsert : KeyboardLockReason::NotLocked)
            << c.field;
    }
}

// The wrapping cases follow from 30 cells in rows of 10: down from 25 gives 35 - 30 = 5, and left
// from 0 gives 29. Newline looks for the first input cell from the start of the next row on, so
// from row 0 it passes the protected "GG" and lands on 13.
TEST_F(Tn3270KeyboardTest, CursorKeysFindTheInputFields)
{
    struct Case
    {
        // KeyCursorTo is the base of a range of ids: the target address is added to it, so
        // KeyCursorTo + 17 puts the cursor on cell 17, which here is a protected attribute and
        // still allowed.
        int key;
        int from;
        std::uint32_t terminalOptions;
        int to;
        // With SuppressAutowrap a Tab or Backtab that would pass the end or the start of the
        // screen is refused: the cursor stays and the lock reason is OperatorError, not
        // ProtectedCursor.
        bool refused;
    };
    const Case cases[] = {
        {Key::KeyTab, 0, 0, 4, false},
        {Key::KeyTab, 5, 0, 13, false},
        {Key::KeyTab, 13, 0, 23, false},
        {Key::KeyTab, 23, 0, 4, false},
        {Key::KeyTab, 23, termopt::SuppressAutowrap, 23, true},
        {Key::KeyBacktab, 5, 0, 4, false},
        {Key::KeyBacktab, 4, 0, 23, false},
        {Key::KeyBacktab, 4, termopt::SuppressAutowrap, 4, true},
        {Key::KeyHome, 17, 0, 4, false},
        {Key::KeyNewline, 5, 0, 13, false},
        {Key::KeyNewline, 23, 0, 4, false},
        {Key::KeyCursorDown, 25, 0, 5, false},
        {Key::KeyCursorUp, 5, 0, 25, false},
        {Key::KeyCursorLeft, 0, 0, 29, false},
        {Key::KeyCursorRight, 29, 0, 0, false},
        {Key::KeyFastCursorRight, 4, 0, 7, false},
        {Key::KeyCursorTo + 17, 0, 0, 17, false},
    };
    for (const Case& c : cases) {
        SetUp();
        session.terminalOptions = c.terminalOptions;
        session.keyboardOptions = kbdopt::LockOnOperatorError;
        family.SetCursor(c.from, false);
        family.KeyFunction(c.key);
        EXPECT_EQ(session.cursor, c.to) << c.key << " from " << c.from;
        EXPECT_EQ(family.State().lockReason,
                  c.refused ? KeyboardLockReason::OperatorError : KeyboardLockReason::NotLocked)
            << c.key << " from " << c.from;
    }
}

TEST_F(Tn3270KeyboardTest, FieldEndAndWordKeys)
{
    // Row 2's input field: "AB CD" at 23-27, a null at 28.
    PutText(23, "c1c240c3c4");
    // The presses form one chain, each starting where the one before left the cursor: 23 to 28,
    // just past the last character, then back by word starts to 26 and 23, and forward again to
    // 26.
    family.SetCursor(23, false);
    family.KeyFunction(Key::KeyFieldEnd);
    EXPECT_EQ(session.cursor, 28);
    family.KeyFunction(Key::KeyWordLeft);
    EXPECT_EQ(session.cursor, 26);
    family.KeyFunction(Key::KeyWordLeft);
    EXPECT_EQ(session.cursor, 23);
    family.KeyFunction(Key::KeyWordRight);
    EXPECT_EQ(session.cursor, 26);
    // WordLeftAny stops on the protected word "GG" as well.
    family.SetCursor(13, false);
    family.KeyFunction(Key::KeyWordLeftAny);
    EXPECT_EQ(session.cursor, 10);
}

TEST_F(Tn3270KeyboardTest, InsertModeTypesAtTheStartOfAnUnformattedScreen)
{
    // An erase with no orders after it leaves 30 null cells and no attribute at all, so the search
    // for the field's bounds finds none.
    Host("f5 c3");
    session.keyboardOptions = kbdopt::LockOnOperatorError;
    session.insertMode = true;
    family.SetCursor(0, false);
    EXPECT_EQ(family.TypeChar(u'X'), 1);
    // The null at cell 0 absorbs the insert itself. Nothing shifts, cell 1 stays null, and the
    // insert must not be taken for one into a full field.
    EXPECT_EQ(CellsHex(0, 2), QByteArray("e7 00"));
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
}

// A run of typing reuses the field it found, but only while nothing else changed the screen: a
// protected field the host or the session puts before the cursor refuses the next character.
TEST_F(Tn3270KeyboardTest, TypingSeesAFieldMadeBetweenTwoCharacters)
{
    struct Case
    {
        const char* what;
        // Run between the second and the third character. Both variants turn cell 1 into a
        // protected attribute, so the cursor at 2 is suddenly inside a protected field.
        std::function<void()> change;
    };
    const Case cases[] = {
        {"host write: a protected field at 1", [&] { Host("f1 c3 11 40 c1 1d 60"); }},
        {"the session's own change, marked",
         [&] {
             // Writing the cell alone gives the family no sign of the change. MarkScreenChanged is
             // what makes it look up the field again instead of trusting the one it found for
             // "ab".
             session.cells[1].attribute = 0x60;
             session.MarkScreenChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The erase also removes the attribute that the previous case left at cell 1. Otherwise
        // "ab" would meet a protected field at once.
        Host("f5 c3");
        family.SetCursor(0, false);
        Type(QStringLiteral("ab"));
        ASSERT_EQ(session.cursor, 2);
        c.change();
        EXPECT_EQ(family.TypeChar(u'c'), 0);
        EXPECT_EQ(family.State().refusedReason, KeyboardLockReason::ProtectedCursor);
        EXPECT_EQ(session.cells[2].character, 0);
    }
}

TEST_F(Tn3270KeyboardTest, DeleteWithASelectionClosesTheGapInTheField)
{
    // The input field "ABCDE" at 5-9; "BC" (6 and 7) selected.
    Host("f5 c3 1d60 000000 1d40 c1c2c3c4c5 1d60");
    // The rectangle is in columns and rows, so columns 6 and 7 of row 0 are cells 6 and 7. The
    // test places no cursor: the cells to remove come from the selection, "DE" moves left by two
    // and nulls fill the end.
    session.selection = QRect(6, 0, 2, 1);
    family.KeyFunction(Key::KeyDelete);
    EXPECT_EQ(CellsHex(5, 5), QByteArray("c1 c4 c5 00 00"));
    EXPECT_TRUE(session.cells[4].attribute & 0x01);
}

TEST_F(Tn3270KeyboardTest, TypingSavesAnUndoSnapshotWheneverTheHistoryIsEmpty)
{
    Host("f5 c3 1d60 000000 1d40 0000000000 1d60");
    family.SetCursor(5, false);
    session.TakeLog();
    Type(QStringLiteral("A"));
    Type(QStringLiteral("B"));
    // Two characters give one snapshot, so an undo takes back a run of typing and not a single
    // letter.
    EXPECT_EQ(session.TakeLog().count(QStringLiteral("save history")), 1);
    // Undo took the snapshot back: the next character saves a new one.
    session.historyEmpty = true;
    Type(QStringLiteral("C"));
    // TakeLog hands over the entries and empties the log, so this counts the snapshots since the
    // last check: one new one, not two in total.
    EXPECT_EQ(session.TakeLog().count(QStringLiteral("save history")), 1);
}

TEST_F(Tn3270KeyboardTest, DeleteShiftsToTheRowEndOrTheFieldEnd)
{
    // An input field at 4 that runs over the row end to the attribute at 15.
    struct Case
    {
        // Without WholeFieldDelete the shift stops at the end of the cursor's row: "CDE" moves
        // left, cell 9 becomes null and "FGHIJ" in the next row stays. With it the shift runs on
        // to the attribute at 15, "F" crosses into row 0 and the null ends up in cell 14.
        std::uint32_t terminalOptions;
        const char* after; // cells 5-14
    };
    const Case cases[] = {
        {0, "c1 c3 c4 c5 00 c6 c7 c8 c9 d1"},
        {termopt::WholeFieldDelete, "c1 c3 c4 c5 c6 c7 c8 c9 d1 00"},
    };
    for (const Case& c : cases) {
        Host("f5 c3 1d60 000000 1d40 c1c2c3c4c5 c6c7c8c9d1 1d60");
        session.terminalOptions = c.terminalOptions;
        family.SetCursor(6, false);
        family.KeyFunction(Key::KeyDelete);
        EXPECT_EQ(CellsHex(5, 10), QByteArray(c.after)) << c.terminalOptions;
        EXPECT_TRUE(session.cells[4].attribute & 0x01);
    }
}

// Covers the keys that change the field at the cursor, and where they leave the cursor. Dup stores
// 1C and then goes on like a Tab, from 5 to the next input field at 13, while Field Mark (1E) and
// Null move one cell on. The destructive Backspace on the first cell of a field removes nothing
// and stays there.
TEST_F(Tn3270KeyboardTest, EditingKeys)
{
    struct Case
    {
        int key;
        int cursor;
        std::uint32_t keyboardOptions;
        const char* after; // cells 4-8
        int cursorAfter;
    };
    const Case cases[] = {
        {Key::KeyEraseEof, 5, 0, "c1 00 00 00 00", 5},
        {Key::KeyBackspace, 6, 0, "c1 c2 c3 c4 c5", 5},
        {Key::KeyBackspace, 6, kbdopt::DestructiveBackspace, "c1 c3 c4 c5 00", 5},
        {Key::KeyBackspace, 4, kbdopt::DestructiveBackspace, "c1 c2 c3 c4 c5", 4},
        {Key::KeyWordDelete, 4, 0, "c4 00 00 00 00", 4},
        {Key::KeyDup, 5, 0, "c1 1c c3 c4 c5", 13},
        {Key::KeyFieldMark, 5, 0, "c1 1e c3 c4 c5", 6},
        {Key::KeyNull, 5, 0, "c1 00 c3 c4 c5", 6},
    };
    for (const Case& c : cases) {
        SetUp();
        session.keyboardOptions = c.keyboardOptions;
        // The word delete case needs a blank inside the field: from "ABC D" it removes the word
        // together with the blank after it and leaves "D". The other cases write "ABCDE" over
        // this.
        PutText(4, "c1c2c340c4");
        if (c.key != Key::KeyWordDelete)
            PutText(4, "c1c2c3c4c5");
        family.SetCursor(c.cursor, false);
        family.KeyFunction(c.key);
        EXPECT_EQ(CellsHex(4, 5), QByteArray(c.after)) << c.key;
        EXPECT_EQ(session.cursor, c.cursorAfter) << c.key;
        EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("save history"))) << c.key;
    }
    // EraseEof and Delete refuse a protected position.
    session.keyboardOptions = kbdopt::LockOnOperatorError;
    family.SetCursor(1, false);
    family.KeyFunction(Key::KeyEraseEof);
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::ProtectedCursor);
}

// Enter locks the keyboard until the host answers. Keys pressed meanwhile go to the session's
// type-ahead ring in their order instead of being run or lost.
TEST_F(Tn3270KeyboardTest, LockedKeyboardParksKeysInTheTypeAheadRing)
{
    family.SetCursor(4, false);
    family.KeyFunction(Key::KeyEnter);
    session.TakeLog();
    EXPECT_EQ(family.TypeChar(u'A'), 0);
    family.KeyFunction(Key::KeyTab);
    // The first number of a push tells a typed character (1) from a key function (2). The second
    // is the character code, 65 for 'A', or the id of the key, here KeyTab.
    EXPECT_EQ(session.TakeLog(),
              QStringList({QStringLiteral("push 1 65"), QStringLiteral("end selection"),
                           QStringLiteral("push 2 32949")}));
    EXPECT_EQ(session.cells[4].character, 0);

    // A full ring: the key is lost and the keyboard locks as an operator error.
    session.typeAheadRefused = true;
    family.TypeChar(u'B');
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::OperatorError);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("alert 48")));

    // Unlocked with keys waiting: a new key queues behind them.
    SetUp();
    // The keyboard itself is free here. Running the Tab at once would let it overtake the keys
    // typed before it, so it has to go to the end of the ring.
    session.typeAheadWaiting = true;
    family.KeyFunction(Key::KeyTab);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("push 2 32949")));
    // Reset empties the ring and runs at once.
    family.KeyFunction(Key::KeyReset);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("clear type-ahead")));
}

// With no text configured the keys send Telnet commands that depend on the 3270E state: Attn gives
// FF F3 (Break) when off and FF F4 (Interrupt Process) when bound, SysReq gives FF F4 and FF F5
// (Abort Output). A configured text is read as hex and replaces that default.
TEST_F(Tn3270KeyboardTest, AttnAndSysReqSendTheirKeyTexts)
{
    struct Case
    {
        int key;
        State3270E state;
        // Text that is not whole hex bytes, such as "FFZ3" with a wrong digit or "F" with an odd
        // count, sends the default instead, and a message names both the bad text and the default
        // used.
        const char* text;
        const char* sent;
        const char* message;
    };
    const Case cases[] = {
        {Key::KeyAttn, State3270EOff, "", "send ff f3", nullptr},
        {Key::KeyAttn, State3270EBound, "", "send ff f4", nullptr},
        {Key::KeyAttn, State3270EBound, "FFF3", "send ff f3", nullptr},
        {Key::KeyAttn, State3270EOff, "FFZ3", "send ff f3", "message 20416 FFZ3 FFF3"},
        {Key::KeySystemRequest, State3270EOff, "", "send ff f4", nullptr},
        {Key::KeySystemRequest, State3270EBound, "", "send ff f5", nullptr},
        {Key::KeySystemRequest, State3270EBound, "F", "send ff f5", "message 20417 F FFF5"},
    };
    for (const Case& c : cases) {
        SetUp();
        session.state3270E = c.state;
        session.attnKeyText = session.sysreqKeyText = QString::fromLatin1(c.text);
        family.KeyFunction(c.key);
        const QStringList log = session.TakeLog();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.sent))) << c.key << " " << c.text;
        EXPECT_EQ(log.contains(QString::fromLatin1(c.message ? c.message : "message")),
                  c.message != nullptr)
            << c.key << " " << c.text;
    }
}

TEST_F(Tn3270KeyboardTest, SysReqSwitchesBetweenTheLuAndTheSscpWhenAgreed)
{
    session.state3270E = State3270EBound;
    family.KeyFunction(Key::KeySystemRequest);
    EXPECT_EQ(session.state3270E, State3270EBound);
    // The switch depends on the SYSREQ function having been agreed for the session. Before that
    // the key leaves the state at bound, afterwards each press goes to the other of the two
    // states.
    session.functions3270E = Function3270ESysReq;
    family.KeyFunction(Key::KeySystemRequest);
    EXPECT_EQ(session.state3270E, State3270ESscpLu);
    family.KeyFunction(Key::KeySystemRequest);
    EXPECT_EQ(session.state3270E, State3270EBound);
}

TEST_F(Tn3270KeyboardTest, TestRequestSendsItsRecordAtOnce)
{
    family.KeyFunction(Key::KeyTestRequest);
    // The record is the fixed heading 01 6C 61 02, then 03, and the Telnet end-of-record mark FF
    // EF. No host answer is awaited, so the keyboard stays unlocked.
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("send 01 6c 61 02 03 ff ef")));
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
}

// In NVT mode characters collect in a line that Backspace can edit, and Enter sends it as a whole.
// Backspace on an empty line has nothing to remove and sounds the alert.
TEST_F(Tn3270KeyboardTest, NvtLineModeEditsAndSendsTheLine)
{
    session.state3270E = State3270ENvt;
    family.KeyFunction(Key::KeyBackspace);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("alert 48")));
    Type(QStringLiteral("lsx"));
    family.KeyFunction(Key::KeyBackspace);
    family.KeyFunction(Key::KeyEnter);
    const QStringList log = session.TakeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("line 6c")));
    EXPECT_TRUE(log.contains(QStringLiteral("line 0d 0a")));
    EXPECT_TRUE(log.contains(QStringLiteral("flush")));
    // One TN3270E record: a five-byte header with data type 05 (NVT-DATA), the line in ASCII
    // without the deleted "x", a CR LF, and the end-of-record mark.
    EXPECT_EQ(session.output.toHex(' '), QByteArray("05 00 00 00 00 6c 73 0d 0a ff ef"));

    // Insert mode refuses line input.
    session.insertMode = true;
    EXPECT_EQ(family.TypeChar(u'a'), 0);
}

TEST_F(Tn3270KeyboardTest, AnNvtLineTypedButNotSentIsDroppedWhenLineModeStartsAgain)
{
    for (const bool reinstalled : {true, false}) {
        SCOPED_TRACE(reinstalled ? "the family installed again (reconnect)"
                                 : "the host back in 3270-DATA, then in NVT-DATA");
        session.state3270E = State3270ENvt;
        Type(QStringLiteral("old"));
        if (reinstalled) {
            family.Install();
        } else {
            session.state3270E = State3270EBound;
            // A header with data type 05 and no data. Coming while the session is in the bound
            // state, it starts line mode anew without showing any text.
            Host("05 00 00 00 00");
        }
        // Both ways have to end in NVT mode. In another state the "x" would go to the screen, and
        // the check of the output would prove nothing about the old line.
        ASSERT_EQ(session.state3270E, State3270ENvt);
        session.output.clear();
        Type(QStringLiteral("x"));
        family.KeyFunction(Key::KeyEnter);
        EXPECT_EQ(session.output.toHex(' '), QByteArray("05 00 00 00 00 78 0d 0a ff ef"));
    }
}

TEST_F(Tn3270KeyboardTest, SscpLuEnterSendsTheTypedText)
{
    session.state3270E = State3270ESscpLu;
    family.ClearScreen();
    Type(QStringLiteral("AB"));
    session.output.clear();
    family.KeyFunction(Key::KeyEnter);
    // Data type 07 is SSCP-LU-DATA. The record carries just the typed characters in EBCDIC,
    // without the AID and cursor address that start an ordinary 3270 read, and the keyboard does
    // not lock behind it.
    EXPECT_EQ(session.output.toHex(' '), QByteArray("07 00 00 00 00 c1 c2 ff ef"));
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
}

TEST_F(Tn3270KeyboardTest, MouseActions)
{
    // The position comes as column, then row: 5, 2 is cell 2 * 10 + 5 = 25.
    family.MouseAction(Key::KeyCursorMove, 5, 2);
    EXPECT_EQ(session.cursor, 25);
    session.TakeLog();
    family.MouseAction(Key::KeyEditSelectField, 6, 0);
    family.MouseAction(Key::KeyEditSelectEof, 6, 0);
    family.MouseAction(Key::KeyEditSelectField, 3, 0);
    family.MouseAction(Key::KeyPF1, 0, 0);
    // On column 6 the whole field is cells 4 to 8, five wide, and the part up to its end is 6 to
    // 8, three wide. Column 3 is an attribute and not a field's content, so it gives an alert. The
    // PF key is passed to the session as a key function.
    EXPECT_EQ(session.TakeLog(),
              QStringList({QStringLiteral("select 4,0 5x1"), QStringLiteral("flush"),
                           QStringLiteral("select 6,0 3x1"), QStringLiteral("flush"),
                           QStringLiteral("alert 48"), QStringLiteral("flush"),
                           QStringLiteral("key 32923"), QStringLiteral("flush")}));
    // A hotspot cell that opens nothing: cursor there and Enter.
    family.MouseAction(Key::KeyHotspot, 4, 0);
    EXPECT_EQ(session.cursor, 4);
    EXPECT_EQ(family.State().currentAid, 0x7D);
}

TEST_F(Tn3270KeyboardTest, InsertKeyTogglesAndResetEndsInsertMode)
{
    family.KeyFunction(Key::KeyInsert);
    EXPECT_TRUE(session.insertMode);
    // KeyInsertOn sets the mode and does not toggle it, so pressing it while insert mode is on
    // must leave it on.
    family.KeyFunction(Key::KeyInsertOn);
    EXPECT_TRUE(session.insertMode);
    family.KeyFunction(Key::KeyReset);
    EXPECT_FALSE(session.insertMode);
}

// A session whose host code page has two double-byte characters.
class TypingDbcsRecorder : public SessionServicesRecorder
{
public:
    using SessionServicesRecorder::SessionServicesRecorder;
    // Both codes need two cells, first byte first: U+4E00 is stored as 4C then 41. Other
    // characters keep the base recorder's mapping.
    std::uint16_t CharacterToHost(char16_t character) const override
    {
        if (character == u'\u4E00')
            return 0x4C41;
        if (character == u'\u4E01')
            return 0x4C42;
        return SessionServicesRecorder::CharacterToHost(character);
    }
};

class Tn3270DbcsTypingTest : public ::testing::Test
{
protected:
    // 2 x 10; the field at 0 (cells 1-7) by the given SFE pairs, a protected field at 8.
    void Screen(const char* pairs)
    {
        // The tests call this themselves instead of relying on SetUp, because the field's
        // attribute pairs differ from case to case. Here too the rewrite restores the keyboard and
        // clears the field.
        session.defaultRows = session.alternateRows = 2;
        session.defaultColumns = session.alternateColumns = 10;
        session.doubleByte = true;
        session.keyboardOptions = kbdopt::LockOnOperatorError;
        family.Install();
        // 29 is Start Field Extended and 02 its count of pairs, so `pairs` must be exactly two
        // type and value pairs, four bytes. The seven nulls then fill cells 1 to 7 and the
        // protected attribute falls on 8.
        const QByteArray bytes =
            QByteArray::fromHex(QByteArray("f5c3 2902").append(pairs).append("00000000000000 1d60"));
        family.ProcessRecord(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
        family.SetCursor(1, false);
    }
    QByteArray FieldHex() const
    {
        QByteArray bytes;
        for (int a = 1; a <= 7; ++a)
            bytes.append(char(session.cells[std::size_t(a)].character));
        return bytes.toHex(' ');
    }

    TypingDbcsRecorder session {2, 10};
    Tn3270Family family {session};
};

TEST_F(Tn3270DbcsTypingTest, ShiftOutAndShiftInAreCreatedAroundDoubleByteText)
{
    Screen("c040fe01");
    // With SO/SI creation enabled the first double-byte character costs four cells: 0E at 1, the
    // character at 2 and 3, and 0F at 4.
    EXPECT_EQ(family.TypeChar(u'\u4E00'), 1);
    EXPECT_EQ(FieldHex(), QByteArray("0e 4c 41 0f 00 00 00"));
    EXPECT_EQ(session.cursor, 4); // on the shift-in
    // The next double-byte character replaces the shift-in and pushes it on.
    EXPECT_EQ(family.TypeChar(u'\u4E01'), 1);
    EXPECT_EQ(FieldHex(), QByteArray("0e 4c 41 4c 42 0f 00"));
    EXPECT_EQ(session.cursor, 6);
    // A single-byte character on the shift-in goes after it.
    EXPECT_EQ(family.TypeChar(u'A'), 1);
    EXPECT_EQ(FieldHex(), QByteArray("0e 4c 41 4c 42 0f c1"));
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
}

TEST_F(Tn3270DbcsTypingTest, RefusedWithoutTheRightFieldOrRoom)
{
    struct Case
    {
        const char* what;
        const char* pairs;
        int cursor;
        char16_t character;
        KeyboardLockReason lock;
        // A refused character must leave no trace, not even a shift-out written before the lack of
        // room is noticed. From cell 5 just three cells remain up to the attribute at 8, and SO,
        // character and SI need four.
        const char* field;
    };
    const Case cases[] = {
        {"double-byte without SO/SI creation", "c04041f4", 1, u'\u4E00',
         KeyboardLockReason::OperatorError, "00 00 00 00 00 00 00"},
        {"single-byte in a double-byte field", "c04043f8", 1, u'A',
         KeyboardLockReason::OperatorError, "00 00 00 00 00 00 00"},
        {"no room for SO, the character and SI", "c040fe01", 5, u'\u4E00',
         KeyboardLockReason::NoRoomToInsert, "00 00 00 00 00 00 00"},
        {"double-byte field takes two cells", "c04043f8", 1, u'\u4E00',
         KeyboardLockReason::NotLocked, "4c 41 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        // A refusal locks the keyboard in these cases, so each one needs the new host write before
        // its character can be judged.
        Screen(c.pairs);
        family.SetCursor(c.cursor, false);
        family.TypeChar(c.character);
        EXPECT_EQ(family.State().lockReason, c.lock) << c.what;
        EXPECT_EQ(FieldHex(), QByteArray(c.field)) << c.what;
    }
}

TEST_F(Tn3270DbcsTypingTest, ACharacterOnAShiftOutBeforeAShiftInNeedsFourCells)
{
    struct Case
    {
        // From 5 the cells would be SO at 5, the character at 6 and 7, and SI at 8, which is the
        // next field's attribute, so it is refused. From 4 the SI falls on 7, the last cell of the
        // field.
        int cursor; // on the SO; the SI right after it
        KeyboardLockReason lock;
        const char* field;
    };
    const Case cases[] = {
        {5, KeyboardLockReason::NoRoomToInsert, "00 00 00 00 0e 0f 00"},
        {4, KeyboardLockReason::NotLocked, "00 00 00 0e 4c 41 0f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        Screen("c040fe01");
        session.cells[std::size_t(c.cursor)].character = 0x0e;
        session.cells[std::size_t(c.cursor + 1)].character = 0x0f;
        family.SetCursor(c.cursor, false);
        family.TypeChar(u'\u4E00');
        EXPECT_EQ(family.State().lockReason, c.lock);
        EXPECT_EQ(FieldHex(), QByteArray(c.field));
        // The protected field's attribute after the field stays.
        EXPECT_EQ(session.cells[8].attribute, 0x60);
    }
}

TEST_F(Tn3270DbcsTypingTest, AnInsertThatNeedsExactlyTheCellsLeftIsTyped)
{
    // A double-byte field of cells 1-6: the last character goes on cells 5 and 6.
    Screen("c04043f8");
    // Cell 7 becomes an attribute, which ends the field at 6. A double-byte field needs no shift
    // characters, so two cells are enough, and a check that demanded one cell more would refuse
    // the last character.
    session.cells[7].attribute = 0x60;
    session.insertMode = true;
    family.SetCursor(5, false);
    EXPECT_EQ(family.TypeChar(u'\u4E00'), 1);
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
    EXPECT_EQ(FieldHex(), QByteArray("00 00 00 00 4c 41 00"));
}

} // namespace
