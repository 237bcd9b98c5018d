/*
 * Checks conversion between byte strings and QString by code page number, in both directions, and
 * the lead-byte test for double-byte code pages. The round-trip tests convert one way and back and
 * compare with the start, so a loss in either direction shows. The last test ties the two halves
 * together: a byte that begins a pair fromBytes decodes to one character must also pass
 * isLeadByte. The tests share no state and need no order.
 */
#include "common/CodePageConverter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(CodePageConverterTest, AnsiCodePageCoversAllBytes)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    // Code page 0 must give the same results as 1252, in both directions.
    for (const unsigned codePage : {0u, 1252u}) {
        SCOPED_TRACE(codePage);
        const QString text = CodePageConverter::fromBytes(all, codePage);
        // An assertion, since the indexes below, up to 0xE9, would run past the end of a shorter
        // text.
        ASSERT_EQ(text.size(), 256);
        EXPECT_EQ(text[0x80], QChar(0x20AC));
        EXPECT_EQ(text[0x9F], QChar(0x0178));
        // The bytes Windows-1252 leaves undefined come back as the C1 control of the same value.
        for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            EXPECT_EQ(text[undefined], QChar(undefined));
        EXPECT_EQ(text[0xE9], QChar(0xE9));
        EXPECT_EQ(CodePageConverter::toBytes(text, codePage), all);
    }
}

TEST(CodePageConverterTest, AnsiCodePageHasNoOtherC1Controls)
{
    // In 1252 the byte 0x80 is the euro sign, so U+0080 has no byte of its own and turns into '?',
    // unlike U+0081, which maps to 0x81.
    EXPECT_EQ(CodePageConverter::toBytes(QString(QChar(0x80)), 1252), "?");
}

TEST(CodePageConverterTest, RoundTripsThroughOtherCodePages)
{
    const struct
    {
        unsigned codePage;
        QString text;
    } cases[] = {
        {65001, u"Grüße, 漢字 😀"_s},
        {932, u"漢字かな"_s},
        {936, u"汉字"_s},
        {949, u"한국어"_s},
        {950, u"漢字"_s},
        {1250, u"Łódź"_s},
        {1251, u"Привет"_s},
        {437, u"é½░"_s},
        {28605, u"€uro"_s},
        {1200, u"wide 😀"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const QByteArray bytes = CodePageConverter::toBytes(c.text, c.codePage);
        // An unknown code page gives an empty result, so this tells a missing code page from a
        // wrong conversion.
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(CodePageConverter::fromBytes(bytes, c.codePage), c.text);
    }
}

TEST(CodePageConverterTest, InvalidBytesBecomeReplacementCharacters)
{
    // The literal is split because 'b' is a hex digit and would otherwise be taken into the \xFF
    // escape.
    EXPECT_EQ(CodePageConverter::fromBytes("a\xFF" "b", 65001), u"a\uFFFDb"_s);
    // A lead byte without its trail byte at the end.
    EXPECT_EQ(CodePageConverter::fromBytes("a\x8A", 932), u"a\uFFFD"_s);
}

TEST(CodePageConverterTest, UnknownCodePageGivesNothing)
{
    EXPECT_TRUE(CodePageConverter::toBytes(u"abc"_s, 4242).isEmpty());
    EXPECT_TRUE(CodePageConverter::fromBytes("abc", 4242).isEmpty());
}

TEST(CodePageConverterTest, LeadBytesOfDoubleByteCodePages)
{
    // The bytes sit on both sides of each range's edges: for 932 the lead bytes are 0x81 to 0x9F
    // and 0xE0 to 0xFC. In 65001, 0xC3 starts a multi-byte sequence but is still no lead byte.
    const struct
    {
        unsigned codePage;
        unsigned char byte;
        bool lead;
    } cases[] = {
        {932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false},
        {932, 0xB1, false}, // half-width katakana stands alone
        {932, 0xDF, false}, {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false},
        {936, 0x80, false}, {936, 0x81, true},  {936, 0xFE, true},  {936, 0xFF, false},
        {949, 0x41, false}, {949, 0x81, true},  {949, 0xFE, true},  {949, 0xFF, false},
        {950, 0x7F, false}, {950, 0x81, true},  {950, 0xFE, true},  {950, 0xFF, false},
        {1252, 0x81, false}, {0, 0xE0, false}, {65001, 0xC3, false},
    };
    for (const auto& c : cases) {
        // The code page is streamed before std::hex so that it stays decimal; the cast prints the
        // byte as a number, not as a character.
        SCOPED_TRACE(testing::Message() << c.codePage << " 0x" << std::hex << int(c.byte));
        EXPECT_EQ(CodePageConverter::isLeadByte(c.codePage, c.byte), c.lead);
    }
}

TEST(CodePageConverterTest, EveryPairStartTheConverterKnowsIsALeadByte)
{
    // The converter's tables know fewer double-byte rows than the system's code pages, so this only
    // checks one way: a byte that starts a two-byte character there must count as a lead byte.
    for (const unsigned codePage : {932u, 936u, 949u, 950u}) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            bool startsPair = false;
            for (int trail = 0x40; trail <= 0xFE && !startsPair; ++trail) {
                const char pair[] = {static_cast<char>(byte), static_cast<char>(trail)};
                // The length is passed because the array has no terminating null.
                const QString text = CodePageConverter::fromBytes(QByteArray(pair, 2), codePage);
                // Two single-byte characters give a size of 2: in 932, 0xB1 0x41 is a katakana and
                // an 'A'. A lone U+FFFD is a rejected pair, not a character.
                startsPair = text.size() == 1 && text[0] != QChar(0xFFFD);
            }
            if (startsPair) {
                SCOPED_TRACE(testing::Message() << codePage << " 0x" << std::hex << byte);
                EXPECT_TRUE(
                    CodePageConverter::isLeadByte(codePage, static_cast<unsigned char>(byte)));
            }
        }
    }
}

} // namespace
