/*
 * Formats the current time and converts between calendar dates and day numbers. The locale forms
 * ask QLocale for its pattern, and the short time is first stripped of its seconds. The date
 * functions are pure integer arithmetic and check nothing themselves, so a caller that needs a
 * real date runs IsValidDate before DateToDayNumber.
 */
#include "common/DateHelpers.h"

#include <QDateTime>
#include <QLocale>

namespace {

// The time format without its seconds field and the separator before it ("HH:mm:ss" becomes
// "HH:mm", "h:mm:ss AP" becomes "h:mm AP"); quoted literals are left alone.
QString withoutSeconds(const QString& format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            // A doubled quote flips this twice and so leaves the state as it was.
            quoted = !quoted;
        } else if (!quoted && c == u's') {
            // Takes a whole run such as "ss" as one field, so the separator before it is removed
            // once.
            while (i + 1 < format.size() && format[i + 1] == u's')
                ++i;
            // Drop the separator written since the last field ("HH:mm" + ":").
            while (!result.isEmpty() && !result.back().isLetter() && result.back() != u'\'')
                result.chop(1);
            continue;
        }
        result += c;
    }
    return result;
}

} // namespace

QString FormatTimestamp(bool withDate, bool localTime)
{
    // One clock reading supplies both parts, so date and time cannot fall on different sides of
    // midnight.
    const QDateTime now =
        localTime ? QDateTime::currentDateTime() : QDateTime::currentDateTimeUtc();
    const QDate date = now.date();
    const QTime time = now.time();
    if (withDate)
        return QString::asprintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", date.year(), date.month(),
                                 date.day(), time.hour(), time.minute(), time.second(),
                                 time.msec());
    return QString::asprintf("%.2d:%.2d:%.2d.%.3d", time.hour(), time.minute(), time.second(),
                             time.msec());
}

QString FormatLongDate()
{
    return QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
}

QString FormatShortDate()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString FormatShortTime()
{
    const QLocale locale;
    return locale.toString(QTime::currentTime(),
                           withoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValidDate(int year, int month, int day)
{
    static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    if (month == 2 && day == 29)
        return IsLeapYear(year);
    // The range check above keeps the index within 0 to 11, and February 29 has already been
    // decided.
    return day <= kDaysInMonth[month - 1];
}

int DateToDayNumber(int year, int month, int day)
{
    // 64-bit arithmetic: script arguments may be far outside the calendar.
    long long y = year;
    long long m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m == 1 || m == 2) {
        y -= 1;
        m += 12;
    }
    // For 2000-01-01, y is 1999 and m is 13: 499 + 306 + 4 + 729635 + 1 - 19 + 1721119 = 2451545.
    return static_cast<int>(y / 4 + (153 * m - 457) / 5 + y / 400 + 365 * y + day - y / 100
                            + 1721119);
}

void DayNumberToDate(int dayNumber, int& year, int& month, int& day)
{
    const long long n = dayNumber;
    // For 2451545, a is 9811839 and b is 306, which give day 1, month 1 and year 6715 + 1 - 4716 =
    // 2000.
    const long long a = (n + ((4 * n + 274277) / 146097) * 3 / 4) * 4 + 5455;
    const long long b = (a % 1461) / 4;
    day = static_cast<int>(((5 * b + 2) % 153) / 5 + 1);
    month = static_cast<int>(((5 * b + 2) / 153 + 2) % 12 + 1);
    year = static_cast<int>(a / 1461 + (14 - month) / 12 - 4716);
}
