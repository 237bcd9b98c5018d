// Caller string lengths under STRLEN and STREOT, and the search of the search functions.
#include "panelbridge/HllConstants.h"
#include "panelbridge/HllStrings.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace panelbridge;

namespace {

HllThreadParameters DefaultParameters()
{
    HllThreadParameters parameters{};
    InitThreadParameters(parameters);
    return parameters;
}

long Find(const char* text, const char* pattern, std::uint32_t mode)
{
    return FindInBuffer(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text),
                        reinterpret_cast<const std::uint8_t*>(pattern), std::strlen(pattern),
                        mode);
}

} // namespace

TEST(HllStrings, StrlenTakesTheLengthWordAndStreotCountsToTheEotCharacter)
{
    HllThreadParameters parameters = DefaultParameters();
    const std::uint8_t text[] = {'A', 'B', 0xFF, 'C'};
    EXPECT_EQ(CallerStringLength(text, 4, parameters, 100), 4u);

    parameters.Flags |= kFlagStrEot;
    parameters.EotChar = static_cast<char>(0xFF);
    EXPECT_EQ(CallerStringLength(text, 0, parameters, 100), 2u);
}

TEST(HllStrings, AnEotScanStopsAtItsLimit)
{
    HllThreadParameters parameters = DefaultParameters();
    parameters.Flags |= kFlagStrEot;
    parameters.EotChar = ';';
    // No ';' among the 3 bytes the scan may read: the 4th is never looked at.
    const std::uint8_t text[] = {'A', 'B', 'C', ';'};
    EXPECT_EQ(CallerStringLength(text, 0, parameters, 3), 4u);
}

TEST(HllStrings, SearchFindsCompleteMatchesForwardAndBackward)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        std::uint32_t mode;
        long expected;
    };
    const Case cases[] = {
        {"ABCABC", "BC", 0, 1},
        {"ABCABC", "BC", kFlagSrchBkwd, 4},
        // A match that ends at the last byte counts; one that would run past it does not.
        {"XXXEND", "END", 0, 3},
        {"XXXEN", "END", 0, -1},
        {"XXXEN", "END", kFlagSrchBkwd, -1},
        {"AB", "ABC", 0, -1},
        {"abc", "ABC", 0, -1},
        {"ABC", "ABC", kFlagSrchBkwd, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.text, c.pattern, c.mode), c.expected)
            << c.text << " / " << c.pattern << " mode " << c.mode;
}
