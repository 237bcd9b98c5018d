// The host side of the 5250 data stream: records as byte fixtures to cells, the format table,
// keyboard state and cursor; every negative response from a malformed record; the outbound
// record layer's 0xFF doubling.
#include "termora/engine/tn5250/tests/Tn5250Fixture.h"

#include "termora/model/SessionProfileOptions.h"

#include <string>

namespace {

using namespace tn5250test;

using Tn5250DataStreamTest = Tn5250Fixture;

TEST_F(Tn5250DataStreamTest, InstallLeavesPowerOnScreenWithOneField)
{
    EXPECT_EQ(Cell(0), 0x20);
    EXPECT_EQ(session.cursor, 1);
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kPowerOn);
    ASSERT_EQ(family.State().table.FieldCount(), 1);
    EXPECT_EQ(Field(0).first, 1);
    EXPECT_EQ(Field(0).last, 1919);
    EXPECT_EQ(Field(0).length, 1919);
    EXPECT_EQ(family.State().table.header[0], 7);
}

TEST_F(Tn5250DataStreamTest, WriteToDisplayBuildsTextFieldAndCursor)
{
    // Clear Unit; WTD CC2 unlock: "AB" at row 1 column 2, an input field of 5 at row 2 column 11
    // (attribute at column 10), insert cursor into the field.
    EXPECT_EQ(Host(3, "04 40 04 11 00 08 11 01 02 c1 c2 11 02 0a 1d 40 00 20 00 05 13 02 0b"), 1);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(Cell(1, 1), 0x20);
    EXPECT_EQ(Cell(1, 2), 0xC1);
    EXPECT_EQ(Cell(1, 3), 0xC2);
    EXPECT_EQ(Cell(2, 10), 0x20);
    EXPECT_EQ(Cell(2, 16), 0x20); // the cell after the field ends it
    ASSERT_EQ(family.State().table.FieldCount(), 1);
    EXPECT_EQ(Field(0).first, 89 + 1);
    EXPECT_EQ(Field(0).last, 94);
    EXPECT_EQ(Field(0).length, 5);
    EXPECT_EQ(Field(0).wholeFirst, 90);
    EXPECT_EQ(Field(0).wholeLast, 94);
    EXPECT_EQ(Field(0).ffw[0], 0x40);
    EXPECT_EQ(Field(0).attribute, 0x20);
    EXPECT_EQ(session.cursor, 90);
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kNormal);
    EXPECT_FALSE(family.KeyboardLocked());
}

TEST_F(Tn5250DataStreamTest, CursorGoesToFirstInputFieldOrStaysWhileLocked)
{
    Host(3, "04 40 04 11 00 08 11 01 05 1d 60 00 20 00 02 11 02 01 1d 40 00 20 00 03");
    EXPECT_EQ(session.cursor, 81); // the first non-bypass field
    // Locked and no IC: the cursor stays; MC wins over everything.
    Host(3, "04 11 20 00 11 05 01 c1");
    EXPECT_EQ(session.cursor, 81);
    Host(3, "04 11 00 00 14 03 04");
    EXPECT_EQ(session.cursor, 163);
}

TEST_F(Tn5250DataStreamTest, FieldAtRowOneColumnZeroStartsAtAddressZeroWithoutAttribute)
{
    EXPECT_EQ(Host(3, "04 40 04 11 00 00 11 01 00 1d 40 00 24 00 03"), 1);
    ASSERT_EQ(family.State().table.FieldCount(), 1);
    EXPECT_EQ(Field(0).first, 0);
    EXPECT_EQ(Field(0).last, 2);
    EXPECT_EQ(Cell(0), 0x20); // Clear Unit's attribute, not the field's
    EXPECT_EQ(Cell(3), 0x20);
}

