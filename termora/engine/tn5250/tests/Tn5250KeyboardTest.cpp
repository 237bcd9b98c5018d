// The 5250 keyboard: the key state table, the field type checks, Field Exit/+/- with the records
// they lead to, self-check digits, cursor progression, insert mode and the Help, System Request
// and Attention records.
#include "termora/engine/tn5250/tests/Tn5250Fixture.h"

#include <cstring>
#include <ostream>

namespace {

using namespace tn5250test;
using F = Tn5250Family;

// Bit in keyboardOptions. With it set, an operator error puts the family in the error state, locks
// the keyboard and shows the code on row 24; with the options at 0 the same refusal gives only the
// alert.
constexpr std::uint32_t kLockOnError = 0x008;
// Bit in terminalOptions. Without it an operator error goes straight on to send a Help record,
// which would change the state and the log, so tests that look at the error itself keep it set.
constexpr std::uint32_t kNoAutoHelp = 0x2000;

// Shared base of the suites below. Screens are built by sending real host records, keys go in
// through the family, and results are read from the recorder's cells, cursor and log.
class Tn5250KeyboardTest : public Tn5250Fixture
{
protected:
    // An unlocked screen with the field under test on row 1 from column 2 (address 1) and a plain
    // field on row 2 from column 2 (address 81); the cursor in the first field.
    void BuildScreen(const char* sof = "1d 40 00 20 00 04")
    {
        // Clear Unit, then Write to Display with control bytes 00 08, which unlock the keyboard.
        // The address order 11 01 01 puts the attribute byte 20 at address 0, so the field itself
        // starts at 1; likewise 11 02 01 puts an attribute at 80 and the second field at 81 to 85.
        Host(Record(3, Hex("04 40 04 11 00 08 11 01 01") + Hex(sof)
                           + Hex("11 02 01 1d 40 00 20 00 05")));
        session.MoveCursor(1);
        // The options are set after the host record and before any key, and the log is emptied
        // last, so a test sees only what its own keys cause.
        session.keyboardOptions = kLockOnError;
        session.terminalOptions = kNoAutoHelp;
        session.TakeLog();
    }
    // Sends each character as a key code through DispatchKey and drops the result. A test that
    // needs to know whether a character was taken calls TypeChar, which returns 1 or 0.
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            family.DispatchKey(std::uint8_t(*c));
    }
    // Reads the recorder's screen cells, not family.CellByte, so it shows what was drawn.
    QByteArray Cells(int address, int count) const
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(char(Cell(address + i)));
        return bytes;
    }
    // Empties the log as it looks, so a second call, or Sent() after it, no longer finds the
    // earlier lines.
    bool Alerted()
    {
        return session.TakeLog().contains(QStringLiteral("alert 48"));
    }
    // The code stays in the state after the error is over, so a test with more than one step must
    // compare it with an earlier value or expect the old one.
    std::uint16_t Error() const { return family.State().lastOperatorError; }
};

// ---- Key state table ----

struct StateCase {
    // Names the state to reach before the key. "overwrite" has no branch in the test: it is the
    // screen as BuildScreen leaves it.
    const char* setup;
    int key;
    std::uint16_t error; // operator error the key raises (0 = none)
    bool alert;          // refused with the alert alone
    // Looked at only for Tab and CursorRight; for other keys the value has no effect.
    bool works;          // Tab or CursorRight moved the cursor
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.setup << " key " << c.key;
}

class Tn5250KeyStateTest : public Tn5250KeyboardTest,
                           public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(Tn5250KeyStateTest, TableDecides)
{
    const StateCase& c = GetParam();
    const std::string setup = c.setup;
    if (setup != "power-on") {
        BuildScreen();
    } else {
        // Power-on means that no host record has arrived, so BuildScreen must not run here.
        // Options and cursor are set by hand instead.
        session.keyboardOptions = kLockOnError;
        session.terminalOptions = kNoAutoHelp;
        session.MoveCursor(1);
    }
    if (setup == "insert")
        family.DispatchKey(F::KeyInsert);
    else if (setup == "locked")
        family.DispatchKey(F::KeyEnter);
    else if (setup == "system request")
        family.KeyFunction(F::KeySystemRequest);
    // The log, the last error and the cursor are taken after the setup keys, since those keys log
    // lines of their own and System Request moves the cursor to row 24.
    session.TakeLog();
    const std::uint16_t before = Error();
    const int cursor = session.cursor;
    family.DispatchKey(c.key);
    const bool alerted = Alerted();
    // Only a change counts as a new error. A key that raised the same code as the setup did would
    // read as 0 here.
    EXPECT_EQ(Error() != before ? Error() : 0, c.error);
    // An operator error sounds the alert too, so the alert is expected in both kinds of refusal;
    // the error code tells them apart.
    EXPECT_EQ(alerted, c.alert || c.error != 0);
    if (c.key == F::KeyTab || c.key == F::KeyCursorRight) {
        EXPECT_EQ(session.cursor != cursor, c.works);
    }
}

