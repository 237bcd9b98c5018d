// The command set of the character families, fed as host bytes through HostData against a
// recorder of the session: cursor movement and tabs, erasing and editing, scrolling and margins,
// modes, renditions and colours, character sets, replies to the host byte for byte, printing,
// user-defined keys, host strings (titles and commands) and the full reset.
#include "termora/engine/vt/tests/VtFixture.h"

#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

class VtCommands : public VtFixture
{
protected:
    void SetUp() override
    {
        session.scrollBackCapacity = 100;
        Install(int(kFamilyVt220));
    }

    // What went to the host, one entry per send, as the log writes it.
    QStringList Sent() { return Logged(QStringLiteral("send ")); }
    static QString Send(const QByteArray& bytes)
    {
        return QStringLiteral("send ") + QString::fromLatin1(bytes.toHex(' '));
    }
    std::pair<int, int> Cursor() const
    {
        return {vt.State().cursorRow, vt.State().cursorColumn};
    }
    // Four lines of text on rows 0-3 and the cursor home.
    void FourLines() { Host("a\r\nb\r\nc\r\nd\x1b[H"); }
};

// ---- Replies ----

struct ReplyCase
{
    int family;
    QByteArray bytes;
    QList<QByteArray> replies;
};

TEST_F(VtCommands, RepliesByteForByte)
{
    const QByteArray vt220Da("\x1b[?62;1;2;6;7;8c");
    const QByteArray shortDa("\x1b[?1;0c");
    const ReplyCase cases[] = {
        {int(kFamilyVt220), "\x1b[c", {vt220Da}},
        {int(kFamilyVt220), "\x1bZ", {vt220Da}},
        {int(kFamilyVt100), "\x1b[c", {shortDa}},
        {int(kFamilyAnsi), "\x1b[0c", {shortDa}},
        // VT52 mode: ESC Z identifies as a VT52.
        {int(kFamilyVt220), "\x1b[?2l\x1bZ", {"\x1b/Z"}},
        {int(kFamilyVt220), "\x1b[5n", {"\x1b[0n"}},
        // Each parameter of a list gets its own reply; the report is absolute.
        {int(kFamilyVt220), "\x1b[4;6H\x1b[5;6n", {"\x1b[0n", "\x1b[4;6R"}},
        {int(kFamilyVt220), "\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[6n", {"\x1b[6;3R"}},
        // The pending-wrap column reports the last column.
        {int(kFamilyVt220), "\x1b[80G*\x1b[6n", {"\x1b[1;80R"}},
        {int(kFamilyVt220), "\x1b[?15n", {"\x1b[?10n"}},
        {int(kFamilyVt220), "\x1b[0x", {"\x1b[2;1;1;120;120;1;0x"}},
        {int(kFamilyVt220), "\x1b[1x", {"\x1b[3;1;1;120;120;1;0x"}},
        // Nothing for CSI x without a parameter and for unknown report values.
        {int(kFamilyVt220), "\x1b[x", {}},
        {int(kFamilyVt220), "\x1b[2x", {}},
        {int(kFamilyVt220), "\x1b[7n", {}},
        {int(kFamilyVt220), "\x1b[?16n", {}},
        // An unknown value among known ones: the others still answer.
        {int(kFamilyVt220), "\x1b[7;5n", {"\x1b[0n"}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        Install(c.family);
        Host(c.bytes);
        QStringList expected;
        for (const QByteArray& reply : c.replies)
            expected.append(Send(reply));
        EXPECT_EQ(Sent(), expected);
    }
}

// ---- Cursor movement and tabs ----

struct CursorCase
{
    QByteArray bytes;
    int row;
    int column;
};

TEST_F(VtCommands, CursorMovement)
{
    const CursorCase cases[] = {
        {"\x1b[5;10H", 4, 9},
        {"\x1b[5;10H\x1b[H", 0, 0},
        {"\x1b[5;10f", 4, 9},
        {"\x1b[99;999H", 23, 79},
        {"\x1b[10;10H\x1b[3A", 6, 9},
        {"\x1b[10;10H\x1b[0A", 8, 9},
        {"\x1b[99A", 0, 0},
        {"\x1b[10;10H\x1b[B", 10, 9},
        {"\x1b[99B", 23, 0},
        {"\x1b[10;10H\x1b[2e", 11, 9},
        {"\x1b[10C", 0, 10},
        {"\x1b[999C", 0, 79},
        {"\x1b[10;10H\x1b[20D", 9, 0},
        {"\x1b[10;10H\x1b[5G", 9, 4},
        {"\x1b[10;10H\x1b[5`", 9, 4},
        {"\x1b[10;10H\x1b[5d", 4, 9},
        {"\x1b[10;10H\x1b[E", 10, 0},
        {"\x1b[10;10H\x1b[2F", 7, 0},
        {"\x1b[10;10H\x1b" "E", 10, 0},
        {"\x1b[10;10H\x1b" "D", 10, 9},
        {"\x1b[10;10H\x1bM", 8, 9},
        // Origin mode: rows count from the top margin and moves stay inside the region.
        {"\x1b[5;10r\x1b[?6h", 4, 0},
        {"\x1b[5;10r\x1b[?6h\x1b[2;3H", 5, 2},
        {"\x1b[5;10r\x1b[?6h\x1b[99B", 9, 0},
        {"\x1b[5;10r\x1b[?6h\x1b[4;1H\x1b[99A", 4, 0},
        {"\x1b[5;10r\x1b[?6h\x1b[3d", 6, 0},
        {"\x1b[5;10r\x1b[?6h\x1b[?6l", 0, 0},
        // VT52: ESC Y takes row and column as bytes from 32 on; ESC H goes home.
        {"\x1b[?2l\x1bY%(", 5, 8},
        {"\x1b[?2l\x1bY%(\x1b" "A\x1b" "C", 4, 9},
        {"\x1b[?2l\x1bY%(\x1bH", 0, 0},
        // Save and restore.
        {"\x1b[5;6H\x1b" "7\x1b[H\x1b" "8", 4, 5},
        {"\x1b[5;6H\x1b[s\x1b[H\x1b[u", 4, 5},
        // Tabs: multiples of 8 without stops, the stops when set.
        {"\x1b[I", 0, 8},
        {"\x1b[3I", 0, 24},
        {"\x1b[80G\x1b[I", 0, 79},
        {"\x1b[30G\x1b[Z", 0, 24},
        {"\x1b[5G\x1bH\x1b[15G\x1bH\x1b[H\x1b[I", 0, 4},
        {"\x1b[5G\x1bH\x1b[15G\x1bH\x1b[H\x1b[2I", 0, 14},
        {"\x1b[5G\x1bH\x1b[15G\x1bH\x1b[12G\x1b[Z", 0, 4},
        {"\x1b[5G\x1bH\x1b[15G\x1bH\x1b[3G\x1b[Z", 0, 0},
        {"\x1b[5G\x1bH\x1b[H\x1b[I", 0, 4},
        {"\x1b[5G\x1bH\x1b[g\x1b[H\x1b[I", 0, 8},
        {"\x1b[5G\x1bH\x1b[3g\x1b[H\x1b[I", 0, 8},
        {"\x1b[5G\x1bH\x1b[H\x1b[2g\x1b[I", 0, 4},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        Install(int(kFamilyVt220));
        Host(c.bytes);
        EXPECT_EQ(Cursor(), std::make_pair(c.row, c.column));
    }
}

TEST_F(VtCommands, AnsiTabAtThePendingWrapColumnGoesToTheNextLine)
{
    Install(int(kFamilyAnsi));
    Host("\x1b[?7h\x1b[80G*");
    ASSERT_EQ(Cursor(), std::make_pair(0, 80));
    Host("\x1b[I");
    EXPECT_EQ(Cursor(), std::make_pair(1, 8));
}

// ---- Margins and scrolling ----

struct MarginCase
{
    QByteArray bytes;
    int top;
    int bottom;
};

TEST_F(VtCommands, MarginsStayInsideTheScreen)
{
    const MarginCase cases[] = {
        {"\x1b[5;10r", 4, 9},
        {"\x1b[r", 0, 23},
        {"\x1b[5r", 4, 23},
        {"\x1b[5;99r", 4, 23},
        {"\x1b[99;200r", 0, 23},
        {"\x1b[10;5r", 0, 23},
        {"\x1b[7;7r", 0, 23},
        {"\x1b[5;10r\x1b[0;0r", 0, 23},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        Install(int(kFamilyVt220));
        Host("\x1b[12;12H");
        Host(c.bytes);
        EXPECT_EQ(vt.State().topMargin, c.top);
        EXPECT_EQ(vt.State().bottomMargin, c.bottom);
        EXPECT_EQ(Cursor(), std::make_pair(0, 0));
    }
    // In origin mode the cursor goes to the new top margin.
    Host("\x1b[?6h\x1b[5;99r");
    EXPECT_EQ(Cursor(), std::make_pair(4, 0));
    // A line feed at the clamped bottom margin scrolls instead of leaving the screen.
    Host("\x1b[99B\n\n");
    EXPECT_EQ(Cursor(), std::make_pair(23, 0));
}

TEST_F(VtCommands, IndexAtTheBottomMarginMovesTheTopLineIntoHistory)
{
    Host("top\x1b[1;24r\x1b[24;1H");
    session.TakeLog();
    Host("\x1b" "D");
    EXPECT_EQ(vt.Screen().HistoryLines(), 1);
    EXPECT_EQ(vt.Screen().HistoryRow(1)[0].character, 't');
    EXPECT_EQ(Row(0), QString());
    EXPECT_EQ(Cursor(), std::make_pair(23, 0));
}

TEST_F(VtCommands, ReverseIndexAtTheTopMarginScrollsTheRegionDown)
{
    Host("\x1b[5;10r\x1b[5;1HX\x1b[10;1HY\x1b[11;1HZ\x1b[5;2H\x1bM");
    EXPECT_EQ(Cursor(), std::make_pair(4, 1));
    EXPECT_EQ(Row(4), QString());
    EXPECT_EQ(Row(5), QStringLiteral("X"));
    // The bottom line of the region is gone; the line below the region stays.
    EXPECT_EQ(Row(9), QString());
    EXPECT_EQ(Row(10), QStringLiteral("Z"));
}

TEST_F(VtCommands, InsertAndDeleteLines)
{
    FourLines();
    Host("\x1b[2;3H\x1b[L");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2), Row(3), Row(4)}),
              (QStringList{"a", "", "b", "c", "d"}));
    // IL goes to column 0.
    EXPECT_EQ(Cursor(), std::make_pair(1, 0));

    Install(int(kFamilyVt220));
    FourLines();
    Host("\x1b[2;3H\x1b[2M");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"a", "d", ""}));
    // DL keeps the column.
    EXPECT_EQ(Cursor(), std::make_pair(1, 2));

    // Outside the region the lines down to the last row move; the margins stay.
    Install(int(kFamilyVt220));
    Host("\x1b[20;1Hx\x1b[24;1Hlast\x1b[1;10r\x1b[20;1H\x1b[L");
    EXPECT_EQ(Row(19), QString());
    EXPECT_EQ(Row(20), QStringLiteral("x"));
    EXPECT_EQ(Row(23), QString());
    EXPECT_EQ(vt.State().topMargin, 0);
    EXPECT_EQ(vt.State().bottomMargin, 9);

    // A huge count empties the region and nothing more.
    Install(int(kFamilyVt220));
    Host("\x1b[24;1Hlast\x1b[1;10r\x1b[3;1Hkeep\x1b[5;1H\x1b[32767L");
    EXPECT_EQ(Row(2), QStringLiteral("keep"));
    EXPECT_EQ(Row(23), QStringLiteral("last"));
}

