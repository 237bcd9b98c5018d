// The character families' first form: installer, host data up to the next IAC, the byte machine
// (printable characters, CR, LF, BS, BEL, escape and control sequences passed over), wrap and
// scroll, and typed characters.
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class VtSession : public TestSession
{
public:
    using TestSession::TestSession;

    // One received chunk as the Telnet parser hands it over; the count taken.
    int Host(const QByteArray& bytes)
    {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        return (this->*m_personality.HostData)(int(bytes.size()), data);
    }
    VtState& Vt() { return m_vt; }
    void Show(SessionView* view)
    {
        m_view = view;
        SetShown(true);
    }
};

class SessionVt : public ::testing::Test
{
protected:
    void SetUp() override { Make(); }

    void Make()
    {
        session.reset();
        session = bed.MakeSession<VtSession>();
        session->InstallPersonality(kFamilyVt220);
    }

    // The row's text without trailing blanks.
    QString Row(int row) const
    {
        QString text = session->ScreenRowText(row);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }
    // The rows' texts without trailing blanks.
    QStringList Screen() const
    {
        QStringList rows;
        for (int row = 0; row < session->Rows(); ++row)
            rows.append(Row(row));
        return rows;
    }
    int CursorRow() { return session->Vt().cursorRow; }
    int CursorColumn() { return session->Vt().cursorColumn; }

    SessionBed bed;
    std::unique_ptr<VtSession> session;
};

TEST_F(SessionVt, InstallFillsTheTableAndABlankScreen)
{
    ASSERT_TRUE(session->IsPersonalityInstalled());
    const TerminalPersonality& table = session->Personality();
    EXPECT_TRUE(table.Install && table.Remove && table.HostData && table.Character
                && table.SetCursor);
    EXPECT_FALSE(table.EraseSelection || table.FileTransfer || table.StatusText
                 || table.IsFieldAttribute || table.PrintJobStatus);
    ASSERT_EQ(session->Cells().size(), std::size_t(24 * 80));
    for (const ScreenCell& cell : session->Cells()) {
        ASSERT_EQ(cell.character, ' ');
        ASSERT_EQ(cell.foreground, 2);
        ASSERT_EQ(cell.background, 0);
    }
    EXPECT_EQ(session->Vt().bottomMargin, 23);
    EXPECT_EQ(session->CursorAddress(), 0);

    // A second install (as after a renegotiation) starts from a blank screen again.
    session->Host("text");
    session->Vt().topMargin = 3;
    session->InstallPersonality(kFamilyVt220);
    EXPECT_EQ(Row(0), QString());
    EXPECT_EQ(session->Vt().topMargin, 0);
    EXPECT_EQ(CursorColumn(), 0);

    session->RemovePersonality();
    EXPECT_FALSE(session->IsPersonalityInstalled());
    EXPECT_FALSE(session->Personality().HostData);
}

TEST_F(SessionVt, PrintableTextLandsInCellsWithTheCurrentColours)
{
    session->Vt().foreground = 5;
    session->Vt().rendition = 0x80;
    EXPECT_EQ(session->Host(QByteArray("Hello \xE9t\xE9", 9)), 9);
    EXPECT_EQ(Row(0), QString::fromUtf8("Hello été"));
    const ScreenCell& cell = session->Cells()[6];
    EXPECT_EQ(cell.character, 0xE9);
    EXPECT_EQ(cell.foreground, 5);
    EXPECT_EQ(cell.attribute, 0x80);
    EXPECT_EQ(CursorColumn(), 9);
    EXPECT_EQ(session->CursorAddress(), 9);
}

struct ControlCase
{
    const char* name;
    QByteArray input;
    std::uint32_t terminalOptions;
    QStringList rows; // the first rows of the screen
    int row;
    int column;
};

