/*
 * Checks the pattern matcher and the date reader by value, with no script running. A pattern match
 * is judged by its count of characters, taken from the start of the text, with 0 for no match; a
 * search gives a position and, on request, a length. Date formats are first read alone, as a field
 * order and a print pattern, and then used to read whole dates.
 */
#include "termora/script/ScriptDates.h"
#include "termora/script/ScriptPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptPatternTest, Table)
{
    // The pattern need not use up the text: "abc" takes 3 of the 6 characters of "abcdef". The
    // reversed range "[b-a]" and the unclosed "[ab" match nothing, the empty set "[]" takes no
    // character, and a "-" last in a set stands for itself.
    const struct
    {
        const char* text;
        const char* pattern;
        int matched;
    } cases[] = {
        {"aXb", "a?b", 3},   {"a1b", "a?b", 0},  {"a1b", "a#b", 3},    {"abcdef", "abc", 3},
        {"BX", "[A-C]X", 2}, {"BX", "[!A-C]X", 0}, {"ab", "ab*", 2},   {"abcd", "ab*", 4},
        {"axxbyy", "a*b", 4}, {"ab", "[a]b", 2}, {"ab", "[b-a]b", 0}, {"ab", "[ab", 0},
        {"", "a", 0},        {"x", "*", 1},      {"q", "[]q", 1},      {"a-", "a[x-]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(ScriptPattern::MatchPattern(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)),
                  c.matched);
    }
    // Positions count from 0, so the "w" after "hello " is at 6.
    EXPECT_EQ(ScriptPattern::FindText(u"hello world", u"wor", 0), 6);
    int length = 0;
    // The match is "1234 x": two digits for "##", then "*" up to the "x", which makes 6 characters
    // from position 3.
    EXPECT_EQ(ScriptPattern::FindText(u"id 1234 x", u"##*x", 0, &length), 3);
    EXPECT_EQ(length, 6);
}

// There is no time check here: a matcher that tried each way of sharing the text among the 200
// stars would show up as a test that does not finish.
TEST(ScriptPatternTest, ManyStarsStayLinear)
{
    // A pattern of many "*" against a long text that never matches ends at once.
    const QString text(20000, u'a');
    QString pattern;
    for (int i = 0; i < 200; ++i)
        pattern += QStringLiteral("*a");
    pattern += u'b';
    EXPECT_EQ(ScriptPattern::MatchPattern(text, pattern), 0);
}

TEST(ScriptDatesTest, Formats)
{
    ScriptDates::Format format = ScriptDates::ParseDateFormat(QStringLiteral("dmy"));
    EXPECT_EQ(format.order, 1);
    format = ScriptDates::ParseDateFormat(QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(format.order, 1);
    EXPECT_EQ(format.pattern, QStringLiteral("%.2d.%.2d.%.4d"));
    format = ScriptDates::ParseDateFormat(QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(format.order, 2);
    EXPECT_EQ(format.pattern, QStringLiteral("%.4d-%.2d-%.2d"));
    // An order of -1 marks a refused format: here a three-letter month, then a year in the middle,
    // then a year of three letters.
    EXPECT_EQ(ScriptDates::ParseDateFormat(QStringLiteral("MMM/DD/YYYY")).order, -1);
    EXPECT_EQ(ScriptDates::ParseDateFormat(QStringLiteral("MM/YYYY/DD")).order, -1);
    EXPECT_EQ(ScriptDates::ParseDateFormat(QStringLiteral("DDMMYYY")).order, -1);

    int day = 0;
    int month = 0;
    int year = 0;
    // The separators of the text need not be those of the format, and the next date has none at
    // all.
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("12-31-2024"), QStringLiteral("MM/DD/YYYY"), day,
                                     month, year),
              0);
    EXPECT_EQ(day, 31);
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("02282023"), QStringLiteral("MM/DD/YYYY"), day,
                                     month, year),
              0);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 28);
    EXPECT_EQ(year, 2023);
    // Two-digit years turn at 50: 50 is read as 1950 and 49 as 2049.
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("1/1/50"), QStringLiteral("MDY"), day, month, year), 0);
    EXPECT_EQ(year, 1950);
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("1/1/49"), QStringLiteral("MDY"), day, month, year), 0);
    EXPECT_EQ(year, 2049);
    // Gregorian leap years only.
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("2/29/1900"), QStringLiteral("MDY"), day, month, year), 1);
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("2/29/2000"), QStringLiteral("MDY"), day, month, year), 0);
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("13/1/2000"), QStringLiteral("MDY"), day, month, year), 1);
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("1/1"), QStringLiteral("MDY"), day, month, year), 1);
    // The result tells the faults apart: 1 for a date that does not fit, 2 for a format that
    // cannot be read.
    EXPECT_EQ(ScriptDates::ParseDate(QStringLiteral("1/1/2000"), QStringLiteral("QQQ"), day, month, year), 2);
}

} // namespace
