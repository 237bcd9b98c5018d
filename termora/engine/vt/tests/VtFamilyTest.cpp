// The character families' data stream against a recorder of the session's services: host data up
// to the next Telnet command, the byte machine (escapes, control sequences, C1 controls, control
// strings, the printer controller, multibyte characters), writing and wrapping, character-set
// translation, and the cell ring with its scroll-back history.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/vt/VtCommandTables.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vtdatastream_test {

using testsupport::SessionServicesRecorder;

class VtDataStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { Install(259); }

    void Install(int family)
    {
        vt.Install(family);
        session.TakeLog();
    }
    int Host(const QByteArray& bytes)
    {
        return vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    // The row's text without trailing blanks.
    QString Row(int row) const
    {
        QString text = vt.RowText(row);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }
    QString History(int line) const
    {
        const ScreenCell* cells = vt.Screen().HistoryRow(line);
        if (!cells)
            return QStringLiteral("<none>");
        QString text;
        for (int column = 0; column < vt.Screen().Columns(); ++column)
            text += QChar(cells[column].character);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }
    const ScreenCell& Cell(int row, int column) const { return vt.Screen().Cell(row, column); }
    std::pair<int, int> Cursor() const
    {
        return {vt.State().cursorRow, vt.State().cursorColumn};
    }
    // Lines "L0" .. "L<count-1>", one per row, CR LF between them.
    void WriteLines(int count)
    {
        for (int line = 0; line < count; ++line)
            Host((line ? "\r\nL" : "L") + QByteArray::number(line));
    }

    SessionServicesRecorder session;
    VtFamily vt {session};
};

TEST(VtCommandTablesTest, TablesHoldTheirRowsAndFindTheFirstExactMatch)
{
    EXPECT_EQ(VtCommandTable.size(), 134u);
    EXPECT_EQ(Vt52CommandTable.size(), 21u);
    const auto find = [](const char* text, int count = -1) {
        return FindVtCommand(VtCommandTable, text, int(std::strlen(text)), count);
    };
    // Exact match, case matters; a prefix row has no handler.
    ASSERT_GE(find("[H"), 0);
    EXPECT_EQ(VtCommandTable[std::size_t(find("[H"))].handler, &VtFamily::CursorPosition);
    EXPECT_EQ(VtCommandTable[std::size_t(find("[h"))].handler, &VtFamily::SetMode);
    EXPECT_EQ(VtCommandTable[std::size_t(find("[?"))].handler, nullptr);
    EXPECT_EQ(find("[>"), -1);
    EXPECT_EQ(find("[HH"), -1);
    // The first of two equal rows wins.
    EXPECT_EQ(find("[s"), 19);
    // The C1 lookup asks for rows without parameters.
    EXPECT_EQ(find("[", 0), -1);
    EXPECT_EQ(VtCommandTable[std::size_t(find("D", 0))].handler, &VtFamily::Index);
    EXPECT_EQ(Vt52CommandTable[std::size_t(FindVtCommand(Vt52CommandTable, "Y", 1))].count, 2);
    // Every row of the big table is found by its own text (or by the first row of that text).
    for (std::size_t row = 0; row < VtCommandTable.size(); ++row) {
        const int found = find(VtCommandTable[row].text);
        ASSERT_GE(found, 0) << VtCommandTable[row].text;
        EXPECT_STREQ(VtCommandTable[std::size_t(found)].text, VtCommandTable[row].text);
        EXPECT_LE(std::size_t(found), row);
    }
    // The OEM box-drawing translation and the line-drawing font codes.
    EXPECT_EQ(OemGraphicsTable[0xC4 - 0x80], 0x12);
    EXPECT_EQ(OemGraphicsTable[0xCF - 0x80], 0xCF);
    EXPECT_EQ(OemGraphicsTable[0x00], 0x80);
    EXPECT_EQ(OemGraphicsTable[0xC1 - 0x80], 0x17);
    EXPECT_EQ(LineDrawingFontTable[0x12], 0xC4);
}

