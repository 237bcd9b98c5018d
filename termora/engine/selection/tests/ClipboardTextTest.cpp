// The copied text and its Rich Text Format block, byte for byte.
#include "termora/engine/selection/ClipboardText.h"

#include <gtest/gtest.h>

namespace {

// Checks the clipboard text helpers on fixed strings: the RTF block is compared after its constant
// header, which this helper cuts off, and the plain text rules are compared whole.
QByteArray rtfBody(const QByteArray& rtf)
{
    return rtf.mid(121);
}

TEST(ClipboardText, HeaderIsTheCourierBlockOf121Bytes)
{
    const QByteArray rtf = ClipboardText::Rtf(QString());
    // The other RTF checks cut at this length, so a header of another size would shift every
    // expected body.
    ASSERT_EQ(qstrlen(ClipboardText::kRtfHeader), 121u);
    EXPECT_TRUE(rtf.startsWith(QByteArray(ClipboardText::kRtfHeader)));
    EXPECT_EQ(rtfBody(rtf), QByteArray("\\par }\r\n"));
}

// Worked values: U+20AC is 8364; U+FFFD is 65533 - 65536 = -3; U+8000 is 32768 - 65536 = -32768.
// The "?" after each number is the substitute for readers without Unicode.
TEST(ClipboardText, RtfEscapesBracesAndBackslashesAndWritesWideCharactersSigned)
{
    struct Case
    {
        QString text;
        QByteArray body;
    } cases[] = {
        {QStringLiteral("a{b}c\\d"), "a\\{b\\}c\\\\d\\par }\r\n"},
        {QStringLiteral("\u20AC1"), "\\u8364?1\\par }\r\n"},
        // Above 32767 the value is RTF's signed 16-bit number.
        {QStringLiteral("\uFFFD\u8000"), "\\u-3?\\u-32768?\\par }\r\n"},
        // Latin-1 characters are their byte.
        {QStringLiteral("\u00E9"), "\xE9\\par }\r\n"},
        {QStringLiteral("ab\r\ncd"), "ab\r\n\\par cd\\par }\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtfBody(ClipboardText::Rtf(c.text)), c.body) << c.text.toStdString();
}

TEST(ClipboardText, FinalLineEndAndTrailingWhiteSpace)
{
    // Without trimming only the last CR LF goes; blanks before it stay.
    EXPECT_EQ(ClipboardText::FromCells(QStringLiteral("ab \r\ncd  \r\n"), false),
              QStringLiteral("ab \r\ncd  "));
    // Trimming runs back across line ends, so a blank last row vanishes too.
    EXPECT_EQ(ClipboardText::FromCells(QStringLiteral("ab \r\n \t \r\n"), true), QStringLiteral("ab"));
}

TEST(ClipboardText, AppendedCopyHasALineEndUnlessTheOptionSaysNone)
{
    EXPECT_EQ(ClipboardText::Appended(QStringLiteral("old"), QStringLiteral("new"), false),
              QStringLiteral("old\r\nnew"));
    EXPECT_EQ(ClipboardText::Appended(QStringLiteral("old"), QStringLiteral("new"), true),
              QStringLiteral("oldnew"));
    // With nothing to append to, no line end is put in front.
    EXPECT_EQ(ClipboardText::Appended(QString(), QStringLiteral("new"), false), QStringLiteral("new"));
}

} // namespace
