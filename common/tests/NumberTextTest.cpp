/*
 * Checks the conversions between text and numbers or bytes: the decimal test, hex parsing to an
 * int, and hex to bytes in both directions. Most tests run a table of inputs through one function,
 * and SCOPED_TRACE names the row that failed. The last test feeds the output of BytesToHex into
 * HexToBytes, so the two must stay each other's inverse.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NumberTextTest, IsDecimalNumber)
{
    // A sign needs a digit after it, and a point is accepted only with allowPoint, at most once.
    // "1." passes because no digit has to follow the point.
    const struct
    {
        const char* text;
        bool allowPoint;
        bool number;
    } cases[] = {
        {"", false, false},     {"", true, false},      {"0", false, true},
        {"12345", false, true}, {"+12", false, true},   {"-12", false, true},
        {"-", false, false},    {"+", true, false},     {"+-1", false, false},
        {"1-", false, false},   {"1.5", true, true},    {"1.5", false, false},
        {"1.5.2", true, false}, {"-0.25", true, true},  {"1.", true, true},
        {" 1", false, false},   {"1 ", false, false},   {"1a", false, false},
        {"0x1F", false, false}, {"10.0.0.1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.allowPoint ? " with point" : ""));
        EXPECT_EQ(IsDecimalNumber(QString::fromLatin1(c.text), c.allowPoint), c.number);
        // The variant for char text must give the same answer as the QString one for every row.
        EXPECT_EQ(IsDecimalNumberA(c.text, c.allowPoint), c.number);
    }
}

TEST(NumberTextTest, OnlyAsciiDigitsCount)
{
    EXPECT_FALSE(IsDecimalNumber(u"\u0661\u0662", false)); // Arabic-Indic digits
    EXPECT_FALSE(IsDecimalNumber(u"\uFF11", false));       // full-width one
}

TEST(NumberTextTest, ParseHex)
{
    // -1 is the answer for any foreign character, but also the wrapped value of FFFFFFFF.
    // 100000001 is 2^32 + 1, so only the 1 is left.
    const struct
    {
        QString text;
        int value;
    } cases[] = {
        {u""_s, 0},
        {u"0"_s, 0},
        {u"1f"_s, 0x1F},
        {u"1F"_s, 0x1F},
        {u"00aBcD"_s, 0xABCD},
        {u"7FFFFFFF"_s, 0x7FFFFFFF},
        {u"FFFFFFFF"_s, -1},         // wraps in 32 bits
        {u"100000001"_s, 1},
        {u"1g"_s, -1},
        {u"0x1F"_s, -1},
        {u" 1"_s, -1},
        {u"\uFF21"_s, -1},           // full-width A
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseHex(c.text), c.value);
    }
}

TEST(NumberTextTest, ParseHexCountReadsOnlyTheRun)
{
    // The view's length sets the end: two characters give 1F = 31, the third takes in a z and
    // fails, none gives 0.
    const QString text = u"1Fzz"_s;
    EXPECT_EQ(ParseHexCount(QStringView(text.constData(), 2)), 0x1F);
    EXPECT_EQ(ParseHexCount(QStringView(text.constData(), 3)), -1);
    EXPECT_EQ(ParseHexCount(QStringView(text.constData(), 0)), 0);
}

TEST(NumberTextTest, HexToBytes)
{
    const struct
    {
        QString text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {u"1b5B"_s, QByteArray("\x1B\x5B")},
        {u"00FF7f"_s, QByteArray("\x00\xFF\x7F", 3)},
        {u"abc"_s, std::nullopt},   // odd count
        {u""_s, std::nullopt},      // nothing
        {u"1G"_s, std::nullopt},
        {u"1 2B"_s, std::nullopt},
        {u"0x1B"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(HexToBytes(c.text), c.bytes);
    }
}

TEST(NumberTextTest, BytesToHexAndBack)
{
    EXPECT_EQ(BytesToHex(QByteArray()), QString());
    // The length 4 is passed because the data starts with a zero byte, where a plain C string
    // would end.
    EXPECT_EQ(BytesToHex(QByteArray("\x00\x0A\xAB\xFF", 4)), u"000AABFF"_s);

    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString hex = BytesToHex(all);
    EXPECT_EQ(hex.size(), 512);
    EXPECT_EQ(HexToBytes(hex), all);
    // Hex is written in upper case but read in either case.
    EXPECT_EQ(HexToBytes(hex.toLower()), all);
}

} // namespace