TEST_F(VtDataStreamTest, HostDataTakesTheBytesBeforeTheNextTelnetCommand)
{
    struct
    {
        QByteArray bytes;
        int consumed;
        const char* row;
    } cases[] = {
        {QByteArray("ab\xff\xfb\x01", 5), 2, "ab"},
        {QByteArray("\xff\xfb\x01", 3), 0, ""},
        {QByteArray("\xff\xff" "cd", 4), 2, "\xc3\xbf"},
        // An IAC at the end of the run begins a command the Telnet parser completes.
        {QByteArray("ab\xff", 3), 2, "ab"},
        // Whatever follows an IAC is the Telnet parser's (which drops an IAC before a byte that
        // is no command), however the data was cut.
        {QByteArray("a\xff" "b", 3), 1, "a"},
        {QByteArray(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        Install(259);
        EXPECT_EQ(Host(c.bytes), c.consumed);
        EXPECT_EQ(Row(0), QString::fromUtf8(c.row));
    }
    // The doubled IAC the Telnet parser hands over is one data byte 0xFF.
    Install(259);
    EXPECT_EQ(Host(QByteArray("\xff\xff", 2)), 2);
    EXPECT_EQ(Cell(0, 0).character, 0xFF);
    EXPECT_EQ(Cursor(), std::make_pair(0, 1));
}

TEST_F(VtDataStreamTest, HostDataHidesTheCaretThenMovesTheCursorAndReportsTheChange)
{
    vt.State().foreground = 5;
    vt.State().rendition = VtState::Bold;
    EXPECT_EQ(Host("Hi"), 2);
    EXPECT_EQ(session.TakeLog(), (QStringList{"hide caret", "cursor 0,2", "changed 0 later"}));
    EXPECT_TRUE(session.screenChanged);
    EXPECT_EQ(Cell(0, 1).character, 'i');
    EXPECT_EQ(Cell(0, 1).foreground, 5);
    EXPECT_EQ(Cell(0, 1).attribute, VtState::Bold);
    EXPECT_EQ(Cell(0, 2).foreground, 2);
}

TEST_F(VtDataStreamTest, EscapeAndControlSequenceEdgeCases)
{
    struct
    {
        const char* name;
        int family;
        std::uint32_t terminalOptions;
        QByteArray bytes;
        QStringList rows; // rows 0 and 1
        std::pair<int, int> cursor;
    } cases[] = {
        // No row for "[>": the sequence ends there and 'c' is a character.
        {"ESC [ > c", 259, 0, "\x1b[>c", {"c", ""}, {0, 1}},
        {"BS inside CSI", 259, 0, "\x1b[10;5\bH", {"", ""}, {9, 4}},
        {"CR inside CSI", 259, 0, "ab\x1b[3;\r7H", {"ab", ""}, {2, 6}},
        {"unknown escape dropped", 259, 0, "\x1b!x", {"x", ""}, {0, 1}},
        {"ESC restarts a sequence", 259, 0, "\x1b[5\x1b[2Cz", {"  z", ""}, {0, 3}},
        {"ESC ESC starts over", 259, 0, "\x1b\x1b[2Cz", {"  z", ""}, {0, 3}},
        {"CSI byte above 0x7F abandons", 259, 0, "\x1b[2\xe9" "Cz", {"Cz", ""}, {0, 2}},
        {"IND as 0x84 in the VT220", 260, 0, "a\x84" "b", {"a", " b"}, {1, 2}},
        {"CSI as 0x9B in the VT220", 260, 0, "\x9b" "2Cx", {"  x", ""}, {0, 3}},
        {"NEL as 0x85 in the VT220", 260, 0, "a\x85" "b", {"a", "b"}, {1, 1}},
        {"strip high-order bit", 259, termopt::StripHighBit, "\xe1", {"a", ""}, {0, 1}},
        {"VT52 cursor address", 259, 0, "\x1b[?2l\x1bY\x22\x25" "q", {"", ""}, {2, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.terminalOptions = c.terminalOptions;
        Install(c.family);
        Host(c.bytes);
        EXPECT_EQ(QStringList({Row(0), Row(1)}), c.rows);
        EXPECT_EQ(Cursor(), c.cursor);
        EXPECT_EQ(vt.State().parseState, VtState::Ground);
    }
    // 0x80 is never a control: the VT220 writes it; the VT100 writes 0x84 too.
    Install(260);
    Host("\x80");
    EXPECT_EQ(Cell(0, 0).character, 0x80);
    Install(259);
    Host("\x84");
    EXPECT_EQ(Cell(0, 0).character, 0x84);
}

TEST_F(VtDataStreamTest, ParametersBeyondTheListAreDroppedAndValuesStopAtTheLimit)
{
    // 40 parameters: the list keeps 32, nothing beyond it is written, the handler still runs.
    QByteArray many("\x1b[");
    for (int i = 0; i < 40; ++i)
        many += QByteArray::number(i + 1) + ';';
    many += "5H";
    const VtState before = vt.State();
    Host(many);
    EXPECT_EQ(vt.State().parameters[31], 32);
    EXPECT_EQ(vt.State().parameterIndex, VtState::kMaxParameters);
    EXPECT_EQ(Cursor(), std::make_pair(0, 1));
    EXPECT_EQ(vt.State().sequence, QByteArray("[H"));
    EXPECT_EQ(vt.State().parseState, VtState::Ground);

    // A long run of digits stops at 32767 instead of overflowing.
    Host("\x1b[99999999999999999999C");
    EXPECT_EQ(vt.State().parameters[0], 32767);
    EXPECT_EQ(Cursor(), std::make_pair(0, 79));
    Host("\rok");
    EXPECT_EQ(Row(0), QStringLiteral("ok"));
}

TEST_F(VtDataStreamTest, TheEightyFirstCharacterWrapsOnlyWithAutowrap)
{
    const QByteArray line(80, 'x');
    struct
    {
        const char* name;
        std::uint32_t terminalOptions;
        const char* hostMode;
        bool wraps;
    } cases[] = {
        {"no wrap", 0, "", false},
        {"DECAWM set by the host", 0, "\x1b[?7h", true},
        // "Enable line wrap" gives the state at installation; the host's DECAWM rules after it.
        {"Enable line wrap", termopt::LineWrap, "", true},
        {"Enable line wrap, then DECAWM reset", termopt::LineWrap, "\x1b[?7l", false},
        {"Enable line wrap, reset, set", termopt::LineWrap, "\x1b[?7l\x1b[?7h", true},
        {"Enable line wrap, DECAWM reset, full reset", termopt::LineWrap, "\x1b[?7l\x1b" "c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.terminalOptions = c.terminalOptions;
        Install(259);
        Host(c.hostMode);
        Host(line);
        EXPECT_EQ(Cursor(), std::make_pair(0, 80)); // pending wrap
        EXPECT_EQ(session.CursorAddress(), 79);
        Host("yz");
        if (c.wraps) {
            EXPECT_EQ(Row(0), QString(line));
            EXPECT_EQ(Row(1), QStringLiteral("yz"));
            EXPECT_EQ(Cursor(), std::make_pair(1, 2));
        } else {
            EXPECT_EQ(Row(0), QString(79, u'x') + u'z');
            EXPECT_EQ(Row(1), QString());
            EXPECT_EQ(Cursor(), std::make_pair(0, 80));
        }
    }
    // A wrap on the bottom row scrolls.
    session.terminalOptions = 0;
    Install(259);
    vt.State().autowrap = true;
    vt.State().cursorRow = 23;
    Host(line + "w");
    EXPECT_EQ(Row(22), QString(line));
    EXPECT_EQ(Row(23), QStringLiteral("w"));
    EXPECT_EQ(Cursor(), std::make_pair(23, 1));
}

TEST_F(VtDataStreamTest, ControlsOfTheGroundState)
{
    session.answerback = QStringLiteral("ID");
    Host("ab\bc\a\x05");
    EXPECT_EQ(Row(0), QStringLiteral("ac"));
    EXPECT_EQ(session.TakeLog(),
              (QStringList{"hide caret", "alert 0", "send 49 44", "cursor 0,2", "changed 0 later"}));
    // BS from the pending-wrap column goes to the column before the last.
    Host("\r" + QByteArray(80, 'q') + "\b");
    EXPECT_EQ(Cursor(), std::make_pair(0, 78));
    // New-line mode and "Prefix LF with CR" return to column 0; otherwise LF keeps the column.
    Host("\r\nab\n");
    EXPECT_EQ(Cursor(), std::make_pair(2, 2));
    vt.State().newLineMode = true;
    Host("\n");
    EXPECT_EQ(Cursor(), std::make_pair(3, 0));
    vt.State().newLineMode = false;
    session.terminalOptions = termopt::PrefixLfWithCr;
    Host("ab\x0b");
    EXPECT_EQ(Cursor(), std::make_pair(4, 0));
    // Other C0 codes are ignored, except in the ANSI family, which shows them.
    Host("\x01" "\x1a");
    EXPECT_EQ(Cursor(), std::make_pair(4, 0));
    Install(258);
    Host("\x01");
    EXPECT_EQ(Cell(0, 0).character, 0x01);
}

TEST_F(VtDataStreamTest, InsertModeShiftsTheRestOfTheRow)
{
    Host(QByteArray(79, '.') + "E\rab\r");
    vt.State().insertMode = true;
    Host("X");
    EXPECT_EQ(Row(0).left(4), QStringLiteral("Xab."));
    EXPECT_EQ(Row(0).size(), 80);
    EXPECT_EQ(Row(0).back(), u'.'); // the last cell was lost
}

TEST_F(VtDataStreamTest, CharacterSetsTranslateLineDrawing)
{
    struct
    {
        const char* name;
        int family;
        bool lineDrawingFont;
        QByteArray bytes;
        std::uint8_t stored;
    } cases[] = {
        {"DEC graphics q, normal font", 259, false, "\x1b(0q", 18},
        {"DEC graphics q, Terminal font", 259, true, "\x1b(0q", 0xC4},
        {"DEC graphics outside its range", 259, false, "\x1b(0A", 'A'},
        {"G1 by SO", 259, false, "\x1b)0\x0ex", 25},
        {"upper half", 259, false, "\x1b(1A", 0xC1},
        {"NVT translates nothing", 257, false, "\x1b(0q", 'q'},
        {"ANSI box drawing, normal font", 258, false, "\xc4", 0x12},
        {"ANSI box drawing, OEM font", 258, true, "\xc4", 0xC4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.fontHasLineDrawing = c.lineDrawingFont;
        Install(c.family);
        Host(c.bytes);
        EXPECT_EQ(Cell(0, 0).character, c.stored);
    }
}

TEST_F(VtDataStreamTest, MultibyteCharactersTakeTheCellsOfTheirWidth)
{
    session.ansiCodePage = 65001;
    Install(260);
    // Split across two runs of host data: a box-drawing line and é one cell each.
    Host("a\xe2");
    Host("\x94\x80" "b\xc3\xa9");
    EXPECT_EQ(Cell(0, 1).characterSet, 3);
    EXPECT_EQ(Cell(0, 1).character, 0x00);
    EXPECT_EQ(Cell(0, 1).validation, 0x25);
    EXPECT_EQ(Cell(0, 2).character, 'b');
    EXPECT_EQ(Cell(0, 3).character, 0xE9);
    EXPECT_EQ(Cursor(), std::make_pair(0, 4));
    EXPECT_EQ(Row(0), QString::fromUtf8("a\xe2\x94\x80" "b\xc3\xa9"));
    // A broken sequence becomes U+FFFD and the byte that broke it counts on its own; so does a
    // byte that starts no sequence.
    Host("\r\xe2\x28\xa1");
    EXPECT_EQ(Row(0), QString::fromUtf16(u"\ufffd(\ufffd\u00e9"));

    // A character of a double-byte code page takes two cells.
    session.ansiCodePage = 932;
    Install(259);
    Host("\x82\xa0z");
    EXPECT_EQ(Cell(0, 0).characterSet, 1);
    EXPECT_EQ(Cell(0, 1).characterSet, 2);
    EXPECT_EQ(Cell(0, 2).character, 'z');
    EXPECT_EQ(Row(0), QString::fromUtf16(u"\u3042z"));
}

TEST_F(VtDataStreamTest, ControlStringsAreCollectedWholeBeforeTheirHandlersRun)
{
    // OSC closed by BEL: a title, never a command.
    Host("\x1b]0;my\x1btitle\x07" "x");
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("title \"my\x1btitle\"")));
    EXPECT_EQ(Row(0), QStringLiteral("x"));
    EXPECT_TRUE(vt.State().controlString.isEmpty());
    // DCS closed by ESC backslash, split across runs.
    Host("\r\x1bP{he");
    EXPECT_EQ(vt.State().parseState, VtState::ControlString);
    EXPECT_EQ(Row(0), QStringLiteral("x"));
    Host("llo\x1b\\!");
    EXPECT_EQ(Row(0), QStringLiteral("hello!"));
    EXPECT_EQ(vt.State().parseState, VtState::Ground);
    // 8-bit DCS and ST in the VT220.
    Install(260);
    Host("\x90{ab\x9c" "c");
    EXPECT_EQ(Row(0), QStringLiteral("abc"));
}

TEST_F(VtDataStreamTest, PrinterControllerSendsItsDataToPrintingNotToTheScreen)
{
    Host("\x1b[5iabc\x1b[4i");
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("print 61 62 63")));
    EXPECT_EQ(Row(0), QString());
    EXPECT_FALSE(vt.State().printerBuffer.has_value());
    // Sequences pass into the data, a leading zero in [04i still ends it, the screen goes on.
    Host("\x1b[5ia\x1b[1mb\x9b" "5ic\x1b[04iz");
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("print 61 1b 5b 31 6d 62 63")));
    EXPECT_EQ(Row(0), QStringLiteral("z"));
}

