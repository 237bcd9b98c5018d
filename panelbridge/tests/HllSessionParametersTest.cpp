// The keywords of Set Session Parameters.
#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace panelbridge;

namespace {

struct Applied
{
    HllThreadParameters parameters;
    SessionParameterCount count;
};

// Every case starts from freshly initialised parameters, so a result shows the defaults plus what
// this text changed. The length goes along explicitly, which lets a zero byte inside the text
// reach the parser.
Applied Apply(const std::string& text)
{
    Applied applied{};
    InitThreadParameters(applied.parameters);
    applied.count = ApplySessionParameters(applied.parameters, text.data(), text.size());
    return applied;
}

} // namespace

TEST(HllSessionParameters, KeywordsSetAndClearTheirBits)
{
    struct Case
    {
        const char* text;
        std::uint32_t flags;
    };
    // Bits of unrelated keywords add up: TRON 0x800000 and NWAIT 0x100 give 0x800100. Within a
    // group the last keyword wins, so NWAIT LWAIT leaves 0x200, not 0x300, and TWAIT clears both.
    // Repeated commas and blanks make no words.
    const Case cases[] = {
        {"tron, NWAIT", 0x800100},
        {"NWAIT LWAIT", 0x200},
        {"LWAIT,TWAIT", 0},
        {"WRITE_SUPER WRITE_READ", 0x2000},
        {"STREOT SRCHBKWD SRCHFROM", 0x70000000},
        {"STREOT STRLEN", 0},
        {"TRON TROFF", 0},
        {",,EAB,,,XLATE ", 0x600000},
        {"CONPHYS IPAUSE NORESET", 0x05100000},
        {"NOKEY", 0},
    };
    for (const Case& c : cases) {
        const Applied applied = Apply(c.text);
        EXPECT_EQ(applied.parameters.Flags, c.flags) << c.text;
        EXPECT_EQ(applied.count.unknown, 0) << c.text;
    }
}

TEST(HllSessionParameters, UnknownWordsAreCountedAndTheOthersKeepTheirEffect)
{
    // EOT=; counts as an accepted keyword like TRON, hence two accepted around the unknown one.
    const Applied applied = Apply("TRON BOGUS EOT=;");
    EXPECT_EQ(applied.count.accepted, 2);
    EXPECT_EQ(applied.count.unknown, 1);
    EXPECT_EQ(applied.parameters.Flags, 0x800000u);
    EXPECT_EQ(applied.parameters.EotChar, ';');

    // Keywords match only at their full length.
    EXPECT_EQ(Apply("TRONX").count.unknown, 1);
    EXPECT_EQ(Apply("TRO").count.unknown, 1);
}

TEST(HllSessionParameters, ValueKeywords)
{
    struct Case
    {
        const char* text;
        int timeout;
        bool known;
    };
    // A digit counts steps of 30 seconds (9 gives 270) and the letters go on from J as 10, so N is
    // 14 x 30 = 420. The keyword matches in either case, its value only in upper case. A refused
    // value leaves the default of 30.
    const Case timeouts[] = {{"TIMEOUT=J", 300, true}, {"timeout=N", 420, true},
                             {"TIMEOUT=j", 30, false}, {"TIMEOUT=0", 0, true},
                             {"TIMEOUT=9", 270, true}, {"TIMEOUT=O", 30, false},
                             {"TIMEOUT=10", 30, false}};
    for (const Case& c : timeouts) {
        const Applied applied = Apply(c.text);
        EXPECT_EQ(applied.parameters.TimeoutSeconds, c.timeout) << c.text;
        EXPECT_EQ(applied.count.unknown == 0, c.known) << c.text;
    }

    const Applied escape = Apply("esc=# KEY$ABCDEFGH");
    EXPECT_EQ(escape.parameters.EscChar, '#');
    EXPECT_STREQ(escape.parameters.KeyValue, "ABCDEFGH");
    // A value of the wrong length makes the whole word unknown: ESC= takes one character, and
    // three are too few for KEY$.
    EXPECT_EQ(Apply("ESC=##").count.unknown, 1);
    EXPECT_EQ(Apply("KEY$ABC").count.unknown, 1);
}

TEST(HllSessionParameters, AZeroByteEndsTheText)
{
    // Without the explicit 10 the string would be built only up to the zero, and NWAIT would never
    // be there to be ignored.
    const std::string text("TRON\0NWAIT", 10);
    const Applied applied = Apply(text);
    EXPECT_EQ(applied.parameters.Flags, 0x800000u);
    EXPECT_EQ(applied.count.accepted, 1);
}

TEST(HllSessionParameters, AZeroAfterASeparatorEndsTheTextWithoutAnEmptyWord)
{
    struct Case
    {
        std::string text;
        int accepted;
    };
    const Case cases[] = {
        {std::string("TRON \0", 6), 1},
        {std::string("TRON,\0BOGUS", 11), 1},
        {std::string(", \0", 3), 0},
        {std::string("\0TRON", 5), 0},
    };
    for (const Case& c : cases) {
        const Applied applied = Apply(c.text);
        // The size names the failing case, since the texts contain zeros and their sizes all
        // differ.
        EXPECT_EQ(applied.count.accepted, c.accepted) << c.text.size();
        EXPECT_EQ(applied.count.unknown, 0) << c.text.size();
    }
}