// The same key gives different results by state: Dup gives 0x0019 in overwrite, because the
// field's format word 4000 lacks the Dup bit, but 0x0013 in insert mode, where the state is
// refused before the field matters. F1 gives 0x0001 at power-on and 0x0006 on the system request
// line.
INSTANTIATE_TEST_SUITE_P(
    Rows, Tn5250KeyStateTest,
    ::testing::Values(StateCase {"overwrite", F::KeyTab, 0, false, true},
                      StateCase {"overwrite", F::KeyDup, 0x0019, false, false},
                      StateCase {"insert", F::KeyDup, 0x0013, false, false},
                      StateCase {"insert", F::KeyFieldExit, 0x0013, false, false},
                      StateCase {"insert", F::KeyTab, 0, false, true},
                      StateCase {"power-on", F::KeyF1, 0x0001, false, false},
                      StateCase {"power-on", F::KeyCursorRight, 0, false, true},
                      StateCase {"system request", F::KeyF1, 0x0006, false, false},
                      StateCase {"locked", F::KeyTab, 0, true, false},
                      StateCase {"locked", F::KeyEnter, 0, true, false}));

TEST_F(Tn5250KeyboardTest, PrintIgnoresTheTableInPowerOn)
{
    // F1 in this same state is refused with 0x0001, while Print gets as far as setting its AID.
    family.DispatchKey(F::KeyPrint);
    EXPECT_EQ(family.State().pendingAid, 0xF6);
    EXPECT_EQ(Error(), 0);
}

TEST_F(Tn5250KeyboardTest, KeysWaitInTheTypeAheadRingWhileLocked)
{
    BuildScreen();
    family.KeyFunction(F::KeyEnter);
    session.TakeLog();
    // KeyFunction queues a key while the keyboard is locked, whereas DispatchKey refuses it with
    // the alert, as the "locked" rows above show. TypeChar returns 1 here although the character
    // cannot enter a field yet.
    family.KeyFunction(F::KeyTab);
    EXPECT_EQ(family.TypeChar(u'a'), 1);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("push 2 %1").arg(int(F::KeyTab))));
}

// ---- Field types ----

struct TypeCase {
    // The start-of-field order: 1d, the two-byte field format word, the attribute and the two-byte
    // length. The low three bits of the first format byte choose the type, so 41, 43, 45, 46 and
    // 47 differ only there.
    const char* sof;
    char16_t character;
    int offset; // cursor within the field
    std::uint16_t error;
    std::uint8_t cell; // the cell afterwards
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.sof << " char " << int(c.character) << " at " << c.offset;
}

class Tn5250FieldTypeTest : public Tn5250KeyboardTest,
                            public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(Tn5250FieldTypeTest, CharacterIsCheckedAgainstTheFieldType)
{
    const TypeCase& c = GetParam();
    BuildScreen(c.sof);
    // The field starts at address 1, so offset 3 in a field of length 4 is address 4, its last
    // cell.
    session.MoveCursor(1 + c.offset);
    EXPECT_EQ(family.TypeChar(c.character), c.error ? 0 : 1);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(Cell(1 + c.offset), c.cell);
}

// Format words 43 and 53 differ only in the Dup bit 10, which decides whether character 0x1C is
// stored. In the signed field 47, offset 3 is the sign position and refuses even a digit with
// 0x0011. Format 40 20 has the monocase bit, so 'a' is stored as C1, the capital A, not 81.
INSTANTIATE_TEST_SUITE_P(
    Rows, Tn5250FieldTypeTest,
    ::testing::Values(TypeCase {"1d 41 00 20 00 04", u'a', 0, 0, 0x81},
                      TypeCase {"1d 41 00 20 00 04", u'1', 0, 0x0008, 0x00},
                      TypeCase {"1d 41 00 20 00 04", u'.', 0, 0, 0x4B},
                      TypeCase {"1d 43 00 20 00 04", u'A', 0, 0x0009, 0x00},
                      TypeCase {"1d 43 00 20 00 04", u'-', 0, 0, 0x60},
                      TypeCase {"1d 43 00 20 00 04", char16_t(0x1C), 0, 0x0009, 0x00},
                      TypeCase {"1d 53 00 20 00 04", char16_t(0x1C), 0, 0, 0x1C},
                      TypeCase {"1d 45 00 20 00 04", u'+', 0, 0x0010, 0x00},
                      TypeCase {"1d 45 00 20 00 04", u'7', 0, 0, 0xF7},
                      TypeCase {"1d 46 00 20 00 04", u'1', 0, 0x0004, 0x00},
                      TypeCase {"1d 47 00 20 00 04", u'1', 0, 0, 0xF1},
                      TypeCase {"1d 47 00 20 00 04", u'A', 0, 0x0010, 0x00},
                      TypeCase {"1d 47 00 20 00 04", u'1', 3, 0x0011, 0x00},
                      TypeCase {"1d 40 00 20 00 04", u'#', 0, 0, 0x7B},
                      TypeCase {"1d 40 20 20 00 04", u'a', 0, 0, 0xC1}));