TEST_F(VtDataStreamTest, AutoPrintCollectsEachRowAtLineFeed)
{
    vt.State().autoPrintBuffer = QByteArray();
    vt.State().autoPrintOn = true;
    Host("ab\x1b(0q\x1b(B\n");
    EXPECT_FALSE(session.TakeLog().join(u'|').contains(QStringLiteral("print ")));
    vt.State().autoPrintOn = false;
    Host("c");
    const QString expected =
        QStringLiteral("print ") + QString::fromLatin1((QByteArray("ab-") + QByteArray(77, ' ') + "\r\n").toHex(' '));
    EXPECT_TRUE(session.TakeLog().contains(expected));
}

TEST_F(VtDataStreamTest, LinesScrolledOffTheTopEnterTheHistory)
{
    session.scrollBackCapacity = 5;
    session.loggingOn = true;
    Install(259);
    WriteLines(30);
    const QStringList log = session.TakeLog();
    EXPECT_EQ(log.count(QStringLiteral("history 25 +1")), 1);
    EXPECT_EQ(log.count(QStringLiteral("history 29 +1")), 2); // full: the oldest is dropped
    EXPECT_TRUE(log.contains(QStringLiteral("log \"L0") + QString(78, u' ') + QStringLiteral("\r\n\"")));
    EXPECT_EQ(vt.Screen().HistoryLines(), 5);
    EXPECT_EQ(Row(0), QStringLiteral("L6"));
    EXPECT_EQ(Row(23), QStringLiteral("L29"));
    EXPECT_EQ(History(1), QStringLiteral("L5"));
    EXPECT_EQ(History(5), QStringLiteral("L1"));
    EXPECT_EQ(History(6), QStringLiteral("<none>"));
}

