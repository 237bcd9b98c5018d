// A VT220 session against real full-screen programs behind a Telnet daemon (inetutils telnetd,
// started per connection by socat on 127.0.0.1, running one program instead of a login): vttest's
// cursor-movement screen and its character-set screen, and a shell whose `top -b -n 1` output and
// `clear` / `tput` calls leave the screen they should. The session answers vttest's Device
// Attributes query itself; everything is checked on the session's screen text.
#include "testsupport/SessionTestSupport.h"

#include "platform/DdeCodes.h"
#include "platform/KeyIdentity.h"
#include "platform/MessagePump.h"
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/dde/DdeItems.h"
#include "termora/model/CTermoraStatic.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TelnetDaemon.h"
#include "testsupport/PeerRequired.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

constexpr int kVtPeerRows = 24;
constexpr int kVtPeerColumns = 80;

class VtPeerTest : public ::testing::Test
{
protected:
    // Starts the daemon with `program` as what a connection runs, and a VT220 session to it.
    void Start(const QString& program)
    {
        const QString missing = TelnetDaemon::missing();
        REQUIRE_PEER(missing);
        const QString path = PeerProcess::find(program);
        if (path.isEmpty())
            GTEST_FAIL() << program.toStdString() << " is not installed";
        ASSERT_TRUE(daemon.start(path)) << daemon.describe().toStdString();

        bed.SetFamily(kFamilyVt220, kVtPeerRows, kVtPeerColumns);
        bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
        session = bed.MakeSession();
        session->capture = false;
        session->SetShown(true);
        ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described();
    }

    QString Row(int row) const { return TelnetDaemon::screen(*session).value(row); }
    QStringList Screen() const { return TelnetDaemon::screen(*session); }
    std::string Described() const
    {
        if (!session)
            return daemon.describe().toStdString();
        return ("screen:\n" + Screen().join(u'\n') + "\npeer: " + daemon.describe()).toStdString();
    }
    bool Shows(const QString& text) const { return Screen().join(u'\n').contains(text); }
    bool WaitFor(const QString& text)
    {
        return platform::pumpUntil([&] { return Shows(text); }, kWaitMs);
    }
    void Type(const QString& text)
    {
        for (QChar character : text)
            session->TypeCharacter(character.unicode());
    }
    bool PromptShown() const { return TelnetDaemon::promptShown(*session); }