TEST_F(Tn5250KeyboardTest, OperatorErrorLocksAndShowsTheCodeOnlyWithTheOption)
{
    BuildScreen("1d 43 00 20 00 04");
    EXPECT_EQ(family.TypeChar(u'A'), 0);
    // Row 24 starts at address 23 * 80 = 1840. Error 0x0009 is shown as the EBCDIC digits f0 f0 f0
    // f9 between the attribute bytes 2a and 27.
    EXPECT_EQ(Cells(23 * 80, 6), Hex("2a f0 f0 f0 f9 27"));
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kError);
    EXPECT_TRUE(family.KeyboardLocked());
    // Error Reset brings the row back and unlocks.
    family.KeyFunction(F::KeyErrorReset);
    EXPECT_EQ(Cells(23 * 80, 6), QByteArray(6, '\0'));
    EXPECT_FALSE(family.KeyboardLocked());

    // Without the option the refusal leaves no state to reset: the keyboard stays normal and row
    // 24 is not touched.
    session.keyboardOptions = 0;
    session.TakeLog();
    EXPECT_EQ(family.TypeChar(u'A'), 0);
    EXPECT_TRUE(Alerted());
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    EXPECT_EQ(Cells(23 * 80, 6), QByteArray(6, '\0'));
}

TEST_F(Tn5250KeyboardTest, NoFieldAtTheCursorRefusesTyping)
{
    BuildScreen();
    // Address 40 lies after the first field, which ends at 4, and before the second, which starts
    // at 81.
    session.MoveCursor(40);
    EXPECT_EQ(family.TypeChar(u'a'), 0);
    EXPECT_EQ(Error(), 0x0005);
}

TEST_F(Tn5250KeyboardTest, AutoEnterFieldSendsEnterWhenItsLastCellIsTyped)
{
    // Format word 40 80 has the auto-enter bit, and the length of 2 makes 'b' the last character.
    BuildScreen("1d 40 80 20 00 02");
    Host(3, "04 52 00 00");
    Type("ab");
    // The Read MDT Fields command sent before typing lets Enter be answered at once. Length 00 12
    // is 18 bytes: the 10-byte header, cursor row 1 column 3, AID f1, the address order 11 01 02,
    // and 81 82. The cursor is still on the last cell, address 2, and the closing ff ef is not
    // counted.
    EXPECT_EQ(Sent(), QStringList {QStringLiteral(
                          "00 12 12 a0 00 00 04 00 00 03 01 03 f1 11 01 02 81 82 ff ef")});
    EXPECT_TRUE(family.KeyboardLocked());
}

TEST_F(Tn5250KeyboardTest, FieldExitRequiredKeepsTheCursorAtTheEnd)
{
    // Format word 40 40 requires Field Exit. The cursor stays on the last cell, address 2, after
    // 'b', and a further character is refused with 0x0018 instead of overwriting it.
    BuildScreen("1d 40 40 20 00 02");
    Type("ab");
    EXPECT_EQ(session.cursor, 2);
    EXPECT_EQ(family.TypeChar(u'c'), 0);
    EXPECT_EQ(Error(), 0x0018);
    EXPECT_EQ(Cells(1, 2), Hex("81 82"));
}

TEST_F(Tn5250KeyboardTest, InsertShiftsRightUntilTheLastCellIsTaken)
{
    BuildScreen();
    Type("bc");
    // Typing "bc" left the cursor at 3. Inserting 'a' at 1 moves both letters right; 'x' then goes
    // in at 2 and pushes 'c' into address 4. With that last cell no longer null there is no room,
    // so 'y' gets 0x0012 and nothing moves.
    session.MoveCursor(1);
    family.DispatchKey(F::KeyInsert);
    Type("a");
    EXPECT_EQ(Cells(1, 4), Hex("81 82 83 00"));
    Type("x");
    EXPECT_EQ(Cells(1, 4), Hex("81 a7 82 83"));
    EXPECT_EQ(family.TypeChar(u'y'), 0);
    EXPECT_EQ(Error(), 0x0012);
    EXPECT_EQ(Cells(1, 4), Hex("81 a7 82 83"));
}

// ---- Field Exit, Field+, Field- ----