TEST_F(Tn5250DataStreamTest, RedefinedFieldKeepsLengthAndFcwsTakesNewFfw)
{
    Host(3, "04 40 04 11 00 00 11 01 01 1d 40 00 88 05 20 00 04");
    Host(3, "04 11 00 00 11 01 01 1d 48 00 81 01 22 00 09");
    ASSERT_EQ(family.State().table.FieldCount(), 1);
    EXPECT_EQ(Field(0).ffw[0], 0x48);
    EXPECT_EQ(Field(0).length, 4);
    EXPECT_EQ(Field(0).cursorProgression, 0x8805);
    EXPECT_EQ(Field(0).magneticStripe, 0);
    EXPECT_EQ(Cell(0), 0x22);
    EXPECT_TRUE(family.State().someMdtOn);
}

struct FaultCase {
    const char* name;
    int opcode;
    const char* data;
    std::uint32_t code;
    std::uint32_t options = 0;
};

class Tn5250FaultTest : public Tn5250Fixture, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(Tn5250FaultTest, AnswersWithItsNegativeResponse)
{
    const FaultCase& fault = GetParam();
    session.terminalOptions = fault.options;
    EXPECT_EQ(Host(fault.opcode, fault.data), 0);
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(fault.opcode, fault.code)});
}

const FaultCase kFaults[] {
    {"operation_7", 7, "", 0x10030101},
    {"operation_9", 9, "", 0x10030101},
    {"operation_13", 13, "", 0x10030101},
    {"no_escape_before_command", 3, "11 00 08", 0x10030101},
    {"command_not_allowed_for_save_screen", 4, "04 11 00 00", 0x10030101},
    {"write_not_allowed_for_invite", 1, "04 11 00 00", 0x10030101},
    {"wdsf_without_enhanced_mode", 3, "04 11 00 00 15 00 09 d9 51 00 00 00 02 04", 0x10030101},
    {"unknown_structured_field", 3, "04 f3 00 05 d9 71 00", 0x10050111},
    {"query_with_flag", 3, "04 f3 00 05 d9 70 80", 0x10050111},
    {"query_without_model_reply", 3, "04 f3 00 05 d9 70 00", 0x10050112},
    {"wtd_without_cc2", 3, "04 11 00", 0x10050121},
    {"sba_without_column", 3, "04 11 00 00 11 01", 0x10050121},
    {"td_shorter_than_its_length", 3, "04 11 00 00 10 00 05 c1", 0x10050121},
    {"ra_without_character", 3, "04 11 00 00 02 01 05", 0x10050121},
    {"ea_type_count_zero", 3, "04 11 00 00 03 01 05 00", 0x10050121},
    {"wdsf_longer_than_record", 3, "04 11 00 00 15 00 20 d9 51 00 00 00 02 04", 0x10050121,
     termopt::EnhancedMode1},
    {"sf_without_length", 3, "04 40 04 11 00 00 1d 40 00 20 00", 0x10050121},
    {"read_input_without_cc2", 3, "04 42 00", 0x10050121},
    {"wsf_longer_than_record", 3, "04 f3 00 09 d9 70 00", 0x10050121},
    {"sba_row_25", 3, "04 11 00 00 11 19 01", 0x10050122},
    {"sba_column_81", 3, "04 11 00 00 11 01 51", 0x10050122},
    {"ra_row_0", 3, "04 11 00 00 02 00 05 c1", 0x10050122},
    {"sf_overlapping_field", 3,
     "04 40 04 11 00 00 11 01 05 1d 40 00 20 00 0a 11 01 08 1d 40 00 20 00 02", 0x10050126},
    {"field_of_1920_at_column_2", 3, "04 40 04 11 00 00 11 01 01 1d 40 00 20 07 80", 0x10050128},
    {"write_past_last_cell", 3, "04 11 00 00 11 18 50 c1 c2", 0x1005012A},
    {"td_past_last_cell", 3, "04 11 00 00 11 18 50 10 00 02 c1 c2", 0x1005012A},
    {"soh_longer_than_7", 3, "04 11 00 00 01 08 00 00 00 00 00 00 00 00", 0x1005012B},
    {"roll_top_not_above_bottom", 3, "04 23 01 05 05", 0x1005012C},
    {"roll_count_above_span", 3, "04 23 05 02 04", 0x1005012C},
    {"roll_bottom_below_screen", 3, "04 23 01 02 19", 0x1005012C},
    {"middle_segment_without_first", 3, "04 40 04 11 00 00 11 01 01 1d 40 00 86 03 20 00 05",
     0x10050135},
    {"last_segment_without_first", 3, "04 40 04 11 00 00 11 01 01 1d 86 02 20 00 05", 0x10050135},
};

