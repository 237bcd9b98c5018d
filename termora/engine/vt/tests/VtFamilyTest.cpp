// The character families on their own, against a recorder of the session's services: reset, host
// data up to the next IAC, what the modes and margins do to writing, wrapping and scrolling, typed
// characters, and row text. Byte sequences through a real session are fixture files in
// termora/engine/tests/data/vt/.
#include "termora/engine/vt/VtFamily.h"

#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using testsupport::SessionServicesRecorder;

class VtFamilyTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }

    void Reset()
    {
        vt.Reset();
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
    QStringList Screen() const
    {
        QStringList rows;
        for (int row = 0; row < session.rows; ++row)
            rows.append(Row(row));
        return rows;
    }

    SessionServicesRecorder session;
    VtFamily vt {session};
};

TEST_F(VtFamilyTest, ResetGivesABlankScreenAndPowerOnState)
{
    SessionServicesRecorder tall(30, 132);
    VtFamily family(tall);
    family.State().topMargin = 3;
    family.State().cursorRow = 5;
    family.State().autowrap = true;
    family.Reset();
    EXPECT_EQ(tall.TakeLog(), QStringList{"clear"});
    ASSERT_EQ(tall.cells.size(), std::size_t(30 * 132));
    for (const ScreenCell& cell : tall.cells) {
        ASSERT_EQ(cell.character, ' ');
        ASSERT_EQ(cell.foreground, 2);
        ASSERT_EQ(cell.background, 0);
    }
    EXPECT_EQ(family.State().topMargin, 0);
    EXPECT_EQ(family.State().bottomMargin, 29);
    EXPECT_EQ(family.State().cursorRow, 0);
    EXPECT_FALSE(family.State().autowrap);
}

TEST_F(VtFamilyTest, HostDataHidesTheCaretThenPlacesItAndRepaints)
{
    vt.State().foreground = 5;
    vt.State().rendition = 0x80;
    EXPECT_EQ(Host(QByteArray("Hello \xE9t\xE9", 9)), 9);
    EXPECT_EQ(session.TakeLog(), (QStringList{"hide caret", "cursor 0,9", "invalidate"}));
    EXPECT_TRUE(session.screenChanged);
    EXPECT_EQ(Row(0), QString::fromUtf8("Hello été"));
    const ScreenCell& cell = session.cells[6];
    EXPECT_EQ(cell.character, 0xE9);
    EXPECT_EQ(cell.foreground, 5);
    EXPECT_EQ(cell.attribute, 0x80);
}

TEST_F(VtFamilyTest, HostDataStopsBeforeTheNextIac)
{
    // Data before a Telnet command: the count before it.
    EXPECT_EQ(Host(QByteArray("ab\xff\xfb\x01", 5)), 2);
    EXPECT_EQ(Row(0), QStringLiteral("ab"));
    // A command at the first byte is the Telnet parser's.
    session.TakeLog();
    EXPECT_EQ(Host(QByteArray("\xff\xfb\x01", 3)), 0);
    EXPECT_EQ(Host(QByteArray("\xff", 1)), 0);
    EXPECT_EQ(session.TakeLog(), QStringList());
    // A doubled 0xFF is one data byte.
    EXPECT_EQ(Host(QByteArray("\xff\xff", 2)), 2);
    EXPECT_EQ(session.cells[2].character, 0xFF);
    EXPECT_EQ(vt.State().cursorColumn, 3);
    EXPECT_EQ(Host(QByteArray("\xff\xff" "cd", 4)), 2);
    EXPECT_EQ(Row(0), QString::fromUtf8("abÿÿ"));
    EXPECT_EQ(Host(QByteArray()), 0);
}

TEST_F(VtFamilyTest, HostDataBeforeTheScreenIsClearedWritesNothing)
{
    // The session routes host data to the family before any family is installed.
    SessionServicesRecorder bare;
    VtFamily family(bare);
    const QByteArray text("ab\r\n\a");
    EXPECT_EQ(family.HostData(int(text.size()), reinterpret_cast<const std::uint8_t*>(text.data())),
              int(text.size()));
    EXPECT_TRUE(bare.cells.empty());
    EXPECT_EQ(bare.TakeLog(), (QStringList{"hide caret", "cursor 0,0", "invalidate"}));
    EXPECT_EQ(family.RowText(0), QString());
}