struct ExitCase {
    const char* sof;
    const char* typed;
    int key;
    // Screen and answer are kept apart because they can differ: a signed field shows its sign in a
    // cell of its own but sends it within the last digit.
    const char* cells;  // the field afterwards
    const char* answer; // the field data in the Read MDT answer after Enter
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.sof << " typed " << c.typed << " key " << c.key;
}

class Tn5250FieldExitTest : public Tn5250KeyboardTest,
                            public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(Tn5250FieldExitTest, FieldIsAdjustedAndSent)
{
    const ExitCase& c = GetParam();
    BuildScreen(c.sof);
    Type(c.typed);
    family.DispatchKey(c.key);
    const QByteArray cells = Hex(c.cells);
    EXPECT_EQ(Cells(1, int(cells.size())), cells);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(session.cursor, 81); // on to the next field
    // The read is sent after the field has been left, so Enter answers it with the adjusted data.
    // Only the first field is modified, hence one address order in the answer.
    Host(3, "04 52 00 00");
    family.DispatchKey(F::KeyEnter);
    const QByteArray data = Hex(c.answer);
    // The cursor bytes 02 02 are address 81. The fixed part is 14 bytes, so four data bytes give
    // 14 + 4 + 2 = 20, or 00 14, counting the length itself. One low byte is enough for these
    // short records.
    QByteArray record = Hex("12 a0 00 00 04 00 00 03 02 02 f1 11 01 02") + data;
    record.prepend(char(record.size() + 2));
    record.prepend('\0');
    EXPECT_EQ(Sent(), QStringList {QString::fromLatin1(record.toHex(' ') + " ff ef")});
}

// The low three bits of the second format byte select the adjustment: 5 fills with zeros, 6 with
// blanks. Field- turns f5 into d5, and an empty field into blanks ending in d0. The signed field
// is right-adjusted without those bits: "12" with Field- shows f1 f2 60 but sends f1 d2, while a
// plus sign shows as 40 and leaves f2 alone. Trailing nulls of the plain field are not sent.
INSTANTIATE_TEST_SUITE_P(
    Rows, Tn5250FieldExitTest,
    ::testing::Values(
        // Right-adjust zero fill.
        ExitCase {"1d 40 05 20 00 04", "12", F::KeyFieldExit, "f0 f0 f1 f2", "f0 f0 f1 f2"},
        // Right-adjust blank fill, numeric only: Field- zones the last digit.
        ExitCase {"1d 43 06 20 00 04", "5", F::KeyFieldMinus, "40 40 40 d5", "40 40 40 d5"},
        ExitCase {"1d 43 06 20 00 04", "", F::KeyFieldMinus, "40 40 40 d0", "40 40 40 d0"},
        // Signed numeric: the sign position takes the sign.
        ExitCase {"1d 47 00 20 00 05", "12", F::KeyFieldMinus, "40 40 f1 f2 60", "40 40 f1 d2"},
        ExitCase {"1d 47 00 20 00 05", "12", F::KeyFieldPlus, "40 40 f1 f2 40", "40 40 f1 f2"},
        ExitCase {"1d 47 00 20 00 05", "12", F::KeyFieldExit, "40 40 f1 f2 40", "40 40 f1 f2"},
        // Field Exit nulls from the cursor on in a plain field.
        ExitCase {"1d 40 00 20 00 04", "ab", F::KeyFieldExit, "81 82 00 00", "81 82"}));

TEST_F(Tn5250KeyboardTest, FieldMinusRefusesANonDigitInTheLastCell)
{
    BuildScreen("1d 43 06 20 00 04");
    // The period is allowed in a numeric-only field but has no digit zone to carry the minus sign.
    // Field- stops with the cursor on the last cell, 4, and does not go on to 81.
    Type("1.");
    family.DispatchKey(F::KeyFieldMinus);
    EXPECT_EQ(Error(), 0x0026);
    EXPECT_EQ(session.cursor, 4);
}

TEST_F(Tn5250KeyboardTest, FieldExitInAnUnenteredMandatoryField)
{
    // Format word 40 08 marks mandatory entry; Field Exit with nothing typed is refused with
    // 0x0021.
    BuildScreen("1d 40 08 20 00 04");
    family.DispatchKey(F::KeyFieldExit);
    EXPECT_EQ(Error(), 0x0021);
}

// ---- Self-check digits ----

struct CheckCase {
    // The field control word: b1 a0 asks for a modulus 10 check, b1 40 for modulus 11.
    const char* fcw;
    const char* digits;
    bool passes;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.fcw << " digits " << c.digits;
}

class Tn5250SelfCheckTest : public Tn5250KeyboardTest,
                            public ::testing::WithParamInterface<CheckCase>
{
};