INSTANTIATE_TEST_SUITE_P(Records, Tn5250FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tn5250DataStreamTest, RecordWithWrongLengthIsRefused)
{
    // The length field says 10, the record holds 12 bytes.
    EXPECT_EQ(Host(Hex("000a 12a0 0000 04 00 00 03 0000")), 0);
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(0, 0x10050121)});
    EXPECT_EQ(Host(Hex("00")), 0);
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(0, 0x10050121)});
    EXPECT_EQ(family.ProcessRecord(0, nullptr), 0);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Tn5250DataStreamTest, FieldBeyondTheTwoHundredFiftySixthIsRefused)
{
    // 256 one-cell fields, four cells apart, then one more.
    QByteArray data = Hex("04 40 04 11 00 00");
    for (int n = 0; n <= 256; ++n) {
        const int address = n * 4;
        data.append(char(0x11));
        data.append(char(address / 80 + 1));
        data.append(char(address % 80 + 1));
        data.append(Hex("1d 40 00 20 00 01"));
    }
    EXPECT_EQ(Host(Record(3, data)), 0);
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(3, 0x10050129)});
    EXPECT_EQ(family.State().table.FieldCount(), 256);
}

TEST_F(Tn5250DataStreamTest, WhatWasWrittenBeforeTheFaultStays)
{
    EXPECT_EQ(Host(3, "04 11 00 00 11 01 01 c1 c2 11 19 01 c3"), 0);
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(3, 0x10050122)});
    EXPECT_EQ(Cell(0), 0xC1);
    EXPECT_EQ(Cell(1), 0xC2);
    // The rest of the record is not processed; the next record is.
    EXPECT_EQ(Host(3, "04 11 00 00 11 01 03 c4"), 1);
    EXPECT_EQ(Cell(2), 0xC4);
}

TEST_F(Tn5250DataStreamTest, RepeatAndEraseToAddressStayInTheirRange)
{
    Host(3, "04 40 04 11 00 00 11 01 01 02 01 05 c1 c2");
    EXPECT_EQ(Cell(0), 0xC1);
    EXPECT_EQ(Cell(4), 0xC1);
    EXPECT_EQ(Cell(5), 0xC2); // RA leaves the address after its target
    Host(3, "04 11 00 00 11 01 02 03 01 03 02 00");
    EXPECT_EQ(Cell(0), 0xC1);
    EXPECT_EQ(Cell(1), 0x00);
    EXPECT_EQ(Cell(2), 0x00);
    EXPECT_EQ(Cell(3), 0xC1);
    // Only extended attribute types named: no cell changes, the address still moves past.
    Host(3, "04 11 00 00 11 01 01 03 01 04 02 01 c3");
    EXPECT_EQ(Cell(0), 0xC1);
    EXPECT_EQ(Cell(3), 0xC1);
    EXPECT_EQ(Cell(4), 0xC3);
}