TEST_F(VtDataStreamTest, ScrollRegionsKeepTheRowsOutsideThem)
{
    session.scrollBackCapacity = 10;
    Install(259);
    WriteLines(24);
    // Region from the top row, above the last row: its top line enters the history.
    vt.State().bottomMargin = 3;
    vt.State().cursorRow = 3;
    Host("\n");
    EXPECT_EQ(History(1), QStringLiteral("L0"));
    EXPECT_EQ((QStringList{Row(0), Row(2), Row(3), Row(4), Row(23)}),
              (QStringList{"L1", "L3", "", "L4", "L23"}));
    EXPECT_EQ(Cursor().first, 3);
    // A region below the top: the line leaving it is kept in the history too.
    vt.State().topMargin = 5;
    vt.State().bottomMargin = 7;
    vt.State().cursorRow = 7;
    Host("\n");
    EXPECT_EQ(History(1), QStringLiteral("L5"));
    EXPECT_EQ(History(2), QStringLiteral("L0"));
    EXPECT_EQ((QStringList{Row(0), Row(4), Row(5), Row(6), Row(7), Row(8)}),
              (QStringList{"L1", "L4", "L6", "L7", "", "L8"}));
    // Reverse scrolling: the region moves down, its top row blank.
    vt.State().cursorRow = 5;
    vt.State().background = 7;
    Host("\x1bM");
    EXPECT_EQ((QStringList{Row(4), Row(5), Row(6), Row(7), Row(8)}),
              (QStringList{"L4", "", "L6", "L7", "L8"}));
    EXPECT_EQ(Cell(5, 0).background, 7);
    EXPECT_EQ(Cursor().first, 5);

    // Without scroll-back nothing is kept.
    session.scrollBackCapacity = 0;
    Install(259);
    WriteLines(25);
    EXPECT_EQ(vt.Screen().HistoryLines(), 0);
    EXPECT_EQ(Row(0), QStringLiteral("L1"));
    EXPECT_EQ(Row(23), QStringLiteral("L24"));
}