// The field is at addresses 25 to 28, so a four-digit input has its check digit at address 28.
TEST_P(Tn5250SelfCheckTest, LeavingTheFieldChecksTheDigit)
{
    const CheckCase& c = GetParam();
    // The control word stands between the format word and the attribute. Column 0x19 is 25, so the
    // attribute is at address 24 and the field at 25.
    Host(Record(3, Hex("04 40 04 11 00 08 11 01 19 1d 40 00") + Hex(c.fcw)
                       + Hex("20 00 04 11 02 01 1d 40 00 20 00 05")));
    session.keyboardOptions = kLockOnError;
    session.terminalOptions = kNoAutoHelp;
    session.MoveCursor(25);
    Type(c.digits);
    // Four digits fill the field, so the last one already leaves it and runs the check. Shorter
    // input needs Tab. After an error Tab must not be sent, as the keyboard is then locked.
    if (session.cursor != 81 && Error() == 0) {
        family.DispatchKey(F::KeyTab);
    }
    // The check digit is the last digit typed, not the last cell of the field: "50" has it at 25 +
    // 2 - 1 = 26.
    const int checkDigit = 25 + int(std::strlen(c.digits)) - 1;
    if (c.passes) {
        EXPECT_EQ(Error(), 0);
        EXPECT_EQ(session.cursor, 81);
    } else {
        EXPECT_EQ(Error(), 0x0015);
        EXPECT_EQ(session.cursor, checkDigit);
    }
}

// Modulus 10 doubles every other digit from the right: 123 gives 6 + 2 + 2 = 10, so the check
// digit is 0; for 5, 10 counts as 1 + 0, giving 9. Modulus 11 weighs by 2, 3, 4 from the right:
// 123 gives 6 + 6 + 4 = 16, remainder 5, so 11 - 5 = 6. For 6 the result is 10, which no single
// digit can show, and both 69 and 60 are expected to pass. A lone digit passes as well.
INSTANTIATE_TEST_SUITE_P(Rows, Tn5250SelfCheckTest,
                         ::testing::Values(CheckCase {"b1 a0", "1230", true},
                                           CheckCase {"b1 a0", "1234", false},
                                           CheckCase {"b1 a0", "59", true},
                                           CheckCase {"b1 a0", "50", false},
                                           CheckCase {"b1 a0", "7", true},
                                           CheckCase {"b1 40", "1343", false},
                                           CheckCase {"b1 40", "140", true},
                                           CheckCase {"b1 40", "141", false},
                                           CheckCase {"b1 40", "69", true},
                                           CheckCase {"b1 40", "60", true},
                                           CheckCase {"b1 40", "1236", true},
                                           CheckCase {"b1 40", "1235", false}));

// ---- AIDs and field checks ----

TEST_F(Tn5250KeyboardTest, MandatoryEntryStopsFunctionKeysButNotPaKeys)
{
    // Field 1 mandatory entry; field 2 gets typed into.
    BuildScreen("1d 40 08 20 00 04");
    // Typing goes into the second field, so the mandatory first field is still empty when F1 is
    // pressed. F1 is refused and the cursor is taken to that field.
    session.MoveCursor(81);
    Type("a");
    family.DispatchKey(F::KeyF1);
    EXPECT_EQ(Error(), 0x0007);
    EXPECT_EQ(session.cursor, 1);
    EXPECT_EQ(family.DispatchKey(F::KeyErrorReset), 0); // only through KeyFunction
    family.KeyFunction(F::KeyErrorReset);
    // PA1 is not subject to the mandatory entry check: its AID is set although the first field is
    // still empty.
    family.DispatchKey(F::KeyPA1);
    EXPECT_EQ(family.State().pendingAid, 0x6C);
}

TEST_F(Tn5250KeyboardTest, FunctionKeysSendTheirAids)
{
    // The function key codes run on without a gap, but their AIDs do not: F1 to F12 are 31 to 3C,
    // and F13 to F24 start again at B1.
    const std::pair<int, std::uint8_t> keys[] {{F::KeyF1, 0x31},     {F::KeyF1 + 11, 0x3C},
                                               {F::KeyF1 + 12, 0xB1}, {F::KeyF24, 0xBC},
                                               {F::KeyRollUp, 0xF5},  {F::KeyRollDown, 0xF4},
                                               {F::KeyClear, 0xBD},   {F::KeyPA3, 0x6B}};
    for (const auto& [key, aid] : keys) {
        // Each key gets a new screen, since a key such as Enter leaves the keyboard locked until a
        // host record unlocks it. No read is outstanding, so the AID stays in pendingAid where it
        // can be checked.
        BuildScreen();
        family.DispatchKey(key);
        EXPECT_EQ(family.State().pendingAid, aid) << key;
    }
}