TEST_F(Tn5250DataStreamTest, RollMovesRowsUpAndDown)
{
    Host(3, "04 40 04 11 00 00 11 02 01 c1 11 03 01 c2 11 04 01 c3");
    Host(3, "04 23 01 02 04"); // up one line, rows 2 to 4
    EXPECT_EQ(Cell(2, 1), 0xC2);
    EXPECT_EQ(Cell(3, 1), 0xC3);
    EXPECT_EQ(Cell(4, 1), 0xC3); // the vacated row keeps its contents
    Host(3, "04 23 81 02 04"); // down one line
    EXPECT_EQ(Cell(2, 1), 0xC2);
    EXPECT_EQ(Cell(3, 1), 0xC2);
    EXPECT_EQ(Cell(4, 1), 0xC3);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Tn5250DataStreamTest, WriteErrorCodeSavesTheErrorLine)
{
    Host(3, "04 40 04 11 00 08 11 18 01 c1 c2 11 01 01 1d 40 00 20 00 05");
    session.cursor = 3;
    Host(3, "04 21 c5 d9 d9");
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kError);
    EXPECT_EQ(family.State().savedCursor, 3);
    EXPECT_EQ(Cell(24, 1), 0xC5);
    EXPECT_EQ(Cell(24, 3), 0xD9);
    EXPECT_EQ(Cell(24, 4), 0x00);
    // Host writes to the error row go under the message.
    Host(3, "04 11 00 00 11 18 01 c3");
    EXPECT_EQ(Cell(24, 1), 0xC5);
    EXPECT_EQ(family.CellByte(23 * 80), 0xC3);
    EXPECT_EQ(family.CellByte(23 * 80 + 1), 0xC2);
    // A second message keeps the first save.
    Host(3, "04 21 c6");
    EXPECT_EQ(family.CellByte(23 * 80 + 1), 0xC2);
    EXPECT_EQ(Cell(24, 1), 0xC6);
}

struct Cc1Case {
    std::uint8_t cc1;
    std::uint8_t plain;    // F1: no MDT
    std::uint8_t modified; // F2: MDT
    std::uint8_t bypass;   // F3: bypass with MDT
    bool modifiedMdt;
    bool bypassMdt;
};

void PrintTo(const Cc1Case& c, std::ostream* os)
{
    *os << "CC1 0x" << std::hex << int(c.cc1) << std::dec;
}

class Tn5250Cc1Test : public Tn5250Fixture, public ::testing::WithParamInterface<Cc1Case>
{
};

TEST_P(Tn5250Cc1Test, ResetsAndNullsTheFieldsItNames)
{
    const Cc1Case& c = GetParam();
    Host(3, "04 40 04 11 00 08 11 01 01 1d 40 00 20 00 02 c1 "
            "11 01 05 1d 48 00 20 00 02 c2 11 01 09 1d 68 00 20 00 02 c3");
    Host(Record(3, Hex("04 11") + QByteArray(1, char(c.cc1)) + Hex("00")));
    EXPECT_EQ(Cell(1), c.plain);
    EXPECT_EQ(Cell(5), c.modified);
    EXPECT_EQ(Cell(9), c.bypass);
    EXPECT_EQ(Field(1).Modified(), c.modifiedMdt);
    EXPECT_EQ(Field(2).Modified(), c.bypassMdt);
    EXPECT_EQ(family.State().someMdtOn, c.modifiedMdt || c.bypassMdt);
    EXPECT_TRUE(family.KeyboardLocked());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Tn5250Cc1Test,
                         ::testing::Values(Cc1Case {0x20, 0xC1, 0xC2, 0xC3, true, true},
                                           Cc1Case {0x40, 0xC1, 0xC2, 0xC3, false, true},
                                           Cc1Case {0x60, 0xC1, 0xC2, 0xC3, false, false},
                                           Cc1Case {0x80, 0xC1, 0x00, 0xC3, true, true},
                                           Cc1Case {0xA0, 0x00, 0x00, 0xC3, false, true},
                                           Cc1Case {0xC0, 0xC1, 0x00, 0xC3, false, true},
                                           Cc1Case {0xE0, 0x00, 0x00, 0xC3, false, false}));

TEST_F(Tn5250DataStreamTest, ControlCharacterTwoSetsLightBlinkAndAlarm)
{
    Host(3, "04 11 00 15");
    EXPECT_TRUE(family.State().messageWaiting);
    EXPECT_TRUE(family.State().cursorBlink);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("alert 0")));
    Host(3, "04 11 00 22");
    EXPECT_FALSE(family.State().messageWaiting);
    EXPECT_FALSE(family.State().cursorBlink);
    // The blink bits are ignored when non-blink cursors are disabled.
    session.terminalOptions = termopt::NonBlinkCursorDisabled;
    Host(3, "04 11 00 10");
    EXPECT_FALSE(family.State().cursorBlink);
}

