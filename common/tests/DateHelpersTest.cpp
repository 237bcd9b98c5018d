/*
 * Checks the conversion between calendar dates and day numbers, the rules for leap years and valid
 * dates, and the texts made from the current date and time. Day numbers are compared with fixed
 * values first and then with QDate over eight centuries. The tests that depend on the clock run on
 * a fixture that pins the time zone and the default locale. As the clock moves on during a test,
 * they bracket the call between two readings, retry, or match only the shape of the text.
 */
#include "common/DateHelpers.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <ctime>
#include <optional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DateHelpersTest, KnownDayNumbers)
{
    // Each row is checked in both directions. 2000-02-29 and 2000-03-01 have neighbouring numbers,
    // 2451604 and 2451605, which pins the leap day; years 1 and 9999 are the ends of the range
    // IsValidDate accepts.
    const struct
    {
        int year, month, day, dayNumber;
    } cases[] = {
        {2000, 1, 1, 2451545},
        {1970, 1, 1, 2440588},
        {1858, 11, 17, 2400001},
        {2000, 2, 29, 2451604},
        {2000, 3, 1, 2451605},
        {1600, 3, 1, 2305508},
        {9999, 12, 31, 5373484},
        {1, 1, 1, 1721426},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-"
                     + std::to_string(c.day));
        EXPECT_EQ(DateToDayNumber(c.year, c.month, c.day), c.dayNumber);
        // No row holds a zero, so an output that DayNumberToDate leaves unwritten fails the
        // comparison.
        int year = 0, month = 0, day = 0;
        DayNumberToDate(c.dayNumber, year, month, day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

// Of the century years in this span, 1600, 2000 and 2400 have a February 29, while 1700, 1800,
// 1900, 2100, 2200 and 2300 do not.
TEST(DateHelpersTest, DayNumbersRoundTripDayByDay)
{
    // 1599-12-25 to 2401-01-05, every day, across the century rules; QDate's Julian days are the
    // independent reference.
    for (qint64 n = QDate(1599, 12, 25).toJulianDay(); n <= QDate(2401, 1, 5).toJulianDay(); ++n) {
        const QDate expected = QDate::fromJulianDay(n);
        int year = 0, month = 0, day = 0;
        DayNumberToDate(static_cast<int>(n), year, month, day);
        // Assertions stop at the first wrong day; otherwise one mistake could report hundreds of
        // thousands of failures.
        ASSERT_EQ(QDate(year, month, day), expected) << n;
        ASSERT_EQ(DateToDayNumber(expected.year(), expected.month(), expected.day()), n);
    }
}

TEST(DateHelpersTest, LeapYears)
{
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(1600));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_FALSE(IsLeapYear(2023));
}

TEST(DateHelpersTest, ValidDates)
{
    // Only years 1 to 9999 count as valid, so 0, -4 and 10000 fail whatever the month and day are.
    const struct
    {
        int year, month, day;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, // Gregorian
        {2100, 2, 29, false}, {2000, 2, 29, true},  {2023, 2, 28, true},  {2023, 2, 30, false},
        {2023, 4, 30, true},  {2023, 4, 31, false}, {2023, 12, 31, true},
        {2023, 1, 0, false},  {2023, 1, 32, false}, {2023, 0, 1, false},
        {2023, 13, 1, false}, {0, 1, 1, false},     {1, 1, 1, true},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-4, 2, 29, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-"
                     + std::to_string(c.day));
        EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid);
    }
}

class ClockTest : public ::testing::Test
{
protected:
    // In a POSIX TZ value the offset is what is added to local time to get UTC, so "XYZ-5:30" lies
    // five and a half hours ahead of UTC.
    void SetUp() override
    {
        // A zone far from UTC, so that local time and UTC cannot be mistaken for each other.
        m_zone.emplace("TZ", QByteArray("XYZ-5:30"));
        // The C library keeps the zone it read earlier, so it must be told to read TZ again after
        // the change.
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale and the zone belong to the whole process, so later tests would see them
    // if they stayed changed. This also undoes the C locale that ShortTimeHasNoSeconds sets.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        m_zone.reset();
        tzset();
    }

    // Runs the formatter between two readings of the clock and gives the readings back.
    template <typename F> QString between(F format, QDateTime& before, QDateTime& after)
    {
        before = QDateTime::currentDateTimeUtc();
        const QString text = format();
        after = QDateTime::currentDateTimeUtc();
        return text;
    }

    // Set for the test; put back before the zone is read again.
    std::optional<EnvironmentGuard> m_zone;
};

TEST_F(ClockTest, TimestampWithDate)
{
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "UTC");
        QDateTime before, after;
        const QString text = between([&] { return FormatTimestamp(true, local); }, before, after);
        // The shape is asserted first, so that the parsing below works on a well-formed text.
        ASSERT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s)
                        .match(text)
                        .hasMatch())
            << text.toStdString();
        QDateTime stamp = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss.zzz"_s);
        // Setting the zone keeps the digits and changes the moment they stand for. At 12:00 UTC
        // the local text reads 17:30, and the offset of 19800 seconds brings it back to 12:00 UTC.
        // A formatter that ignored its second argument would miss the bracket by hours.
        stamp.setTimeZone(local ? QTimeZone(5 * 3600 + 30 * 60) : QTimeZone::utc());
        // Equality is allowed, because all three times can fall in the same millisecond.
        EXPECT_GE(before.msecsTo(stamp), 0) << text.toStdString();
        EXPECT_GE(stamp.msecsTo(after), 0) << text.toStdString();
    }
}

TEST_F(ClockTest, TimestampWithoutDate)
{
    const QString text = FormatTimestamp(false, false);
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s).match(text).hasMatch())
        << text.toStdString();
}

TEST_F(ClockTest, DatesInTheLocalesForms)
{
    // Retried when the date changes during the calls.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDate today = QDate::currentDate();
        const QString longDate = FormatLongDate();
        const QString shortDate = FormatShortDate();
        // The same date before and after means that both texts were made on that day; otherwise
        // they may belong to different days and prove nothing.
        if (QDate::currentDate() != today)
            continue;
        EXPECT_EQ(QDate::fromString(longDate, u"dddd, MMMM d, yyyy"_s), today)
            << longDate.toStdString();
        // Month and day have no leading zero, but the year is padded to two digits: 2005 % 100 is
        // 5 and gives "05".
        EXPECT_EQ(shortDate, u"%1/%2/%3"_s.arg(today.month())
                                 .arg(today.day())
                                 .arg(today.year() % 100, 2, 10, QChar(u'0')));
        return;
    }
    FAIL() << "the date kept changing";
}

TEST_F(ClockTest, ShortTimeHasNoSeconds)
{
    // The blank before AM or PM must be an ordinary space; a no-break space from the locale data
    // would not match.
    EXPECT_TRUE(QRegularExpression(u"^\\d{1,2}:\\d\\d (AM|PM)$"_s)
                    .match(FormatShortTime())
                    .hasMatch())
        << FormatShortTime().toStdString();
    // The C locale's short time form has seconds; they are left out.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d$"_s).match(FormatShortTime()).hasMatch())
        << FormatShortTime().toStdString();
}

} // namespace