TEST_F(Tn5250KeyboardTest, HelpInErrorStateSendsTheErrorCode)
{
    BuildScreen("1d 43 00 20 00 04");
    // Must come after BuildScreen, which sets the option that holds the Help record back.
    session.terminalOptions = 0; // automatic Help after the error
    family.TypeChar(u'A');
    // The flag byte 01 marks the Help record, and its data is the error code 00 09. It goes out as
    // a record of its own, so pendingAid stays 0.
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0c 12 a0 00 00 04 01 00 03 00 09 ff ef")});
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kHelpInError);
    EXPECT_EQ(Cell(23 * 80), 0x22);
    EXPECT_EQ(family.State().pendingAid, 0);
}

TEST_F(Tn5250KeyboardTest, AttentionSendsItsRecordWithOperationZero)
{
    BuildScreen();
    family.KeyFunction(F::KeyAttn);
    // Flag byte 40 and no data: the length 00 0a is the header alone.
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0a 12 a0 00 00 04 40 00 00 ff ef")});
}

TEST_F(Tn5250KeyboardTest, SystemRequestLineIsSentAndTheScreenComesBack)
{
    BuildScreen();
    Type("x");
    session.MoveCursor(2);
    family.KeyFunction(F::KeySystemRequest);
    // The line takes over row 24: attribute 34 in its first cell, 27 in its last, and the entry
    // field between them, so typing starts at address 1841.
    EXPECT_EQ(Cell(23 * 80), 0x34);
    EXPECT_EQ(Cell(23 * 80 + 79), 0x27);
    EXPECT_EQ(session.cursor, 23 * 80 + 1);
    Type("ab");
    family.DispatchKey(F::KeyEnter);
    // Flag byte 04 marks the record, and only the two typed characters follow, not the rest of the
    // long field. Sending it also restores the fields, the cursor and row 24 without waiting for
    // the host.
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0c 12 a0 00 00 04 04 00 03 81 82 ff ef")});
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    EXPECT_EQ(family.State().table.FieldCount(), 2);
    EXPECT_EQ(session.cursor, 2);
    EXPECT_EQ(Cell(23 * 80), 0x00);
}

TEST_F(Tn5250KeyboardTest, ErrorOnTheSystemRequestLineComesBackToThatLine)
{
    BuildScreen();
    session.MoveCursor(2);
    family.KeyFunction(F::KeySystemRequest);
    Type("ab");
    // The error message uses the same row as the line, so two saved layers now lie over the
    // screen. Error Reset must take them off one at a time: first the error, then the line.
    family.DispatchKey(F::KeyF1);
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kError);
    EXPECT_EQ(Error(), 0x0006);
    family.KeyFunction(F::KeyErrorReset);
    // Back on the line with what was typed, the line's one-field table still in force.
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kSystemRequest);
    EXPECT_FALSE(family.KeyboardLocked());
    EXPECT_EQ(Cell(23 * 80), 0x34);
    EXPECT_EQ(Cells(23 * 80 + 1, 2), Hex("81 82"));
    EXPECT_EQ(family.State().table.FieldCount(), 1);
    // Error Reset on the line gives the real screen back.
    family.KeyFunction(F::KeyErrorReset);
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    EXPECT_EQ(family.State().table.FieldCount(), 2);
    EXPECT_EQ(session.cursor, 2);
    EXPECT_EQ(Cell(23 * 80), 0x00);
}

TEST_F(Tn5250KeyboardTest, SystemRequestOverAHostMessageKeepsTheMessageAndTheState)
{
    BuildScreen();
    family.DispatchKey(F::KeyEnter); // locked until the host answers
    // Write Error Code puts the text "ERR" on row 24 and keeps the row beneath it. The following
    // control bytes 00 08 unlock the keyboard without removing the message.
    Host(3, "04 21 c5 d9 d9");
    Host(3, "04 11 00 08"); // the host unlocks; its message stays
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    ASSERT_EQ(Cell(23 * 80), 0xC5);
    session.MoveCursor(2);
    session.TakeLog();
    family.KeyFunction(F::KeySystemRequest);
    Type("a");
    family.DispatchKey(F::KeyEnter);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0b 12 a0 00 00 04 04 00 03 81 ff ef")});
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    EXPECT_FALSE(family.KeyboardLocked());
    // What must come back after the line is the message that was on row 24, not the empty row kept
    // beneath it.
    EXPECT_EQ(Cells(23 * 80, 4), Hex("c5 d9 d9 00"));
    EXPECT_EQ(session.cursor, 2);
    // The row under the message is still kept for it; outside the error state the screen reads.
    EXPECT_EQ(family.CellByte(23 * 80), 0xC5);
    EXPECT_FALSE(family.State().errorLineSave.empty());
}