TEST_F(SessionVt, ControlsMoveTheCursor)
{
    const ControlCase cases[] = {
        {"CR", QByteArray("abc\rX"), 0, {"Xbc"}, 0, 1},
        {"LF keeps the column", QByteArray("ab\ncd"), 0, {"ab", "  cd"}, 1, 4},
        {"CR LF", QByteArray("ab\r\ncd"), 0, {"ab", "cd"}, 1, 2},
        {"VT and FF act as LF", QByteArray("a\x0b" "b\x0c" "c"), 0, {"a", " b", "  c"}, 2, 3},
        {"Prefix LF with CR", QByteArray("ab\ncd"), 0x10000, {"ab", "cd"}, 1, 2},
        {"BS", QByteArray("abc\b\bX"), 0, {"aXc"}, 0, 2},
        {"BS at column 0", QByteArray("\bX"), 0, {"X"}, 0, 1},
        {"NUL skipped", QByteArray("a\0b", 3), 0, {"ab"}, 0, 2},
        {"other controls ignored", QByteArray("a\x01\x09\x0e" "b"), 0, {"ab"}, 0, 2},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        bed.profile->TerminalOptions = c.terminalOptions;
        Make();
        session->Host(c.input);
        EXPECT_EQ(Screen().mid(0, c.rows.size()), c.rows);
        EXPECT_EQ(CursorRow(), c.row);
        EXPECT_EQ(CursorColumn(), c.column);
        EXPECT_EQ(session->CursorAddress(), c.row * 80 + c.column);
    }
}

TEST_F(SessionVt, BellSoundsTheAlertAndWritesNothing)
{
    session->Host("a\ab");
    EXPECT_EQ(bed.frame.alerts, std::vector<unsigned>{0});
    EXPECT_EQ(Row(0), QStringLiteral("ab"));
}