    // Declared first, stopped last: the session closes its connection before the daemon ends.
    mutable TelnetDaemon daemon;
    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

// Screen 1 of vttest's cursor-movement test: a border of '*' around a border of '+', and in the
// middle a frame of 'E' (what is left of DECALN after erasing) around four lines of text with one
// free position all round. Every part is drawn with another movement (CUP, HVP, CUU/CUD/CUF/CUB,
// IND, RI, NEL, BS, EL and ED in all their forms), so one wrong movement shows as a gap.
TEST_F(VtPeerTest, VttestCursorMovementScreen)
{
    Start(QStringLiteral("vttest"));
    ASSERT_TRUE(WaitFor(QStringLiteral("Enter choice number"))) << Described();
    Type(QStringLiteral("1\r"));
    ASSERT_TRUE(WaitFor(QStringLiteral("Push <RETURN>"))) << Described();
    // The screen is complete once the cursor stands after the prompt.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->CursorAddress() == 13 * kVtPeerColumns + 67; }, kWaitMs))
        << Described();

    QStringList expected;
    const QString stars(kVtPeerColumns, u'*');
    const QString pluses = u'*' + QString(kVtPeerColumns - 2, u'+') + u'*';
    const QString sides =
        QStringLiteral("*+") + QString(kVtPeerColumns - 4, u' ') + QStringLiteral("+*");
    const QString frameEdge = QString(10, u' ') + QString(60, u'E') + QString(10, u' ');
    const QStringList text = {
        QStringLiteral("The screen should be cleared,  and have an unbroken bor-"),
        QStringLiteral("der of *'s and +'s around the edge,   and exactly in the"),
        QStringLiteral("middle  there should be a frame of E's around this  text"),
        QStringLiteral("with  one (1) free position around it.    Push <RETURN> "),
    };
    for (int row = 0; row < kVtPeerRows; ++row) {
        QString line;
        if (row == 0 || row == kVtPeerRows - 1)
            line = stars;
        else if (row == 1 || row == kVtPeerRows - 2)
            line = pluses;
        else if (row == 8 || row == 15)
            line = sides.left(2) + frameEdge.mid(2, kVtPeerColumns - 4) + sides.right(2);
        else if (row >= 9 && row <= 14) {
            const QString inside = row >= 10 && row <= 13 ? text[row - 10] : QString(56, u' ');
            line = QStringLiteral("*+") + QString(8, u' ') + u'E' + u' ' + inside + u' ' + u'E'
                + QString(8, u' ') + QStringLiteral("+*");
        } else
            line = sides;
        expected.append(line);
    }
    for (int row = 0; row < kVtPeerRows; ++row)
        EXPECT_EQ(Row(row).toStdString(), expected[row].toStdString())
            << "row " << row << "\n" << Described();
}

// vttest's character-set screen: each set designated as G0 (shown with SI) and as G1 (with SO).
// ASCII stays ASCII; the DEC special graphics ('0' and '2') turn the lower-case range into
// line-drawing glyphs and '_' into the blank glyph; '1' is the upper half of the code page.
TEST_F(VtPeerTest, VttestCharacterSetScreen)
{
    Start(QStringLiteral("vttest"));
    ASSERT_TRUE(WaitFor(QStringLiteral("Enter choice number"))) << Described();
    Type(QStringLiteral("3\r"));
    // A VT220 gets the character-set menu first, a VT100 the screen at once.
    const QString installed = QStringLiteral("These are the installed character sets");
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return Shows(QStringLiteral("Menu 3")) || Shows(installed); }, kWaitMs))
        << Described();
    if (!Shows(installed)) {
        ASSERT_TRUE(WaitFor(QStringLiteral("Test VT100 Character Sets"))) << Described();
        Type(QStringLiteral("8\r"));
    }
    ASSERT_TRUE(WaitFor(installed)) << Described();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->CursorAddress() == 23 * kVtPeerColumns + 53; }, kWaitMs))
        << Described();

    const QString punctuation = QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?");
    const QString capitals = QStringLiteral("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_");
    const QString lower = QStringLiteral("`abcdefghijklmnopqrstuvwxyz{|}~");
    // Both halves of a row: G0 from column 9, G1 from column 47.
    auto half = [&](int row, int which) {
        return session->ScreenRowText(row).mid(which == 0 ? 9 : 47, 32);
    };

    EXPECT_EQ(Row(0), QString(9, u' ') + QStringLiteral("Selected as G0 (with SI)")
                          + QString(14, u' ') + QStringLiteral("Selected as G1 (with SO)"));
    EXPECT_EQ(Row(2), QStringLiteral("Character set B (US ASCII)"));
    EXPECT_EQ(Row(10), QStringLiteral("Character set 0 (DEC Special graphics and line drawing)"));
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "G0" : "G1");
        // ASCII.
        EXPECT_EQ(half(3, which), punctuation) << Described();
        EXPECT_EQ(half(4, which), capitals) << Described();
        EXPECT_EQ(half(5, which).left(31), lower) << Described();
        // Special graphics, both designators: the range from '_' on is glyphs, none reads as
        // the letter sent; '_' is the blank glyph; below '_' nothing changes.
        for (int first : {11, 19}) {
            EXPECT_EQ(half(first, which), punctuation) << Described();
            EXPECT_EQ(half(first + 1, which), capitals.left(31) + u' ') << Described();
            const QString glyphs = half(first + 2, which).left(31);
            for (int i = 0; i < lower.size(); ++i)
                EXPECT_NE(glyphs[i], lower[i]) << "row " << first + 2 << " column " << i << "\n"
                                               << Described();
        }
        // '1': the byte + 0x80.
        EXPECT_EQ(half(16, which), QString::fromLatin1(QByteArray::fromHex(
                                       "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdc"
                                       "dddedf")))
            << Described();
    }
}