TEST_F(Tn5250KeyboardTest, HostWritesReachTheErrorRowOnceTheKeyboardIsUnlocked)
{
    BuildScreen();
    family.DispatchKey(F::KeyEnter);
    Host(3, "04 21 c5 d9 d9");
    Host(3, "04 11 00 08"); // unlocked; the message stays
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    // Column 1 of row 24 is address 1840, so C replaces the first letter of "ERR" on the screen.
    Host(3, "04 11 00 00 11 18 01 c3");
    EXPECT_EQ(Cells(23 * 80, 4), Hex("c3 d9 d9 00"));
    EXPECT_EQ(family.CellByte(23 * 80), 0xC3);
    // Error Reset takes the rest of the old message away and keeps what the host wrote.
    family.KeyFunction(F::KeyErrorReset);
    // The host's byte has to go into the kept row as well as onto the screen; otherwise putting
    // that row back would wipe it out. Error Reset does this even in the normal state, as long as
    // a kept row exists.
    EXPECT_EQ(Cells(23 * 80, 4), Hex("c3 00 00 00"));
    EXPECT_TRUE(family.State().errorLineSave.empty());
    EXPECT_FALSE(family.KeyboardLocked());
}

TEST_F(Tn5250KeyboardTest, AContinuedFieldLeftOpenWaitsOutTheSystemRequestLine)
{
    // A plain field, then the first segment of a continued field: the chain is open.
    Host(3, "04 40 04 11 00 08 11 01 01 1d 40 00 20 00 02 11 02 01 1d 48 00 86 01 20 00 03");
    // The index of the field that began the chain, the second in the table; -1 means that no chain
    // is open.
    ASSERT_EQ(family.State().openChain, 1);
    family.KeyFunction(F::KeySystemRequest);
    ASSERT_EQ(family.State().table.FieldCount(), 1);
    Sent();
    // The line's table has no first segment to continue, even at the last cell, after the
    // line's own field.
    Host(3, "04 11 00 00 11 18 4f 1d 86 02 20 00 01");
    // The index 1 belongs to the host's table, while the line's table has a single field, so the
    // chain must not be looked up there. Joining the lines makes any extra record fail the
    // comparison too.
    EXPECT_EQ(Sent().join(u'|').toStdString(), NegativeResponse(3, 0x10050135).toStdString());
    // Back on the host's screen, the chain continues there.
    family.KeyFunction(F::KeyErrorReset);
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    // This order has no format word: the control word 86 02, the last segment, follows 1d
    // directly. It joins the chain begun at row 2, so its wholeFirst is address 81, not its own
    // start at 161, and the chain is closed.
    Host(3, "04 11 00 00 11 03 01 1d 86 02 20 00 02");
    EXPECT_TRUE(Sent().isEmpty());
    ASSERT_EQ(family.State().table.FieldCount(), 3);
    EXPECT_EQ(family.State().table.fields[2].wholeFirst, 81);
    EXPECT_EQ(family.State().openChain, -1);
}

TEST_F(Tn5250KeyboardTest, AKeyFunctionTheFamilyDoesNotUseLeavesTheKeysCharacterToBeTyped)
{
    struct Case
    {
        const char* what;
        int function;
        bool cleared;
    };
    const Case cases[] = {
        {"a 3270 function (PF1)", 32923, true},
        {"Tab", F::KeyTab, false},
        {"a character", 'a', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildScreen();
        // Set back by hand because the first case sets it; without this the two later cases could
        // not show that the flag is left alone.
        session.keyMappedCleared = false;
        family.KeyFunction(c.function);
        EXPECT_EQ(session.keyMappedCleared, c.cleared);
    }
}

TEST_F(Tn5250KeyboardTest, HostMessageAfterAnEndedSystemRequestErrorResetsToNormal)
{
    BuildScreen();
    family.DispatchKey(F::KeyEnter);
    Host(3, "04 21 c5 d9 d9");
    Host(3, "04 11 00 08"); // unlocked; the message and the row under it stay
    session.MoveCursor(2);
    // An error on the system request line, reset, and the line sent.
    family.KeyFunction(F::KeySystemRequest);
    family.DispatchKey(F::KeyF1);
    ASSERT_EQ(Error(), 0x0006);
    family.KeyFunction(F::KeyErrorReset);
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kSystemRequest);
    family.DispatchKey(F::KeyEnter);
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    // A second host message over the kept row; Error Reset gives the screen back unlocked.
    Host(3, "04 21 c6 c1 c9 d3");
    ASSERT_EQ(family.State().keyboardState, Tn5250State::kError);
    session.TakeLog();
    family.KeyFunction(F::KeyErrorReset);
    // Error Reset returns to the state in which the error arose. Earlier that was the system
    // request line, but the line has since been sent, so this reset must lead to the normal state
    // and not to the old value.
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    EXPECT_FALSE(family.KeyboardLocked());
    EXPECT_EQ(family.State().table.FieldCount(), 2);
    // The row kept under the first message is the one to restore. Taking row 24 as it stood at the
    // second message would bring "ERR" back.
    EXPECT_EQ(Cells(23 * 80, 4), QByteArray(4, '\0'));
    EXPECT_EQ(session.cursor, 2);
}