TEST_F(SessionVt, TheEightyFirstCharacterWrapsOnlyWithAutowrapOrLineWrap)
{
    const QByteArray line(80, 'x');
    struct
    {
        const char* name;
        bool autowrap;
        std::uint32_t terminalOptions;
        bool wraps;
    } cases[] = {
        {"no wrap", false, 0, false},
        {"DECAWM", true, 0, true},
        {"Enable line wrap", false, 0x2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bed.profile->TerminalOptions = c.terminalOptions;
        Make();
        session->Vt().autowrap = c.autowrap;
        session->Host(line);
        EXPECT_EQ(CursorRow(), 0);
        EXPECT_EQ(CursorColumn(), 80); // pending wrap
        EXPECT_EQ(session->CursorAddress(), 79);
        session->Host("yz");
        if (c.wraps) {
            EXPECT_EQ(Row(0), QString(line));
            EXPECT_EQ(Row(1), QStringLiteral("yz"));
            EXPECT_EQ(CursorRow(), 1);
            EXPECT_EQ(CursorColumn(), 2);
        } else {
            EXPECT_EQ(Row(0), QString(79, u'x') + u'z');
            EXPECT_EQ(Row(1), QString());
            EXPECT_EQ(CursorRow(), 0);
            EXPECT_EQ(CursorColumn(), 80);
        }
    }
}

TEST_F(SessionVt, BackspaceFromThePendingWrapColumn)
{
    session->Host(QByteArray(80, 'x') + "\bY");
    EXPECT_EQ(Row(0), QString(78, u'x') + u'Y' + u'x');
}

TEST_F(SessionVt, LineFeedAtTheBottomScrollsTheScreen)
{
    QByteArray lines;
    for (int i = 0; i < 25; ++i)
        lines += (i ? "\r\nL" : "L") + QByteArray::number(i);
    session->Host(lines);
    const QStringList screen = Screen();
    EXPECT_EQ(screen.first(), QStringLiteral("L1"));
    EXPECT_EQ(screen.last(), QStringLiteral("L24"));
    EXPECT_EQ(CursorRow(), 23);

    // The new bottom row is blank, in the current colours.
    session->Vt().background = 7;
    session->Host("\n");
    EXPECT_EQ(Screen().last(), QString());
    EXPECT_EQ(session->Cells()[23 * 80].background, 7);
    EXPECT_EQ(Row(22), QStringLiteral("L24"));
    EXPECT_EQ(CursorRow(), 23);
}

TEST_F(SessionVt, OnlyTheScrollRegionScrolls)
{
    session->Host("r0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6");
    session->Vt().topMargin = 2;
    session->Vt().bottomMargin = 4;
    session->Vt().cursorRow = 4;
    session->Host("\n");
    EXPECT_EQ(Screen().mid(0, 7), (QStringList{"r0", "r1", "r3", "r4", "", "r5", "r6"}));
    EXPECT_EQ(CursorRow(), 4);

    // Below the region a line feed moves down, and stops at the last row.
    session->Vt().cursorRow = 22;
    session->Host("\n\n\n");
    EXPECT_EQ(CursorRow(), 23);
    EXPECT_EQ(Row(2), QStringLiteral("r3"));
}

TEST_F(SessionVt, EscapeAndControlSequencesArePassedOverEvenWhenSplit)
{
    struct
    {
        const char* name;
        QByteArray input;
        QString row;
    } cases[] = {
        {"SGR colours", "a\x1b[01;32mb\x1b[0mc", "abc"},
        {"private mode and intermediates", "a\x1b[?1049h\x1b[0 qb", "ab"},
        {"designations take one byte", "\x1b(0a\x1b)Bb\x1b#8c", "abc"},
        {"two-byte escapes", "a\x1b=b\x1b>c\x1b" "7d", "abcd"},
        {"OSC title ended by BEL", "a\x1b]0;root@host: ~\x07" "b", "ab"},
        {"OSC ended by ESC backslash", "a\x1b]2;t\x1b\\b", "ab"},
        {"DCS string", "a\x1bP1$r0m\x1b\\b", "ab"},
        {"ESC ESC starts over", "a\x1b\x1b[1mb", "ab"},
        {"8-bit byte drops a control sequence", "a\x1b[1\xe9z", "az"},
        {"CR inside a control sequence acts", "ab\x1b[1\r0HX", "Xb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, then cut at every byte boundary.
        for (qsizetype cut = 0; cut < c.input.size(); ++cut) {
            SCOPED_TRACE(cut);
            Make();
            if (cut == 0) {
                session->Host(c.input);
            } else {
                session->Host(c.input.left(cut));
                session->Host(c.input.mid(cut));
            }
            EXPECT_EQ(Row(0), c.row);
            EXPECT_EQ(Row(1), QString());
            EXPECT_EQ(session->Vt().parseState, 0);
        }
    }
}

TEST_F(SessionVt, HostDataStopsBeforeTheNextIac)
{
    // Data before a Telnet command: the count before it.
    EXPECT_EQ(session->Host(QByteArray("ab\xff\xfb\x01", 5)), 2);
    EXPECT_EQ(Row(0), QStringLiteral("ab"));
    // A command at the first byte is the Telnet parser's.
    EXPECT_EQ(session->Host(QByteArray("\xff\xfb\x01", 3)), 0);
    EXPECT_EQ(Row(0), QStringLiteral("ab"));
    // A doubled 0xFF is one data byte.
    EXPECT_EQ(session->Host(QByteArray("\xff\xff", 2)), 2);
    EXPECT_EQ(session->Cells()[2].character, 0xFF);
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(session->Host(QByteArray("\xff\xff" "cd", 4)), 2);
    EXPECT_EQ(Row(0), QString::fromUtf8("abÿÿ"));
    EXPECT_EQ(session->Host(QByteArray()), 0);
}

TEST_F(SessionVt, TheCaretFollowsTheCursorWhileShown)
{
    session->Host("abc");
    EXPECT_FALSE(bed.view.caret);
    session->Show(&bed.view);
    session->Host("\r\nxy");
    EXPECT_TRUE(bed.view.caret);
    EXPECT_EQ(bed.view.caretAddress, 82);
    EXPECT_TRUE(bed.view.pendingUpdate);
}

TEST_F(SessionVt, TypedCharactersGoToTheHostInTheAnsiCodePage)
{
    session->PretendConnected();
    struct
    {
        char16_t character;
        QByteArray sent;
    } cases[] = {
        {u'a', "a"},
        {u'\r', "\r"},
        {u'\u20ac', "\x80"},
        {u'\u00ff', QByteArray("\xff\xff", 2)}, // Telnet data: 0xFF doubled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.character));
        session->TypeCharacter(c.character);
        EXPECT_EQ(session->TakeSent().toHex(' '), c.sent.toHex(' '));
    }
    // Nothing is written locally: the host echoes.
    EXPECT_EQ(Row(0), QString());
}

} // namespace