TEST_F(VtCommands, ScrollUpAndDownKeepTheCursor)
{
    FourLines();
    Host("\x1b[3;4H\x1b[S");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"b", "c", "d"}));
    EXPECT_EQ(Cursor(), std::make_pair(2, 3));
    Host("\x1b[2T");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"", "", "b"}));
    EXPECT_EQ(Cursor(), std::make_pair(2, 3));
}

// ---- Erasing and editing ----

struct EditCase
{
    QByteArray bytes;
    QString row;
};

TEST_F(VtCommands, LineEditing)
{
    const EditCase cases[] = {
        {"\x1b[K", "01234"},
        {"\x1b[0K", "01234"},
        {"\x1b[1K", "      6789"},
        {"\x1b[2K", ""},
        {"\x1b[9K", "0123456789"},
        {"\x1b[3X", "01234   89"},
        {"\x1b[99X", "01234"},
        {"\x1b[2@", "01234  56789"},
        {"\x1b[@", "01234 56789"},
        {"\x1b[2P", "01234789"},
        {"\x1b[99P", "01234"},
        {"\x1b[ @", "123456789"},
        {"\x1b[2 A", "  0123456789"},
        {"5\x1b[3b", "0123455559"},
        {"\x1b[75G5\x1b[99b", "0123456789" + QString(64, u' ') + QString(6, u'5')},
        // REP right after another control sequence repeats nothing.
        {"\x1b[C\x1b[3b", "0123456789"},
        // VT52 erase to end of line.
        {"\x1b[?2l\x1bK", "01234"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        Install(int(kFamilyVt220));
        Host("0123456789\x1b[6G");
        Host(c.bytes);
        EXPECT_EQ(Row(0), c.row);
    }
}

TEST_F(VtCommands, EraseInDisplay)
{
    const auto fill = [this] {
        Install(int(kFamilyVt220));
        Host("aaa\r\nbbb\r\nccc\x1b[2;2H");
    };
    fill();
    Host("\x1b[J");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"aaa", "b", ""}));
    fill();
    Host("\x1b[1J");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"", "  b", "ccc"}));
    fill();
    Host("\x1b[2J");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"", "", ""}));
    EXPECT_EQ(Cursor(), std::make_pair(1, 1));
    fill();
    Host("\x1b[3J");
    EXPECT_EQ(Row(0), QStringLiteral("aaa"));
    fill();
    Host("\x1b[?2l\x1bJ");
    EXPECT_EQ((QStringList{Row(0), Row(1), Row(2)}), (QStringList{"aaa", "b", ""}));
}

