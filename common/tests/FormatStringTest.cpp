/*
 * Checks a printf-like formatter that returns a QString and works from the types of its arguments.
 * Plain integer directives are compared with snprintf; the other tests use fixed results. The last
 * two tests cover formats that do not fit their arguments and values out of range, where the
 * result must still be defined.
 */
#include "common/FormatString.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct NumberCase
{
    const char* format;
    long long value;
};

// The directives the string tables use, checked against the C library's own printf.
TEST(FormatString, IntegersAsTheCLibraryFormatsThem)
{
    // With precision 0 the value 0 prints no digits, so "%.0d|" gives only the bar. In "%05d" the
    // sign counts towards the width: -42 becomes "-0042".
    const NumberCase cases[] = {
        {"%d", 0},       {"%d", -42},       {"%5d", 42},        {"%-5d|", 42},
        {"%05d", -42},   {"%+d", 7},        {"% d", 7},         {"%.3d", 7},
        {"%.2d", 5},     {"%.4d", 2026},    {"%x", 255},        {"%X", 48879},
        {"%08X", 48879}, {"%0.8X", 0x1234}, {"%0.2X", 10},      {"%#x", 255},
        {"%o", 8},       {"%u", 123456},    {"%.0d|", 0},       {"%10.4d|", 12},
    };
    for (const auto& c : cases) {
        char expected[64];
        // The formats have no length modifier, so snprintf needs an int here and not the long long
        // of the table.
        std::snprintf(expected, sizeof expected, c.format, static_cast<int>(c.value));
        EXPECT_EQ(FormatString(QString::fromLatin1(c.format), static_cast<int>(c.value)),
                  QString::fromLatin1(expected))
            << c.format;
    }
}

TEST(FormatString, LengthModifiersAndWideValues)
{
    EXPECT_EQ(FormatString(u"%ld bytes", 1234567890123LL), u"1234567890123 bytes"_qs);
    EXPECT_EQ(FormatString(u"%I64d", -5LL), u"-5"_qs);
    EXPECT_EQ(FormatString(u"%lu", 4000000000u), u"4000000000"_qs);
    // An int of -1 gives eight digits, so it must not be widened to 64 bits first.
    EXPECT_EQ(FormatString(u"%x", -1), u"ffffffff"_qs);
}

TEST(FormatString, TextsAndCharacters)
{
    EXPECT_EQ(FormatString(u"Socket error %d (%s).", 10061, u"WSAECONNREFUSED"_qs),
              u"Socket error 10061 (WSAECONNREFUSED)."_qs);
    EXPECT_EQ(FormatString(u"[%-6s][%6s][%.2s]", "ab", "cd", "efgh"), u"[ab    ][    cd][ef]"_qs);
    EXPECT_EQ(FormatString(u"%c%c", QChar(u'é'), 65), u"éA"_qs);
    EXPECT_EQ(FormatString(u"%s", u"ünïcødé €"_qs), u"ünïcødé €"_qs);
    // Each '*' takes its width from the arguments ahead of the value: 4 and 1 give "   1", then 3
    // and 2 with '-' give "2  ".
    EXPECT_EQ(FormatString(u"%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |"_qs);
}

TEST(FormatString, RealNumbers)
{
    EXPECT_EQ(FormatString(u"%.3f", 4.0080020241119), u"4.008"_qs);
    EXPECT_EQ(FormatString(u"%06.3f", 4.0080020241119), u"04.008"_qs);
    EXPECT_EQ(FormatString(u"%d%%", 50), u"50%"_qs);
}

// A translated text whose directives do not match its arguments must not crash or read garbage.
TEST(FormatString, MismatchedOrMissingArgumentsAreHarmless)
{
    // A missing argument prints as nothing, a text given to %d as 0, and a number given to %s as
    // its digits.
    EXPECT_EQ(FormatString(u"%s and %s", "one"), u"one and "_qs);
    EXPECT_EQ(FormatString(u"%d", u"text"_qs), u"0"_qs);
    EXPECT_EQ(FormatString(u"%s", 42), u"42"_qs);
    EXPECT_EQ(FormatString(u"no directives", 1, 2), u"no directives"_qs);
    // Directives that are not known stay in the text as written, and so does a '%' at the end.
    EXPECT_EQ(FormatString(u"%n%y %", 1), u"%n%y %"_qs);
    // The width stops at 4096, and the bar makes 4097.
    EXPECT_EQ(FormatString(u"%99999999d|", 1).size(), 4097); // width clamped
}

TEST(FormatString, ExtremeArgumentsAreClamped)
{
    EXPECT_EQ(FormatString(u"%d", 1e30), QString::number(INT64_MAX));
    // A negative '*' width means left-justified by its size, but INT64_MIN has no positive
    // counterpart in 64 bits, so it too must end at 4096.
    EXPECT_EQ(FormatString(u"%*d|", INT64_MIN, 1).size(), 4097);
}

} // namespace