// The batch output of top (plain lines of text with a header) through the shell.
TEST_F(VtPeerTest, ShellShowsTopBatchOutput)
{
    Start(QStringLiteral("sh"));
    ASSERT_TRUE(platform::pumpUntil([&] { return PromptShown(); }, kWaitMs)) << Described();
    Type(QStringLiteral("clear; top -b -n 1 -w 80 | head -n 12; echo top-$((40+2))\r"));
    ASSERT_TRUE(WaitFor(QStringLiteral("\ntop-42"))) << Described();
    ASSERT_TRUE(platform::pumpUntil([&] { return PromptShown(); }, kWaitMs)) << Described();

    const QStringList screen = Screen();
    // clear left the command line's echo off the screen: top's first line is the top row.
    EXPECT_TRUE(screen[0].startsWith(QStringLiteral("top - "))) << Described();
    EXPECT_TRUE(screen[1].startsWith(QStringLiteral("Tasks:"))) << Described();
    const qsizetype header =
        screen.indexOf(QRegularExpression(QStringLiteral("^ *PID USER .*COMMAND$")));
    ASSERT_GE(header, 0) << Described();
    ASSERT_LT(header + 1, screen.size()) << Described();
    // At least one process line below the header, its first field a process id.
    EXPECT_TRUE(screen[header + 1].contains(QRegularExpression(QStringLiteral("^ *\\d+ "))))
        << Described();
    for (const QString& row : screen)
        EXPECT_LE(row.size(), kVtPeerColumns);
    EXPECT_EQ(screen[12], QStringLiteral("top-42")) << Described();
}

// A curses-style program: clear, then absolute positioning (cup), erasing to the line end (el)
// and a scroll region (csr) with a line feed at its bottom, from the terminfo entry of the
// session's terminal type.
TEST_F(VtPeerTest, ShellTputDrawsOnAClearedScreen)
{
    Start(QStringLiteral("sh"));
    ASSERT_TRUE(platform::pumpUntil([&] { return PromptShown(); }, kWaitMs)) << Described();
    Type(QStringLiteral("echo TERM=$TERM\r"));
    ASSERT_TRUE(WaitFor(QStringLiteral("TERM=vt220"))) << Described();

    Type(QStringLiteral("clear; tput cup 10 20; printf X; tput cup 5 5; printf 'Yzzzz'; "
                        "tput cup 5 6; tput el; tput csr 15 17; tput cup 15 0; printf 'one'; "
                        "tput cup 16 0; printf 'two'; tput cup 17 0; printf 'three\\n'; "
                        "tput csr 0 23; tput cup 20 0\r"));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return PromptShown() && session->CursorAddress() / kVtPeerColumns == 20; }, kWaitMs))
        << Described();

    QStringList expected(kVtPeerRows);
    expected[5] = QStringLiteral("     Y");
    expected[10] = QStringLiteral("                    X");
    // The line feed at the region's bottom scrolled rows 15-17 only.
    expected[15] = QStringLiteral("two");
    expected[16] = QStringLiteral("three");
    const QStringList screen = Screen();
    for (int row = 0; row < kVtPeerRows; ++row) {
        if (row == 20)
            EXPECT_TRUE(PromptShown()) << Described();
        else
            EXPECT_EQ(screen[row].toStdString(), expected[row].toStdString())
                << "row " << row << "\n" << Described();
    }
}

