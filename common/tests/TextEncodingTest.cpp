/*
 * Checks the text conversions against fixed expected values: UTF-16 text to code page bytes, bytes
 * or text to Base64, percent escapes to characters, and the charset class of a text. Where a test
 * walks a table, the trace set in its loop names the failing row. The tests share no state, so
 * their order does not matter.
 */
#include "common/TextEncoding.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TextEncodingTest, WideToMultiByte)
{
    const struct
    {
        QString text;
        unsigned codePage;
        QByteArray bytes;
    } cases[] = {
        {u"é€"_s, 0, "\xE9\x80"},
        {u"é€"_s, 1252, "\xE9\x80"},
        {u"Š‰ÿ"_s, 1252, "\x8A\x89\xFF"},
        {u"é€"_s, 65001, "\xC3\xA9\xE2\x82\xAC"},
        {u"a漢b"_s, 1252, "a?b"},        // not in the code page
        {u"a😀b"_s, 1252, "a?b"},        // one character, one '?'
        {u"a€b"_s, 437, "a?b"},
        {u"é"_s, 437, "\x82"},
        {u"Ж"_s, 1251, "\xC6"},
        {u"漢字"_s, 932, "\x8A\xBF\x8E\x9A"},
        {u"a"_s + QChar(0xD800) + u"b"_s, 65001, "a?b"}, // lone surrogate
        {u"abc"_s, 4242, QByteArray()},  // unknown code page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.codePage));
        EXPECT_EQ(WideToMultiByte(c.text, c.codePage), c.bytes);
    }
}

TEST(TextEncodingTest, WideToMultiByteOfEmptyTextIsATerminatedEmptyString)
{
    const QByteArray bytes = WideToMultiByte(QString(), 0);
    EXPECT_EQ(bytes.size(), 0);
    // Asserted, not just expected, because the next line reads through this pointer.
    ASSERT_NE(bytes.constData(), nullptr);
    EXPECT_EQ(bytes.constData()[0], '\0');
}

TEST(TextEncodingTest, Base64WithoutLineBreaks)
{
    // RFC 4648, section 10.
    const struct
    {
        // The last row passes its length because it starts with a NUL, where a plain literal would
        // end. Its result holds both / and +, the two characters in which the URL-safe alphabet
        // differs.
        QByteArray bytes;
        QString encoded;
    } cases[] = {
        {"", u""_s},
        {"f", u"Zg=="_s},
        {"fo", u"Zm8="_s},
        {"foo", u"Zm9v"_s},
        {"foob", u"Zm9vYg=="_s},
        {"fooba", u"Zm9vYmE="_s},
        {"foobar", u"Zm9vYmFy"_s},
        {"abc", u"YWJj"_s},
        {QByteArray("\x00\xFF\xFE\x3F", 4), u"AP/+Pw=="_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(Base64Encode(c.bytes, false), c.encoded);
        EXPECT_EQ(Base64Encode(c.bytes, true), c.encoded); // all shorter than a line
    }
}

TEST(TextEncodingTest, Base64LineBreaksFollowEvery76Characters)
{
    const QByteArray bytes(200, 'x');
    const QString plain = Base64Encode(bytes, false);
    const struct
    {
        // Input bytes, not characters: 57 bytes are 19 groups of three, so 76 characters, one full
        // line. A full line gets its CR LF even at the very end; a shorter last line gets none, as
        // 58 bytes show.
        qsizetype count;
        QString encoded;
    } cases[] = {
        {57, plain.left(76) + u"\r\n"_s},
        {56, plain.left(72) + u"eHg="_s + u"\r\n"_s}, // the padding ends the line
        {58, plain.left(76) + u"\r\n"_s + u"eA=="_s},
        {114, plain.left(76) + u"\r\n"_s + plain.mid(76, 76) + u"\r\n"_s},
        {115, plain.left(76) + u"\r\n"_s + plain.mid(76, 76) + u"\r\n"_s + u"eA=="_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Base64Encode(QByteArrayView(bytes).first(c.count), true), c.encoded);
    }
}

// The 14 characters become 14 bytes and so 20 characters with one =. UTF-8 would need two bytes
// for ä and three for €, giving another result.
TEST(TextEncodingTest, Base64EncodeStringUsesTheAnsiCodePage)
{
    // "user:p" E4 "ssw" F6 "rd" 80 in Windows-1252.
    EXPECT_EQ(Base64EncodeString(u"user:pässwörd€"_s, false), u"dXNlcjpw5HNzd/ZyZIA="_s);
    EXPECT_EQ(Base64EncodeString(u"Aladdin:open sesame"_s, false),
              u"QWxhZGRpbjpvcGVuIHNlc2FtZQ=="_s);
}

TEST(TextEncodingTest, PercentDecode)
{
    const struct
    {
        // A % without two hex digits after it stays, and the scan goes on at the next character:
        // %%41 keeps the first % and decodes %41 to A.
        QString text;
        QString decoded;
    } cases[] = {
        {u"a%41b"_s, u"aAb"_s},
        {u"a%2Xb"_s, u"a%2Xb"_s},
        {u"%7e%7E"_s, u"~~"_s},
        {u"%E9"_s, u"\u00E9"_s},
        {u"%C3%A9"_s, u"\u00C3\u00A9"_s}, // byte by byte, no UTF-8 decoding
        {u"50%"_s, u"50%"_s},
        {u"%4"_s, u"%4"_s},
        {u"%%41"_s, u"%A"_s},
        {u"%2541"_s, u"%41"_s},           // decoded once
        {u"%00"_s, QString(QChar(0))},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PercentDecode(c.text), c.decoded);
    }
}

// The highest code point decides, wherever it stands, so € gives 4 although code page 1252 has a
// byte for it.
TEST(TextEncodingTest, GetCharsetClass)
{
    EXPECT_EQ(GetCharsetClass(u""), 1);
    EXPECT_EQ(GetCharsetClass(u"plain \x7F"), 1);
    EXPECT_EQ(GetCharsetClass(u"caf\u00E9"), 2);
    EXPECT_EQ(GetCharsetClass(u"\u00FF"), 2);
    EXPECT_EQ(GetCharsetClass(u"\u0100"), 4);
    EXPECT_EQ(GetCharsetClass(u"\u20AC and \u00E9"), 4);
    EXPECT_EQ(GetCharsetClass(u"\u00E9 then \u20AC"), 4);
}

} // namespace
