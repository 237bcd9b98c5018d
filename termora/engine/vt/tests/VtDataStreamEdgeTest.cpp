// Edges of the character families' data stream: the scroll region across a resize, host strings
// in multibyte code pages, numbered OSC strings without a text, and a double-byte character on a
// screen too narrow for it.
#include "termora/engine/vt/tests/VtFixture.h"

namespace {

using VtDataStreamEdge = VtFixture;

TEST_F(VtDataStreamEdge, ATallerScreenScrollsAllItsRowsUnlessTheHostSetARegion)
{
    session.scrollBackCapacity = 10;
    Install(259);
    for (int line = 0; line < 24; ++line)
        Host((line ? "\r\nL" : "L") + QByteArray::number(line));
    ASSERT_TRUE(vt.SetScreenSize(30, 80));
    EXPECT_EQ(vt.State().bottomMargin, 29);
    // The output goes on down to the new last row.
    Host("\r\nnext\r\n\r\n\r\n\r\n\r\nlast");
    EXPECT_EQ(vt.State().cursorRow, 29);
    EXPECT_EQ(Row(24), QStringLiteral("next"));
    EXPECT_EQ(Row(29), QStringLiteral("last"));

    // A region the host set stays where it was.
    Host("\x1b[3;10r");
    ASSERT_TRUE(vt.SetScreenSize(40, 80));
    EXPECT_EQ(vt.State().topMargin, 2);
    EXPECT_EQ(vt.State().bottomMargin, 9);
}

struct VtTitleCase
{
    int codePage;
    QByteArray bytes;
    QString title;
};

TEST_F(VtDataStreamEdge, ByteNineCOfAMultibyteCharacterDoesNotEndATitle)
{
    const VtTitleCase cases[] = {
        // U+201C and U+041C end in 0x9C.
        {65001, "\x1b]0;a\xe2\x80\x9c" "b\xd0\x9c\x07", QString::fromUtf8("a\xe2\x80\x9c" "b\xd0\x9c")},
        // Shift-JIS 0x81 0x9C is a black circle.
        {932, "\x1b]2;\x81\x9c" "x\x07", QString::fromUtf8("\xe2\x97\x8f" "x")},
        // After a whole double-byte character 0x9C ends the string again (VT220 8-bit ST).
        {932, "\x1b]2;\x81\x9c\x9c" "y", QString::fromUtf8("\xe2\x97\x8f")},
        {1252, "\x1b]2;ab\x9c" "y", QStringLiteral("ab")},
    };
    for (const VtTitleCase& test : cases) {
        session.ansiCodePage = test.codePage;
        Install(260);
        Host(test.bytes);
        EXPECT_EQ(Logged(QStringLiteral("title ")),
                  QStringList {QStringLiteral("title \"%1\"").arg(test.title)})
            << test.bytes.toHex(' ').constData();
        EXPECT_EQ(vt.State().parseState, VtState::Ground) << test.bytes.toHex(' ').constData();
        EXPECT_EQ(Row(0), test.bytes.endsWith('y') ? QStringLiteral("y") : QString())
            << test.bytes.toHex(' ').constData();
    }
}

TEST_F(VtDataStreamEdge, NumberedOscStringsWithoutTextAreNoCommands)
{
    Install(259);
    // Colour resets programs send on their way out.
    for (const QByteArray& bytes : {QByteArray("\x1b]104\x07"), QByteArray("\x1b]112\x07"),
                                   QByteArray("\x1b]110\x1b\\"), QByteArray("\x1b]7\x07")}) {
        Host(bytes);
        EXPECT_EQ(Logged(QStringLiteral("host command")), QStringList())
            << bytes.toHex(' ').constData();
    }
    Host("\x1b]notepad\x07");
    EXPECT_EQ(Logged(QStringLiteral("host command")).size(), 1);
}

TEST(VtNarrowScreen, ADoubleWidthCharacterNeverReachesPastItsRow)
{
    testsupport::SessionServicesRecorder session(3, 1);
    session.ansiCodePage = 65001;
    VtFamily vt {session};
    vt.Install(259);
    const QByteArray bytes = "\x1b[?7h\xe4\xb8\xad" "a";
    vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(vt.Screen().Cell(row, 0).characterSet, 0) << row;
        EXPECT_NE(vt.Screen().Cell(row, 0).character, 0x00) << row;
    }
    EXPECT_EQ(vt.Screen().Cell(0, 0).character, 'a');
}

} // namespace