TEST_F(VtCommands, EraseMovesAScreenWithTextIntoHistory)
{
    // A blank screen leaves the history alone.
    Host("\x1b[2J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 0);
    Host("\x1b[H\x1b[J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 0);

    Host("text\x1b[2J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 24);
    EXPECT_EQ(vt.Screen().HistoryRow(24)[0].character, 't');
    EXPECT_EQ(Row(0), QString());
    EXPECT_TRUE(Logged("history").contains(QStringLiteral("history 48 +24")));

    // ED 0 away from home and the selective erase keep nothing.
    Install(int(kFamilyVt220));
    Host("text\x1b[1;2H\x1b[J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 0);
    Host("\x1b[?2J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 0);
    // ED 0 at home and ED 1 ending on the last cell do.
    Host("text\x1b[H\x1b[0J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 24);
    Host("more\x1b[24;80H\x1b[1J");
    EXPECT_EQ(vt.Screen().HistoryLines(), 48);
}

TEST_F(VtCommands, SelectiveEraseSkipsProtectedCells)
{
    // SGR 0 keeps the protected bit; DECSCA 0 clears it.
    Host("\x1b[1\"qAB\x1b[0mC\x1b[0\"qD\x1b[H\x1b[?2J");
    EXPECT_EQ(Row(0), QStringLiteral("ABC"));
    EXPECT_TRUE(vt.Screen().Cell(0, 2).attribute & VtState::Protected);
    Host("\x1b[?K");
    EXPECT_EQ(Row(0), QStringLiteral("ABC"));
    // A normal erase takes protected cells too.
    Host("\x1b[K");
    EXPECT_EQ(Row(0), QString());
}

TEST_F(VtCommands, EraseKeepsLineAttributesOnlyForLineErases)
{
    Host("\x1b#6abc");
    Host("\x1b[31;44m\x1b[2;1H\x1b[A\x1b[K");
    const ScreenCell cell = vt.Screen().Cell(0, 0);
    EXPECT_EQ(cell.character, ' ');
    EXPECT_EQ(cell.attribute, VtState::DoubleWidth);
    EXPECT_EQ(cell.foreground, 3);
    EXPECT_EQ(cell.background, 5);
    Host("\x1b[2J");
    EXPECT_EQ(vt.Screen().Cell(0, 0).attribute, 0);
}

TEST_F(VtCommands, LineAttributesAndAlignment)
{
    struct Case
    {
        QByteArray bytes;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {"\x1b#3", VtState::DoubleHeightTop},
        {"\x1b#4", VtState::DoubleHeightBottom},
        {"\x1b#6", VtState::DoubleWidth},
        {"\x1b#6\x1b#5", 0},
        {"\x1b#3\x1b#7", 0},
        {"\x1b#6\x1b#9", VtState::DoubleWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        Install(int(kFamilyVt220));
        Host("\x1b[3;1H");
        Host(c.bytes);
        EXPECT_EQ(vt.Screen().Cell(2, 0).attribute, c.attribute);
        EXPECT_EQ(vt.Screen().Cell(2, 79).attribute, c.attribute);
        EXPECT_EQ(vt.Screen().Cell(1, 0).attribute, 0);
    }
    // A double-width row keeps the cursor in its left half.
    Install(int(kFamilyVt220));
    Host("\x1b[70G\x1b#6");
    EXPECT_EQ(Cursor(), std::make_pair(0, 39));

    Install(int(kFamilyVt220));
    Host("\x1b[1;4mx\x1b#6\x1b#8");
    for (int row = 0; row < 24; ++row)
        ASSERT_EQ(Row(row), QString(80, u'E')) << row;
    EXPECT_EQ(vt.Screen().Cell(0, 0).attribute, 0);
}

// ---- Modes ----

TEST_F(VtCommands, ModesFollowTheProfileOptions)
{
    Host("\x1b[?1h\x1b=");
    EXPECT_TRUE(vt.State().cursorKeysApplication);
    EXPECT_TRUE(vt.State().keypadApplication);
    Host("\x1b[?1l\x1b>");
    EXPECT_FALSE(vt.State().cursorKeysApplication);
    EXPECT_FALSE(vt.State().keypadApplication);

    session.keyboardOptions = kbdopt::AppCursorKeysDisabled | kbdopt::AppKeypadDisabled;
    Host("\x1b[?1h\x1b=");
    EXPECT_FALSE(vt.State().cursorKeysApplication);
    EXPECT_FALSE(vt.State().keypadApplication);
}

TEST_F(VtCommands, SetAndResetModes)
{
    Host("\x1b[2;4;20h");
    EXPECT_TRUE(vt.State().keyboardLocked);
    EXPECT_TRUE(vt.State().insertMode);
    EXPECT_TRUE(vt.State().newLineMode);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("insert on")));
    Host("\x1b[2;4;20l");
    EXPECT_FALSE(vt.State().keyboardLocked);
    EXPECT_FALSE(vt.State().insertMode);
    EXPECT_FALSE(vt.State().newLineMode);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("insert off")));

    Host("\x1b[?5;7;25l\x1b[?8l");
    EXPECT_TRUE(vt.State().autowrap == false && vt.State().cursorVisible == false);
    EXPECT_FALSE(vt.State().autoRepeat);
    Host("\x1b[?5;7;8;25h");
    EXPECT_TRUE(vt.State().reverseScreen);
    EXPECT_TRUE(vt.State().autowrap && vt.State().autoRepeat && vt.State().cursorVisible);
    Host("\x1b[?2l");
    EXPECT_TRUE(vt.State().vt52);
    Host("\x1b<");
    EXPECT_FALSE(vt.State().vt52);
}

TEST_F(VtCommands, ColumnModeResizesClearsAndKeepsTheScreenInHistory)
{
    Host("text\x1b[5;10r\x1b[3;3H\x1b[?3h");
    EXPECT_EQ(vt.Screen().Columns(), 132);
    EXPECT_EQ(vt.Screen().Rows(), 24);
    EXPECT_EQ(Row(0), QString());
    EXPECT_EQ(Cursor(), std::make_pair(0, 0));
    EXPECT_EQ(vt.State().topMargin, 0);
    EXPECT_EQ(vt.State().bottomMargin, 23);
    EXPECT_GE(vt.Screen().HistoryLines(), 1);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("lay out")));

    Host("\x1b[?3l");
    EXPECT_EQ(vt.Screen().Columns(), 80);

    // Without mode 40 the width stays; the margins still become the whole screen.
    Host("\x1b[?40l\x1b[5;10r\x1b[?3h");
    EXPECT_EQ(vt.Screen().Columns(), 80);
    EXPECT_EQ(vt.State().bottomMargin, 23);
}

// ---- Renditions, colours and character sets ----

TEST_F(VtCommands, GraphicRendition)
{
    struct Case
    {
        QByteArray bytes;
        int rendition;
        int foreground;
        int background;
    };
    const Case cases[] = {
        {"\x1b[1;4;5;7;8m", 0x8F, 2, 0},
        {"\x1b[6m", 0x01, 2, 0},
        {"\x1b[1;4;5;7;8m\x1b[22;24;25;27;28m", 0, 2, 0},
        {"\x1b[1;31;42m\x1b[m", 0, 2, 0},
        {"\x1b[1;31;42m\x1b[0m", 0, 2, 0},
        {"\x1b[30;47m", 0, 9, 10},
        {"\x1b[33;44m", 0, 6, 5},
        {"\x1b[31;42m\x1b[39;49m", 0, 2, 0},
        {"\x1b[31;42m\x1b[40m", 0, 3, 0},
        {"\x1b[2;3;9;23;29m", 0, 2, 0},
        // An unknown value is skipped; the list goes on.
        {"\x1b[1;13;4m", 0x84, 2, 0},
        // The parameters of 256-colour and direct colours are no renditions.
        {"\x1b[38;5;4m", 0, 2, 0},
        {"\x1b[38;5;208;1m", 0x80, 2, 0},
        {"\x1b[48;5;5;4m", 0x04, 2, 0},
        {"\x1b[38;2;1;5;7;4m", 0x04, 2, 0},
        {"\x1b[48;2;7;8;5;7m", 0x02, 2, 0},
        {"\x1b[31;38;5;1m", 0, 3, 0},
        // PC colours.
        {"\x1b[=1F", 0, 5, 0},
        {"\x1b[=15F\x1b[=9G", 0, 19, 14},
        {"\x1b[=8G", 0, 2, 0},
        {"\x1b[=4G\x1b[=16G", 0, 2, 3},
        {"\x1b[=4F\x1b[=F", 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        Install(int(kFamilyVt220));
        Host(c.bytes);
        EXPECT_EQ(vt.State().rendition, c.rendition);
        EXPECT_EQ(vt.State().foreground, c.foreground);
        EXPECT_EQ(vt.State().background, c.background);
    }
    Install(int(kFamilyVt220));
    Host("\x1b[11m");
    EXPECT_EQ(vt.State().ansiFontMode, 1);
    Host("\x1b[10m");
    EXPECT_EQ(vt.State().ansiFontMode, 0);
}

TEST_F(VtCommands, CharacterSetsAndConformance)
{
    Host("\x1b(0\x1b)A\x1b*2\x1b+B");
    EXPECT_EQ(vt.State().designators, (std::array<char, 4>{{'0', 'A', '2', 'B'}}));
    Host("\x1b(X");
    EXPECT_EQ(vt.State().designators[0], '0');
    Host("\x1bn");
    EXPECT_EQ(vt.State().gl, 2);
    Host("\x1bo\x1b|");
    EXPECT_EQ(vt.State().gl, 3);
    EXPECT_EQ(vt.State().gr, 3);
    Host("\x1b}");
    EXPECT_EQ(vt.State().gr, 2);
    Host("\x1b~");
    EXPECT_EQ(vt.State().gr, 1);

    Host("\x1b[?2l\x1b" "F");
    EXPECT_EQ(vt.State().designators[0], '0');
    EXPECT_EQ(vt.State().gl, 0);
    Host("\x1bG");
    EXPECT_EQ(vt.State().designators[0], 'B');

    struct Case
    {
        QByteArray bytes;
        int level;
    };
    const Case levels[] = {
        {"\x1b[62;1\"p", 1}, {"\x1b[62\"p", 2}, {"\x1b[62;2\"p", 2}, {"\x1b[62;0\"p", 2},
        {"\x1b[61\"p", 0},   {"\x1b[63\"p", 1}, {"\x1b[62;3\"p", 1},
    };
    Install(int(kFamilyVt220));
    Host("\x1b[62;1\"p");
    for (const Case& c : levels) {
        SCOPED_TRACE(c.bytes.toStdString());
        Host("\x1b[62;1\"p");
        Host(c.bytes);
        EXPECT_EQ(vt.State().conformanceLevel, c.level);
    }
}

// ---- Printing ----

TEST_F(VtCommands, PrintingSwitches)
{
    Host("\x1b[i");
    EXPECT_EQ(Logged(QStringLiteral("print")), QStringList{"print screen"});
    Host("\x1b[?5i");
    EXPECT_TRUE(vt.State().autoPrintOn);
    EXPECT_TRUE(vt.State().autoPrintBuffer.has_value());
    Host("\x1b[?4i");
    EXPECT_FALSE(vt.State().autoPrintOn);
    Host("\x1b[5i");
    EXPECT_TRUE(vt.State().printerControllerOn);
    EXPECT_TRUE(vt.State().printerBuffer.has_value());
    // Not on the screen while the controller is on.
    Host("hidden\x1b[4i");
    EXPECT_FALSE(vt.State().printerControllerOn);
    EXPECT_EQ(Row(0), QString());
}

// ---- Device control strings and user-defined keys ----

TEST_F(VtCommands, UserDefinedKeys)
{
    const auto key = [this](int index) { return vt.State().userKeys[std::size_t(index)]; };

    Host("\x1bP1;1|11/58\x1b\\");
    ASSERT_EQ(key(0), QByteArray("X"));
    // P1 0 clears all keys first; key 17 is UDK6.
    Host("\x1bP0;1|17/414243\x1b\\");
    EXPECT_EQ(key(5), QByteArray("ABC"));
    EXPECT_FALSE(key(0).has_value());

    Host("\x1bP1;1|11/58\x1b\\");
    Host("\x1bP1;1|17/444546\x1b\\");
    EXPECT_EQ(key(0), QByteArray("X"));
    EXPECT_EQ(key(5), QByteArray("DEF"));

    // Several definitions, the last keys of each group.
    Host("\x1bP1|15/31;21/32;26/33;29/34;34/35\x1b\\");
    EXPECT_EQ(key(4), QByteArray("1"));
    EXPECT_EQ(key(9), QByteArray("2"));
    EXPECT_EQ(key(13), QByteArray("3"));
    EXPECT_EQ(key(15), QByteArray("4"));
    EXPECT_EQ(key(19), QByteArray("5"));

    // An empty or non-hexadecimal string leaves the key without a definition.
    Host("\x1bP1|17/\x1b\\");
    EXPECT_FALSE(key(5).has_value());
    Host("\x1bP1|11/4G\x1b\\");
    EXPECT_FALSE(key(0).has_value());

    // Key number 16 stops the processing; the rest shows as text.
    Host("\x1bP1|12/41;16/42;13/43\x1b\\");
    EXPECT_EQ(key(1), QByteArray("A"));
    EXPECT_FALSE(key(2).has_value());
    EXPECT_EQ(Row(0), QStringLiteral("16/42;13/43"));
}

TEST_F(VtCommands, UserKeyStringsThatStopShowTheirRest)
{
    struct Case
    {
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {"\x1bP1|17/414\x1b\\", "17/414"},
        {"\x1bP1|17/" + QByteArray(258, '4') + "\x1b\\", "17/" + QString(77, u'4')},
        {"\x1bP1|x/41\x1b\\", "x/41"},
        {"\x1bP{text\x1b\\", "text"},
        {"\x1bPplain\x1b\\", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.left(20).toStdString());
        Install(int(kFamilyVt220));
        Host(c.bytes);
        EXPECT_EQ(Row(0), c.shown);
        EXPECT_FALSE(vt.State().userKeys[5].has_value());
    }
    // A hexadecimal string of 256 characters is still taken.
    Install(int(kFamilyVt220));
    Host("\x1bP1|17/" + QByteArray(256, 'a') + "\x1b\\");
    EXPECT_EQ(vt.State().userKeys[5], QByteArray(128, '\xaa'));
}

TEST_F(VtCommands, OnlyTheVt220DefinesUserKeys)
{
    Install(int(kFamilyVt100));
    Host("\x1bP0;1|17/414243\x1b\\");
    EXPECT_FALSE(vt.State().userKeys[5].has_value());
    EXPECT_EQ(Row(0), QString());
}

// ---- Operating system commands ----

TEST_F(VtCommands, OscTitlesAreTextAndOtherStringsAskTheSession)
{
    struct Case
    {
        QByteArray bytes;
        QString logged;
    };
    const Case cases[] = {
        {"\x1b]0;user@host: ~\a", "title \"user@host: ~\""},
        {"\x1b]1;icon\x1b\\", "title \"icon\""},
        {"\x1b]2;rm -rf /\a", "title \"rm -rf /\""},
        {"\x1b]2;\a", "title \"\""},
        // Numbered terminal controls (current folder, prompt marks) are neither titles nor
        // commands.
        {"\x1b]7;file://host/home\a", ""},
        {"\x1b]133;A\a", ""},
        {"\x1b]02;x\a", ""},
        {"\x1b]xdg-open /tmp\a", "host command \"xdg-open /tmp\""},
        {"\x1b]7x;y\a", "host command \"7x;y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        Install(int(kFamilyVt220));
        Host(c.bytes);
        const QStringList logged =
            session.TakeLog().filter(QRegularExpression(QStringLiteral("^(title|host command) ")));
        EXPECT_EQ(logged, c.logged.isEmpty() ? QStringList() : QStringList{c.logged});
        EXPECT_EQ(Row(0), QString());
        EXPECT_TRUE(vt.State().controlString.isEmpty());
    }
}

TEST_F(VtCommands, OverlongStringsAreDroppedAndTraced)
{
    // A DCS and an OSC over the limit are dropped whole, traced once; the next one is taken.
    Host("\x1bP1;1|");
    Host(QByteArray(VtState::kStringLimit + 10, 'a'));
    Host("\x1b\\");
    EXPECT_EQ(Logged(QStringLiteral("trace")).size(), 1);
    EXPECT_TRUE(vt.State().controlString.isEmpty());
    EXPECT_EQ(Row(0), QString());
    Host("\x1b]");
    Host(QByteArray(VtState::kStringLimit + 1, 'x'));
    Host("\a\x1b]2;title\a");
    const QStringList log = session.TakeLog();
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^trace "))).size(), 1);
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^host command "))), QStringList());
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^title "))),
              QStringList{"title \"title\""});
}

TEST_F(VtCommands, PrinterBuffersStopAtTheLimit)
{
    Host("\x1b[5i");
    Host(QByteArray(VtState::kStringLimit - 2, 'p'));
    Host("12345");
    ASSERT_TRUE(vt.State().printerBuffer.has_value());
    EXPECT_EQ(vt.State().printerBuffer->size(), VtState::kStringLimit);
    EXPECT_TRUE(vt.State().printerBuffer->endsWith("p12"));
    Host("more");
    EXPECT_EQ(Logged(QStringLiteral("trace")).size(), 1);
    Host("\x1b[4i");
    // One job: its data, then its end.
    const QStringList printed = Logged(QStringLiteral("print"));
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[1], QStringLiteral("print end"));
    EXPECT_FALSE(vt.State().printerBuffer.has_value());
}

TEST_F(VtCommands, CursorVisibilityAndAutoRepeatFollowTheHost)
{
    Host("\x1b[?25l\x1b[?8l");
    EXPECT_FALSE(vt.State().cursorVisible);
    EXPECT_FALSE(vt.State().autoRepeat);
    Host("\x1b[?25h\x1b[?8h");
    EXPECT_TRUE(vt.State().cursorVisible);
    EXPECT_TRUE(vt.State().autoRepeat);
    Host("\x1b[?25l\x1b" "c");
    EXPECT_TRUE(vt.State().cursorVisible);
}

// ---- Full reset ----

TEST_F(VtCommands, FullResetRestoresThePowerOnState)
{
    Host("\x1bP1|17/41\x1b\\");
    Host("text\r\n\x1b[2Jmore\x1b[5;10r\x1b[9G\x1bH\x1b[1;31;44m\x1b(0\x1bn\x1b[62;1\"p"
         "\x1b[?1;5;6;7h\x1b=\x1b[4;20h\x1b[?8l\x1b[?25l\x1b[?40l\x1b[?5i\x1b" "7");
    ASSERT_GT(vt.Screen().HistoryLines(), 0);
    session.TakeLog();
    Host("\x1b" "c");

    const VtState& s = vt.State();
    EXPECT_TRUE(s.tabStops.empty());
    EXPECT_EQ(s.rendition, 0);
    EXPECT_EQ(s.foreground, 2);
    EXPECT_EQ(s.background, 0);
    EXPECT_EQ(s.designators, (std::array<char, 4>{{'B', '1', 'B', '1'}}));
    EXPECT_EQ(s.gl, 0);
    EXPECT_EQ(s.gr, 1);
    EXPECT_EQ(s.conformanceLevel, 0);
    EXPECT_FALSE(s.cursorKeysApplication || s.reverseScreen || s.originMode || s.autowrap
                 || s.keypadApplication || s.newLineMode || s.vt52);
    EXPECT_TRUE(s.cursorVisible);
    EXPECT_TRUE(s.allow132);
    EXPECT_FALSE(s.autoPrintOn || s.autoPrintBuffer.has_value());
    EXPECT_EQ(s.topMargin, 0);
    EXPECT_EQ(s.bottomMargin, 23);
    EXPECT_EQ(Cursor(), std::make_pair(0, 0));
    EXPECT_EQ(s.saved.row, 0);
    EXPECT_EQ(s.saved.foreground, 2);
    EXPECT_EQ(vt.Screen().HistoryLines(), 0);
    EXPECT_EQ(Row(0), QString());
    // Insert mode, auto-repeat and the user keys stay.
    EXPECT_TRUE(s.insertMode);
    EXPECT_FALSE(s.autoRepeat);
    EXPECT_EQ(s.userKeys[5], QByteArray("A"));
}

// Host data is outside input: long parameter lists and huge counts stay inside the state and
// the screen.
TEST_F(VtCommands, HostilePartsStayInBounds)
{
    QByteArray many = "\x1b[";
    for (int i = 0; i < 100; ++i)
        many += "1;";
    Host(many + "31m");
    Host(many + "5n");
    Host("\x1b[32767;32767H\x1b[32767C\x1b[32767@\x1b[32767P\x1b[32767X\x1b[32767b");
    Host("\x1b[32767I\x1b[32767Z\x1b[32767E\x1b[32767F\x1b[32767S\x1b[32767T");
    Host("\x1b[32767 @\x1b[32767 A\x1b[32767M");
    EXPECT_GE(vt.State().cursorRow, 0);
    EXPECT_LT(vt.State().cursorRow, 24);
    EXPECT_LE(vt.State().cursorColumn, 80);
}

// The debug trace: one line for each sequence the family handles (the row's name and standard)
// or drops, and none while the trace is off.
TEST_F(VtCommands, EachSequenceGivesOneTraceLineWhileTracing)
{
    struct TraceCase
    {
        QByteArray host;
        const char* line;
    };
    const TraceCase cases[] = {
        {"\x1b[2J", "trace ; VT ESC[2J ED (ECMA-48)"},
        {"\x1b[1;5H", "trace ; VT ESC[1;5H CUP (ECMA-48)"},
        {"\x1b[?7l", "trace ; VT ESC[?7l DECRST (DEC VT100)"},
        {"\x1b" "7", "trace ; VT ESC7 DECSC (DEC VT100)"},
        {"\x1b(0", "trace ; VT ESC(0 SCS G0 (ECMA-35)"},
        {"\x1b[1;2!", "trace ; VT ESC[1;2! dropped"},
        {"\x1b%", "trace ; VT ESC% dropped"},
    };
    for (const TraceCase& c : cases) {
        session.tracing = true;
        Host(c.host + "x");
        EXPECT_EQ(Logged(QStringLiteral("trace")), QStringList {QString::fromLatin1(c.line)})
            << c.host.toHex(' ').toStdString();
        session.tracing = false;
        Host(c.host + "x");
        EXPECT_TRUE(Logged(QStringLiteral("trace")).isEmpty()) << c.host.toHex(' ').toStdString();
    }
}

} // namespace