TEST_F(Tn5250DataStreamTest, ContinuedFieldSegmentsShareTheWholeSpan)
{
    Host(3, "04 40 04 11 00 00 11 01 01 1d 48 00 86 01 20 00 03 "
            "11 02 01 1d 86 03 20 00 02 11 03 01 1d 86 02 20 00 04");
    ASSERT_EQ(family.State().table.FieldCount(), 3);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Field(index).wholeFirst, 1);
        EXPECT_EQ(Field(index).wholeLast, 164);
        EXPECT_EQ(Field(index).wholeLength, 164);
        EXPECT_EQ(Field(index).firstSegment, 0);
        EXPECT_EQ(Field(index).index, index);
        EXPECT_EQ(Field(index).ffw[0], 0x48);
    }
    EXPECT_EQ(Field(1).first, 81);
    EXPECT_EQ(Field(1).continued, 0x8603);
    EXPECT_EQ(Field(2).continued, 0x8602);
    EXPECT_TRUE(family.State().table.flags & FormatTable5250::kContinued);
    // The chain is closed: another last segment has no first one.
    Host(3, "04 11 00 00 11 05 01 1d 86 02 20 00 02");
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(3, 0x10050135)});
}

TEST_F(Tn5250DataStreamTest, FirstSegmentThatFailsOpensNoChain)
{
    // The first segment runs past the end of the screen, so it never enters the table.
    Host(3, "04 40 04 11 00 00 11 01 01 1d 48 00 86 01 20 07 80");
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(3, 0x10050128)});
    Host(3, "04 11 00 00 11 02 01 1d 86 02 20 00 02");
    EXPECT_EQ(Sent(), QStringList {NegativeResponse(3, 0x10050135)});
    EXPECT_EQ(family.State().table.FieldCount(), 0);
}

TEST_F(Tn5250DataStreamTest, InvalidFcwsAreSkipped)
{
    // A highlight attribute with bit 0x40 on a colour display, a self-check of another kind and
    // a double-byte FCW without a double-byte code page are not stored.
    Host(3, "04 40 04 11 00 00 11 01 01 1d 40 00 89 60 b1 41 82 00 85 01 20 00 03");
    EXPECT_EQ(Field(0).highlightedEntry, 0);
    EXPECT_EQ(Field(0).selfCheck, 0);
    EXPECT_EQ(Field(0).ideographic, 0);
    EXPECT_EQ(Field(0).forwardEdge, 0x8501);
    EXPECT_EQ(Field(0).last, 3);
}

TEST_F(Tn5250DataStreamTest, StartOfHeaderClearsTheTableAndKeepsItsBytes)
{
    Host(3, "04 40 04 11 00 00 11 01 01 1d 40 00 20 00 03 01 07 00 00 02 05 00 00 01");
    EXPECT_EQ(family.State().table.FieldCount(), 0);
    EXPECT_EQ(family.State().table.header[0], 7);
    EXPECT_EQ(family.State().table.header[3], 2);
    EXPECT_EQ(family.State().table.ErrorRow(24), 4);
    EXPECT_EQ(family.State().table.KeySwitches(), 1u);
}

TEST_F(Tn5250DataStreamTest, CreateWindowDrawsBorderAndTitle)
{
    session.terminalOptions = termopt::EnhancedMode1;
    // At row 2 column 2: depth 2, width 4, title "AB" centred without an attribute of its own.
    Host(3, "04 40 04 11 00 00 11 02 02 15 00 11 d9 51 00 00 00 02 04 08 10 00 00 00 00 c1 c2");
    EXPECT_TRUE(Sent().isEmpty());
    const auto row = [this](int r) {
        QByteArray bytes;
        for (int column = 2; column <= 9; ++column)
            bytes.append(char(Cell(r, column)));
        return QString::fromLatin1(bytes.toHex(' '));
    };
    EXPECT_EQ(row(2), QStringLiteral("3a 4b c1 c2 3a 4b 4b 3a"));
    EXPECT_EQ(row(3), QStringLiteral("3a 7a 20 00 00 3a 7a 3a"));
    EXPECT_EQ(row(4), QStringLiteral("3a 7a 20 00 00 3a 7a 3a"));
    EXPECT_EQ(row(5), QStringLiteral("3a 7a 4b 4b 4b 4b 7a 3a"));
    EXPECT_EQ(Cell(6, 2), 0x00);
    EXPECT_EQ(Cell(2, 10), 0x00);
}