// Insert in a signed-numeric field: the sign position is not part of the digits.
struct SignedInsertCase {
    // The field has five cells: four for digits at addresses 1 to 4 and the sign position at 5.
    const char* typed;
    std::uint16_t error;
    const char* cells; // the five cells afterwards
};

void PrintTo(const SignedInsertCase& c, std::ostream* os)
{
    *os << "typed " << c.typed;
}

class Tn5250SignedInsertTest : public Tn5250KeyboardTest,
                               public ::testing::WithParamInterface<SignedInsertCase>
{
};

TEST_P(Tn5250SignedInsertTest, DigitsShiftUpToTheSignPosition)
{
    const SignedInsertCase& c = GetParam();
    BuildScreen("1d 47 00 20 00 05");
    Type(c.typed);
    session.MoveCursor(1);
    family.DispatchKey(F::KeyInsert);
    session.TakeLog();
    family.TypeChar(u'9');
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(Cells(1, 5), Hex(c.cells));
}

// With "123" address 4 is free and the digits move up. With "1234" the four digit cells are full,
// and the null sign position does not count as room, so 9 is refused with 0x0012.
INSTANTIATE_TEST_SUITE_P(Rows, Tn5250SignedInsertTest,
                         ::testing::Values(SignedInsertCase {"123", 0, "f9 f1 f2 f3 00"},
                                           SignedInsertCase {"1234", 0x0012, "f1 f2 f3 f4 00"}));

TEST_F(Tn5250KeyboardTest, MovingInsideAFieldExitRequiredFieldDropsTheFieldExitFlag)
{
    BuildScreen("1d 40 40 20 00 04");
    Type("abcd");
    ASSERT_EQ(session.cursor, 4);
    // The fourth letter leaves the cursor on address 4, waiting for Field Exit. Moving left to 3
    // ends that wait, so 'x' and 'y' overwrite 3 and 4; typing the last cell starts it again and
    // 'z' is refused.
    family.DispatchKey(F::KeyCursorLeft);
    Type("xy");
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(Cells(1, 4), Hex("81 82 a7 a8"));
    // The last cell typed again: the flag is back.
    EXPECT_EQ(family.TypeChar(u'z'), 0);
    EXPECT_EQ(Error(), 0x0018);
}

// Characters whose host byte is a control or attribute byte never enter a field.
class Tn5250ControlByteTest : public Tn5250KeyboardTest,
                              public ::testing::WithParamInterface<char16_t>
{
};

TEST_P(Tn5250ControlByteTest, IsRefused)
{
    BuildScreen();
    const std::uint16_t host = session.CharacterToHost(GetParam());
    // Guards the test's premise: a character that maps to 0x40 or above is not a control or
    // attribute byte, and the checks below would not apply to it.
    ASSERT_LT(host, 0x40);
    EXPECT_EQ(family.TypeChar(GetParam()), 0);
    EXPECT_TRUE(Alerted());
    EXPECT_EQ(Cells(1, 4), Hex("00 00 00 00"));
    EXPECT_EQ(session.cursor, 1);
    // A refused character must not mark the field as modified, or a Read MDT would send a field
    // nobody changed.
    EXPECT_FALSE(Field(0).Modified());
}

INSTANTIATE_TEST_SUITE_P(Characters, Tn5250ControlByteTest,
                         ::testing::Values(u'\u007F', u'\u0091', u'\n', u'\t'));

// ---- Cursor progression ----

TEST_F(Tn5250KeyboardTest, TabFollowsTheCursorProgressionFcw)
{
    // Field 1 names field 3 as next; field 3 on row 3.
    Host(Record(3, Hex("04 40 04 11 00 08 11 01 01 1d 40 00 88 03 20 00 04 "
                       "11 02 01 1d 40 00 20 00 05 11 03 01 1d 40 00 20 00 05")));
    session.MoveCursor(1);
    family.DispatchKey(F::KeyTab);
    // The control word 88 03 names the third field, counted from 1, so Tab goes from 1 to 161 and
    // skips the field at 81.
    EXPECT_EQ(session.cursor, 161);
    family.DispatchKey(F::KeyTab);
    EXPECT_EQ(session.cursor, 1); // wraps to the first field
    family.DispatchKey(F::KeyBacktab);
    EXPECT_EQ(session.cursor, 161); // from the first field back to the last
    // Back from field 3 to the field whose progression names it.
    family.DispatchKey(F::KeyBacktab);
    // Backtab follows the progression in reverse. By screen order the field before 161 would be
    // the one at 81.
    EXPECT_EQ(session.cursor, 1);
}

} // namespace
