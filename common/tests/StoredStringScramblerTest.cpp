#include "common/StoredStringScrambler.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(StoredStringScramblerTest, KnownGroupPinsAlphabetAndByteOrder)
{
    // "abc" -> bytes 61 62 63 00 (the terminating zero fills the group) -> little-endian number
    // 0x00636261 = 6513249 = 27*62^3 + 20*62^2 + 24*62 + 25 -> digits 0 0 0 27 20 24 25
    // -> "000RKOP" with the alphabet 0-9 A-Z a-z.
    EXPECT_EQ(ScrambleStoredString(QStringLiteral("abc")), QStringLiteral("000RKOP"));
    EXPECT_EQ(UnscrambleStoredString(QStringLiteral("000RKOP")), QStringLiteral("abc"));
}

TEST(StoredStringScramblerTest, RoundTripsEveryLengthOfGroup)
{
    // Non-ASCII characters of Windows-1252 (ä, ö, €, ÿ) are one byte each.
    const QString source = QStringLiteral("pä€sÿwörd");
    static const QRegularExpression alphabet(QStringLiteral("^[0-9A-Za-z]*$"));
    for (qsizetype length = 0; length <= source.size(); ++length) {
        const QString text = source.left(length);
        SCOPED_TRACE(text.toStdString());
        const QString scrambled = ScrambleStoredString(text);
        EXPECT_EQ(scrambled.size(), 7 * ((length + 3) / 4));
        EXPECT_TRUE(alphabet.match(scrambled).hasMatch()) << scrambled.toStdString();
        EXPECT_EQ(UnscrambleStoredString(scrambled), text);
    }
}

TEST(StoredStringScramblerTest, UnscramblingTakesCompleteValidGroupsOnly)
{
    struct Case
    {
        QString scrambled;
        QString text;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("000RKO"), QString()},            // no complete group
        {QStringLiteral("000RKOPxy"), QStringLiteral("abc")}, // the incomplete tail is ignored
        {QStringLiteral("000RKO!"), QString()},           // not a digit of the alphabet
        {QStringLiteral("zzzzzzz"), QString()},           // above 32 bits
        {QStringLiteral("0000000000RKOP"), QString()},    // a zero byte ends the text at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrambled.toStdString());
        EXPECT_EQ(UnscrambleStoredString(c.scrambled), c.text);
    }
}

} // namespace