TEST_F(Tn5250DataStreamTest, WindowAtTheScreenEdgeIsClipped)
{
    session.terminalOptions = termopt::EnhancedMode1;
    Host(3, "04 40 04 11 00 00 11 17 4e 15 00 09 d9 51 00 00 00 05 08");
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(Cell(23, 78), 0x3A);
    EXPECT_EQ(Cell(23, 80), 0x4B);
    EXPECT_EQ(Cell(24, 1), 0x00); // no wrap into the next row
}

TEST_F(Tn5250DataStreamTest, OutboundRecordDoublesFfAndALengthByteOfFf)
{
    // 5 x 49 cells: the Read Screen answer is 255 bytes long.
    session.defaultRows = session.alternateRows = 5;
    session.defaultColumns = session.alternateColumns = 49;
    family.Install(false);
    Host(3, "04 11 00 00 11 01 02 10 00 01 ff");
    Sent();
    Host(8, "04 62");
    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    const QByteArray bytes = Hex(sent[0].toLatin1().constData());
    EXPECT_EQ(bytes.left(16).toHex(' '), QByteArray("00 ff ff 12 a0 00 00 04 00 00 08 20 ff ff 00 00"));
    EXPECT_EQ(bytes.size(), 2 + 1 + 8 + 245 + 1 + 2);
    EXPECT_EQ(bytes.right(2), Hex("ffef"));
}

// The debug trace: one line for each command and each order of a write, handled or dropped
// with the negative response it got; nothing while the trace is closed.
TEST_F(Tn5250DataStreamTest, EachCommandAndOrderGivesOneTraceLineWhileTracing)
{
    struct TraceCase
    {
        int opcode;
        const char* data;
        QStringList lines;
    };
    const QString wtd = "trace ; 5250 command Write To Display (5250 functions reference, commands)";
    const TraceCase cases[] = {
        // Clear Unit; WTD: SBA, "AB", SBA, SF with FFW, IC; WEA is skipped but handled.
        {3, "04 40 04 11 00 08 11 01 02 c1 c2 11 02 0a 1d 40 00 20 00 05 13 02 0b 12 00 00",
         {"trace ; 5250 command Clear Unit (5250 functions reference, commands)", wtd,
          "trace ; 5250 order SBA (5250 functions reference, orders)",
          "trace ; 5250 order SBA (5250 functions reference, orders)",
          "trace ; 5250 order SF (5250 functions reference, orders)",
          "trace ; 5250 order IC (5250 functions reference, orders)",
          "trace ; 5250 order WEA (5250 functions reference, orders)"}},
        // SBA to row 99; SBA with one byte of its address.
        {3, "04 11 00 00 11 63 01",
         {wtd, "trace ; 5250 order SBA dropped, negative response 10050122 (5250 functions "
               "reference, orders)"}},
        {3, "04 11 00 00 c1 11 01",
         {wtd, "trace ; 5250 order SBA dropped, negative response 10050121 (5250 functions "
               "reference, orders)"}},
        // An unknown command; Clear Unit in an Invite; a read without its control bytes.
        {3, "04 99", {"trace ; 5250 command 99 dropped"}},
        {1, "04 40",
         {"trace ; 5250 command Clear Unit dropped, negative response 10030101 (5250 functions "
          "reference, commands)"}},
        {3, "04 42 00",
         {"trace ; 5250 command Read Input Fields dropped, negative response 10050121 (5250 "
          "functions reference, commands)"}},
    };
    for (const TraceCase& c : cases) {
        for (const bool tracing : {true, false}) {
            family.Install(false);
            session.tracing = tracing;
            session.TakeLog();
            Host(c.opcode, c.data);
            EXPECT_EQ(session.TakeTraceLines(), tracing ? c.lines : QStringList())
                << c.data << " " << tracing;
        }
    }
}

} // namespace