TEST_F(VtDataStreamTest, ResizeKeepsTheLinesAndTheHistory)
{
    session.scrollBackCapacity = 10;
    Install(259);
    WriteLines(27); // L0..L2 in the history
    session.TakeLog();
    EXPECT_TRUE(vt.SetScreenSize(30, 100));
    EXPECT_EQ(session.rows, 30);
    EXPECT_EQ(session.columns, 100);
    EXPECT_EQ(Row(0), QStringLiteral("L3"));
    EXPECT_EQ(Row(23), QStringLiteral("L26"));
    EXPECT_EQ(Row(24), QString());
    EXPECT_EQ(History(1), QStringLiteral("L2"));
    EXPECT_EQ(vt.RowText(0).size(), 100);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("history 33 +0")));
    // The same size changes nothing; a narrower screen cuts the rows.
    EXPECT_FALSE(vt.SetScreenSize(30, 100));
    EXPECT_TRUE(vt.SetScreenSize(30, 2));
    EXPECT_EQ(Row(23), QStringLiteral("L2"));
    EXPECT_EQ(History(3), QStringLiteral("L0"));
    // A shorter screen: margins and the cursor stay inside it.
    vt.State().cursorRow = 29;
    EXPECT_TRUE(vt.SetScreenSize(10, 80));
    EXPECT_EQ(vt.State().bottomMargin, 9);
    EXPECT_EQ(Cursor().first, 9);
    Host("\r\nend");
    EXPECT_EQ(Row(9), QStringLiteral("end"));
}

TEST_F(VtDataStreamTest, RemoveFreesTheScreenAndLaterDataWritesNothing)
{
    Host("ab");
    vt.Remove();
    EXPECT_TRUE(vt.Screen().Empty());
    EXPECT_EQ(Host("cd\r\n"), 4);
    EXPECT_EQ(vt.RowText(0), QString());
}

} // namespace vtdatastream_test
