/*
 * Cuts remote listing lines into tokens and turns their date texts into FILETIME values.
 * NextListingToken() advances a cursor that the caller keeps. ParseDosListingTime() reads its
 * fields with DigitsAt() and leaves the final range checks to LocalTimeToFileTime(). Nothing keeps
 * state between calls, and text that does not fit comes back as -1, 0 or no value.
 */
#include "orvaneftp/engine/listing/ListingText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

bool isListingBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kListingFileTimeEpochSeconds = 11644473600LL;

} // namespace

qsizetype SkipBlanks(QByteArrayView text, qsizetype from)
{
    while (from < text.size() && isListingBlank(text[from]))
        ++from;
    return from;
}

qsizetype SkipToBlank(QByteArrayView text, qsizetype from)
{
    while (from < text.size() && !isListingBlank(text[from]))
        ++from;
    return from;
}

QByteArrayView NextListingToken(QByteArrayView line, qsizetype& cursor)
{
    const qsizetype start = SkipBlanks(line, cursor);
    cursor = SkipToBlank(line, start);
    // At the end of the line start and cursor both equal the size, which gives an empty token. The
    // cursor must not come in beyond the size, or this slice would be out of range.
    return line.sliced(start, cursor - start);
}

std::optional<uint64_t> LocalTimeToFileTime(int year, int month, int day, int hour, int minute,
                                            int second)
{
    if (year < 1900 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    // The fields are taken in this machine's time zone; toSecsSinceEpoch() below converts them to
    // UTC.
    const QDateTime local(date, QTime(hour, minute, second), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    const int64_t seconds = local.toSecsSinceEpoch() + kListingFileTimeEpochSeconds;
    if (seconds < 0)
        return std::nullopt;
    // FILETIME counts 100 ns units, ten million to the second: 1 January 1970 00:00 UTC gives
    // 116444736000000000.
    return uint64_t(seconds) * 10000000ULL;
}

int DigitsAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    // At most nine digits are read, which keeps the value within an int.
    if (at < 0 || count <= 0 || count > 9 || at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int MonthFromName(QByteArrayView text)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() < 3)
        return 0;
    for (int month = 0; month < 12; ++month) {
        bool same = true;
        for (int i = 0; i < 3 && same; ++i) {
            const char c = text[i];
            const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            same = lower == kMonths[month][i];
        }
        if (same)
            return month + 1;
    }
    return 0;
}

std::optional<uint64_t> ParseDosListingTime(QByteArrayView date, QByteArrayView time)
{
    const int month = DigitsAt(date, 0, 2);
    const int day = DigitsAt(date, 3, 2);
    int year = DigitsAt(date, 6, 2);
    if (month < 0 || day < 0 || year < 0)
        return std::nullopt;
    year += year > 49 ? 1900 : 2000;

    // H:MM or HH:MM; the half-day letter, when there is one, follows the minutes.
    const qsizetype colon = time.size() > 1 && time[1] == ':' ? 1 : 2;
    if (colon >= time.size() || time[colon] != ':')
        return std::nullopt;
    int hour = DigitsAt(time, 0, colon);
    const int minute = DigitsAt(time, colon + 1, 2);
    if (hour < 0 || minute < 0)
        return std::nullopt;
    // Steps over the colon and two minute digits: in 02:30PM the colon is at 2 and the P at 5. Any
    // other character there leaves the hour on the 24-hour clock.
    const qsizetype half = colon + 3;
    if (half < time.size()) {
        const char letter = time[half];
        if (letter == 'a' || letter == 'A' || letter == 'p' || letter == 'P') {
            if (hour > 12)
                return std::nullopt;
            // 12 counts as 0 before the half is added: 12:05A becomes 0:05, 12:05P stays 12:05 and
            // 02:30P becomes 14:30.
            if (hour == 12)
                hour = 0;
            if (letter == 'p' || letter == 'P')
                hour += 12;
        }
    }
    return LocalTimeToFileTime(year, month, day, hour, minute, 0);
}