// A UTF-8 session on bash with a UTF-8 locale: text the host prints shows in the cells, the DDE
// screen text and the text copies take; a typed é reaches the shell as its two UTF-8 bytes; and
// Alt+b and Ctrl+Left, which the keyboard map leaves alone, reach readline as word movements.
class VtUtf8PeerTest : public VtPeerTest
{
protected:
    void StartBash()
    {
        bed.profile->ANSICodePage = 65001;
        Start(QStringLiteral("bash"));
        ASSERT_TRUE(platform::pumpUntil([&] { return PromptShown(); }, kWaitMs)) << Described();
        // A prompt of its own: the distribution's shows the user, the machine and the current
        // folder, whose lengths would decide where typed lines wrap.
        Type(QStringLiteral("export LANG=C.UTF-8 PS1='$ '; clear\r"));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return PromptShown() && session->CursorAddress() < kVtPeerColumns; }, kWaitMs))
            << Described();
    }
    // A key as the view hands it on (a cursor key is an extended key): the map must leave it
    // alone.
    void Press(int virtualKey, std::uint8_t modifiers, const QString& text)
    {
        const unsigned flags = virtualKey == platform::VK_LEFT ? 0x100 : 0;
        const std::uint8_t composed = CTermoraStatic::ComposeModifierState(
            std::uint16_t(virtualKey), std::uint16_t(flags), modifiers, false);
        ASSERT_EQ(session->Keys().LookupKeyMapping(virtualKey, flags, composed), -1);
        ASSERT_NE(session->Keys().SendUnmappedKey(virtualKey, modifiers, text), 0);
    }
};

TEST_F(VtUtf8PeerTest, HostTextShowsInTheCellsTheDdeTextAndTheLog)
{
    StartBash();
    Type(QStringLiteral("printf '\\303\\251t\\342\\202\\254 \\342\\224\\214\\342\\224\\200\\342\\224"
                        "\\220 \\346\\227\\245\\346\\234\\254 e\\314\\201 end\\n'\r"));
    const QString expected = QString::fromUtf16(u"\u00e9t\u20ac \u250c\u2500\u2510 \u65e5\u672c e\u0301 end");
    // The output stands below the command line, which the screen's width may have wrapped.
    int outputRow = -1;
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            for (int row = 1; row < session->Rows() && outputRow < 0; ++row)
                if (Row(row) == expected)
                    outputRow = row;
            return outputRow >= 0;
        },
        kWaitMs))
        << Described();
    // The DDE item PS as Unicode text (its terminating zero dropped), one character a cell: a
    // wide character's second cell a blank, a combining sequence composed.
    const QString cells = QString::fromUtf16(u"\u00e9t\u20ac \u250c\u2500\u2510 \u65e5 \u672c  \u00e9 end");
    const std::optional<QByteArray> ps =
        session->Dde().Request(platform::dde::CF_UNICODETEXT, QStringLiteral("PS"), QString(), 0);
    ASSERT_TRUE(ps.has_value());
    const QString screenText = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(ps->constData()), ps->size() / 2 - 1);
    EXPECT_TRUE(screenText.contains(cells)) << screenText.toStdString();
    // The text routine copies take: the characters whole.
    ScreenTextArea area;
    area.flags = int(screentext::kWholeCharacters);
    area.top = outputRow;
    area.width = kVtPeerColumns;
    area.height = 1;
    session->Personality().GetText(*session, area);
    EXPECT_EQ(area.text.trimmed(), expected);
}

TEST_F(VtUtf8PeerTest, ATypedAccentReachesTheShellAsUtf8)
{
    StartBash();
    // Typed once bash has run the line: the terminal is back in line mode, where Return ends the
    // line read waits for (typed while the line editor still holds it raw, it would not).
    Type(QStringLiteral("echo read\"\"ing; read x; printf %s \"$x\" | od -An -tx1\r"));
    ASSERT_TRUE(WaitFor(QStringLiteral("\nreading"))) << Described();
    Type(QString::fromUtf16(u"\u00e9\r"));
    ASSERT_TRUE(WaitFor(QStringLiteral(" c3 a9"))) << Described();
}

TEST_F(VtUtf8PeerTest, AltBAndCtrlLeftReachReadline)
{
    StartBash();
    Type(QStringLiteral("echo abc def"));
    Press('B', platform::KeyModAlt, QStringLiteral("b"));
    Type(QStringLiteral("X"));
    Press(platform::VK_LEFT, platform::KeyModCtrl, QString());
    Type(QStringLiteral("Y\r"));
    ASSERT_TRUE(WaitFor(QStringLiteral("\nabc YXdef"))) << Described();
}

} // namespace
