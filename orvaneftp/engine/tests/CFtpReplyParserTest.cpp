// The reply parser: where replies end, what each line's code is, and how bytes split over reads
// or packed into one read come out.

#include "orvaneftp/engine/protocol/CFtpReplyParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the test keeps of one finished reply: the code given on the line that ended it, and the
// text of the reply's first line.
struct ParserParsedReply
{
    int code;
    QByteArray firstLine;
};

struct ParserReplyCase
{
    const char* name;
    // Each element is one Feed call, so the cuts between elements are where the reads split.
    std::vector<QByteArray> reads;
    std::vector<ParserParsedReply> replies;
    int lines; // every complete line, final or not
};

class CFtpReplyParserCases : public ::testing::TestWithParam<ParserReplyCase>
{
};

TEST_P(CFtpReplyParserCases, FindsEachReplyOnceWhenItsLastLineIsComplete)
{
    CFtpReplyParser parser;
    std::vector<ParserParsedReply> replies;
    int lines = 0;
    for (const QByteArray& read : GetParam().reads) {
        parser.Feed(read);
        CFtpReplyParser::Line line;
        // One read can complete several lines or none, so Next runs until it returns false. For
        // "22", "0-a\r", "\n220 b" and "\r\n" the body runs zero, zero, one and one times: two
        // lines, one reply.
        while (parser.Next(line)) {
            ++lines;
            if (line.ends)
                replies.push_back({line.code, parser.FirstLine()});
        }
    }
    // A different count has to stop the test here, because the loop below indexes both vectors
    // with the same i.
    ASSERT_EQ(replies.size(), GetParam().replies.size());
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].code, GetParam().replies[i].code) << i;
        EXPECT_EQ(replies[i].firstLine, GetParam().replies[i].firstLine) << i;
    }
    EXPECT_EQ(lines, GetParam().lines);
}

// In the 211 case " MDTM" and "200 not the end" count as lines but cannot end a reply opened by
// "211-", so four lines give one reply. A bare "200" is a line too, yet ends nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, CFtpReplyParserCases,
    ::testing::Values(
        ParserReplyCase{"SingleLine", {"220 ready\r\n"}, {{220, "220 ready"}}, 1},
        ParserReplyCase{"MultiLine",
                  {"220-Welcome\r\n220-more\r\n220 ready\r\n"},
                  {{220, "220-Welcome"}},
                  3},
        ParserReplyCase{"MultiLineWithLinesThatLookFinal",
                  {"211-Features:\r\n MDTM\r\n200 not the end\r\n211 End\r\n"},
                  {{211, "211-Features:"}},
                  4},
        ParserReplyCase{"SplitOverReads",
                  {"22", "0-a\r", "\n220 b", "\r\n"},
                  {{220, "220-a"}},
                  2},
        ParserReplyCase{"TwoRepliesInOneRead",
                  {"331 pass\r\n230 in\r\n"},
                  {{331, "331 pass"}, {230, "230 in"}},
                  2},
        ParserReplyCase{"LoneLineFeedsKeepTheNextFirstCharacter",
                  {"220-a\n220 b\n331 c\n"},
                  {{220, "220-a"}, {331, "331 c"}},
                  3},
        ParserReplyCase{"CarriageReturnAloneIsText", {"200 a\rb\r\n"}, {{200, "200 a\rb"}}, 1},
        ParserReplyCase{"PartialLastLineWaits", {"200 ok\r\n150 open"}, {{200, "200 ok"}}, 1},
        ParserReplyCase{"NoCodeNoEnd", {"hello there\r\n   \r\n200\r\n"}, {}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CFtpReplyParser, LeadingCodeNeedsFourCharactersAndNoLeadingBlank)
{
    EXPECT_EQ(CFtpReplyParser::LeadingCode("550 no"), 550);
    // Three digits alone are no code: the fourth character is what tells a final line from a
    // continued one.
    EXPECT_EQ(CFtpReplyParser::LeadingCode("550"), 0);
    EXPECT_EQ(CFtpReplyParser::LeadingCode(" 550 no"), 0);
    EXPECT_EQ(CFtpReplyParser::LeadingCode("abcd"), 0);
    // An absurdly long number cannot overflow.
    EXPECT_GE(CFtpReplyParser::LeadingCode("99999999999999999999 x"), 0);
}

TEST(CFtpReplyParser, AnnouncedSizeIsTheNumberAfterTheFirstParenthesis)
{
    EXPECT_EQ(CFtpReplyParser::AnnouncedSize("150 Opening BINARY mode (123456 bytes)"), 123456u);
    EXPECT_EQ(CFtpReplyParser::AnnouncedSize("150 Opening data connection"), 0u);
    // 5000000000 is above 4294967295, so the size must not pass through 32 bits.
    EXPECT_EQ(CFtpReplyParser::AnnouncedSize("150 x (5000000000 bytes)"), 5000000000u);
    // A number too large for the result gives 0, the same answer as a reply that announces no
    // size.
    EXPECT_EQ(CFtpReplyParser::AnnouncedSize("150 x (99999999999999999999999 bytes)"), 0u);
}

} // namespace