TEST_F(VtFamilyTest, BellRingsWithoutWriting)
{
    Host("a\ab");
    EXPECT_EQ(session.TakeLog(), (QStringList{"hide caret", "bell", "cursor 0,2", "invalidate"}));
    EXPECT_EQ(Row(0), QStringLiteral("ab"));
}

TEST_F(VtFamilyTest, TheEightyFirstCharacterWrapsOnlyWithAutowrapOrLineWrap)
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
        {"Enable line wrap", false, termopt::LineWrap, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.terminalOptions = c.terminalOptions;
        Reset();
        vt.State().autowrap = c.autowrap;
        Host(line);
        EXPECT_EQ(vt.State().cursorRow, 0);
        EXPECT_EQ(vt.State().cursorColumn, 80); // pending wrap
        EXPECT_EQ(session.CursorAddress(), 79);
        Host("yz");
        if (c.wraps) {
            EXPECT_EQ(Row(0), QString(line));
            EXPECT_EQ(Row(1), QStringLiteral("yz"));
            EXPECT_EQ(vt.State().cursorRow, 1);
            EXPECT_EQ(vt.State().cursorColumn, 2);
        } else {
            EXPECT_EQ(Row(0), QString(79, u'x') + u'z');
            EXPECT_EQ(Row(1), QString());
            EXPECT_EQ(vt.State().cursorRow, 0);
            EXPECT_EQ(vt.State().cursorColumn, 80);
        }
    }
}

TEST_F(VtFamilyTest, NewLineModeReturnsToTheFirstColumn)
{
    vt.State().newLineMode = true;
    Host("ab\ncd");
    EXPECT_EQ(Screen().mid(0, 2), (QStringList{"ab", "cd"}));
    EXPECT_EQ(session.CursorAddress(), 82);
}

TEST_F(VtFamilyTest, LineFeedAtTheBottomScrollsInABlankRowOfTheCurrentColours)
{
    for (int row = 0; row < 24; ++row)
        Host((row ? "\r\nL" : "L") + QByteArray::number(row));
    vt.State().background = 7;
    Host("\n");
    EXPECT_EQ(Row(0), QStringLiteral("L1"));
    EXPECT_EQ(Row(22), QStringLiteral("L23"));
    EXPECT_EQ(Row(23), QString());
    EXPECT_EQ(session.cells[23 * 80].background, 7);
    EXPECT_EQ(session.cells[22 * 80].background, 0);
    EXPECT_EQ(vt.State().cursorRow, 23);
}

TEST_F(VtFamilyTest, OnlyTheScrollRegionScrolls)
{
    Host("r0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6");
    vt.State().topMargin = 2;
    vt.State().bottomMargin = 4;
    vt.State().cursorRow = 4;
    Host("\n");
    EXPECT_EQ(Screen().mid(0, 7), (QStringList{"r0", "r1", "r3", "r4", "", "r5", "r6"}));
    EXPECT_EQ(vt.State().cursorRow, 4);

    // Below the region a line feed moves down, and stops at the last row.
    vt.State().cursorRow = 22;
    Host("\n\n\n");
    EXPECT_EQ(vt.State().cursorRow, 23);
    EXPECT_EQ(Row(2), QStringLiteral("r3"));
}

TEST_F(VtFamilyTest, TypedCharactersGoToTheHostInTheAnsiCodePage)
{
    struct
    {
        char16_t character;
        int codePage;
        const char* sent;
    } cases[] = {
        {u'a', 1252, "send 61"},
        {u'\r', 1252, "send 0d"},
        {u'\u20ac', 1252, "send 80"},
        {u'\u00ff', 1252, "send ff ff"}, // Telnet data: 0xFF doubled
        {u'\u0439', 1251, "send e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.character));
        session.ansiCodePage = c.codePage;
        EXPECT_EQ(vt.Character(c.character), 1);
        EXPECT_EQ(session.TakeLog(), QStringList{c.sent});
    }
    // Nothing is written locally: the host echoes.
    EXPECT_EQ(Row(0), QString());
}

TEST_F(VtFamilyTest, RowTextReadsTheCellsInTheAnsiCodePageWithControlsAsBlanks)
{
    session.ansiCodePage = 1251;
    session.cells[0].character = 0xE9;
    session.cells[1].character = 0x01;
    session.cells[2].character = 'z';
    EXPECT_EQ(Row(0), QString::fromUtf8("й z"));
    EXPECT_EQ(vt.RowText(0).size(), 80);
    EXPECT_EQ(vt.RowText(-1), QString());
    EXPECT_EQ(vt.RowText(24), QString());
}

} // namespace
