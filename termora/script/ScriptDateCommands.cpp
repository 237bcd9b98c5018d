/*
 * Reads dates in a given or script-wide format, takes them apart, names them or moves them, and
 * stores the resulting text in a script variable. Handlers start with F::Begin and leave at once
 * when it yields a result; the local helpers then read dates and options and answer with an error
 * or the number of the wrong parameter. Weekdays run from Sunday as 1 to Saturday as 7, with 0 for
 * a year outside the supported range, and Qt's numbers, which start at Monday, are converted where
 * they enter or leave.
 */
#include "termora/script/ScriptDateCommands.h"

#include "common/DateHelpers.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptCommandFrame.h"
#include "termora/script/ScriptDates.h"
#include "termora/script/ScriptStatement.h"

#include <QDate>
#include <QLocale>

namespace {

using F = ScriptCommandFrame;

enum Part { kDay, kMonth, kYear };

// A negative order is how ParseDateFormat marks a text it refuses.
bool IsFormat(const QString& text)
{
    return ScriptDates::ParseDateFormat(text).order >= 0;
}

bool IsTrueOrFalse(const QString& text)
{
    return text.compare(u"TRUE", Qt::CaseInsensitive) == 0
           || text.compare(u"FALSE", Qt::CaseInsensitive) == 0;
}

// One digit from 0 to 7: a first day of the week.
bool IsFirstDay(const QString& text)
{
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'7';
}

// 0 asks for the locale's first day; 1 to 7 stand as they are.
int ResolveFirstDay(int first)
{
    return first == 0 ? ScriptDateCommands::LocaleFirstDay() : first;
}

// Weekday 1 (Sunday) to 7 as the locale's name.
QString WeekdayName(int weekday, bool abbreviated)
{
    // Qt counts Monday as 1 and Sunday as 7, so 1 becomes 7 and 4 (Wednesday) becomes 3.
    const int qtDay = weekday == 1 ? 7 : weekday - 1;
    return QLocale().dayName(qtDay, abbreviated ? QLocale::ShortFormat : QLocale::LongFormat);
}

// The date of parameter dateIndex (0-based) in the format of parameter formatIndex, else the
// script's: no format at all reports 20825, a refused one (an empty parameter too) the format's
// parameter, a date that does not fit the date's parameter (or the one after it).
std::optional<ScriptResult> ReadDate(CTermoraScript& script, ScriptStatement& statement,
                                     int dateIndex, int formatIndex,
                                     ScriptDates::Format& parsed, int& day, int& month, int& year)
{
    const bool given = statement.parameters.size() > formatIndex;
    const QString format = given ? F::Value(script, statement, formatIndex) : script.DateFormat();
    if (format.isEmpty() && !given)
        return F::Missing(script, statement);
    parsed = ScriptDates::ParseDateFormat(format);
    if (parsed.order < 0)
        return F::Invalid(script, statement, formatIndex + 1);
    const int r =
        ScriptDates::ParseDate(F::Value(script, statement, dateIndex), format, day, month, year);
    // r counts from the date's own parameter: with dateIndex 1, r = 1 reports parameter 2 and r =
    // 2 reports parameter 3.
    if (r >= 1)
        return F::Invalid(script, statement, r + dateIndex);
    return std::nullopt;
}

// Writes the part as wide as the format has it: with widths of 2, day 5 gives "05" and year 2007
// gives "07". Any other year width gives at least four digits.
ScriptResult DayMonthYear(CTermoraScript& script, ScriptStatement& statement, Part part)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 3, name))
        return *result;
    ScriptDates::Format parsed;
    int day = 0;
    int month = 0;
    int year = 0;
    if (auto result = ReadDate(script, statement, 1, 2, parsed, day, month, year))
        return *result;
    QString text;
    if (part == kDay)
        text = QString::asprintf(parsed.dayWidth == 2 ? "%.2d" : "%d", day);
    else if (part == kMonth)
        text = QString::asprintf(parsed.monthWidth == 2 ? "%.2d" : "%d", month);
    else
        text = parsed.yearWidth == 2 ? QString::asprintf("%.2d", year % 100)
                                     : QString::asprintf("%.4d", year);
    script.SetVariable(name, text);
    return ScriptContinue;
}

// Parameter 3 of "monthname" and "weekdayname" for a number: "TRUE" or "FALSE". The number of a
// wrong parameter, or 0.
int NumberOption(CTermoraScript& script, const ScriptStatement& statement, bool& abbreviated)
{
    // Without the parameter, abbreviated keeps the value the caller gave it.
    if (statement.parameters.size() <= 2)
        return 0;
    const QString option = F::Value(script, statement, 2);
    if (!IsTrueOrFalse(option))
        return 3;
    abbreviated = option.compare(u"TRUE", Qt::CaseInsensitive) == 0;
    return 0;
}

// The date of "monthname" and "weekdayname" with parameters 3 and 4, each a format, "TRUE" or
// "FALSE". The number of a wrong parameter, or 0.
int DateOfName(CTermoraScript& script, const ScriptStatement& statement, const QString& date,
               bool& abbreviated, int& day, int& month, int& year)
{
    QString format = script.DateFormat();
    // The order is free: each parameter is tried as a format first, then as "TRUE" or "FALSE", and
    // a later one of the same kind replaces the earlier.
    for (int n = 2; n < statement.parameters.size(); ++n) {
        const QString value = F::Value(script, statement, n);
        if (IsFormat(value))
            format = value;
        else if (IsTrueOrFalse(value))
            abbreviated = value.compare(u"TRUE", Qt::CaseInsensitive) == 0;
        else
            return n + 1;
    }
    const int r = ScriptDates::ParseDate(date, format, day, month, year);
    // A result of 1 is reported as the date, parameter 2, and a result of 2 as parameter 4.
    return r == 1 ? 2 : r == 2 ? 4 : 0;
}

} // namespace

// Gives 0 for a year outside 1970 to 3000. Otherwise Sunday, Qt's 7, becomes 1 and Monday becomes
// 2. The date must be valid: QDate answers 0 for an invalid one, which would come out as 1, the
// same as a Sunday.
int ScriptDateCommands::Weekday(int year, int month, int day)
{
    if (year < 1970 || year > 3000)
        return 0;
    return QDate(year, month, day).dayOfWeek() % 7 + 1;
}

int ScriptDateCommands::LocaleFirstDay()
{
    // Qt counts Monday as 1 and Sunday as 7; the parameter counts Sunday as 1.
    const int first = int(QLocale().firstDayOfWeek()) - 1 + 2;
    // Monday, 1 in Qt, arrives here as 2; Sunday arrives as 8 and wraps to 1.
    return first > 7 ? first - 7 : first;
}

ScriptResult ScriptDateCommands::CmdDay(CTermoraScript& script, ScriptStatement& statement)
{
    return DayMonthYear(script, statement, kDay);
}

ScriptResult ScriptDateCommands::CmdMonth(CTermoraScript& script, ScriptStatement& statement)
{
    return DayMonthYear(script, statement, kMonth);
}

ScriptResult ScriptDateCommands::CmdYear(CTermoraScript& script, ScriptStatement& statement)
{
    return DayMonthYear(script, statement, kYear);
}

// Stores the weekday as a number counted from the chosen first day; the format and the first day
// may come in either order. A year before 1900 is refused, while 1900 to 1969 stores the 0 that
// Weekday gives.
ScriptResult ScriptDateCommands::CmdWeekday(CTermoraScript& script, ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 4, name))
        return *result;
    QString format = script.DateFormat();
    int first = 1;
    for (int n = 2; n < statement.parameters.size(); ++n) {
        const QString value = F::Value(script, statement, n);
        if (IsFormat(value))
            format = value;
        else if (IsFirstDay(value))
            first = value[0].unicode() - u'0';
        else
            return F::Invalid(script, statement, n + 1);
    }
    int day = 0;
    int month = 0;
    int year = 0;
    const int r = ScriptDates::ParseDate(F::Value(script, statement, 1), format, day, month, year);
    if (r >= 1)
        return F::Invalid(script, statement, r + 1);
    if (year < 1900)
        return F::Invalid(script, statement, 2);
    int weekday = Weekday(year, month, day);
    first = ResolveFirstDay(first);
    // 0 is no weekday and must not be shifted. With Monday (2) as the first day, Wednesday is 4 -
    // 2 + 1 = 3, and Sunday is 1 - 2 + 1 = 0, which wraps to 7.
    if (weekday != 0 && first != 1) {
        weekday = weekday - first + 1;
        if (weekday <= 0)
            weekday += 7;
    }
    script.SetVariable(name, QString::number(weekday));
    return ScriptContinue;
}

ScriptResult ScriptDateCommands::CmdMonthName(CTermoraScript& script, ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 4, name))
        return *result;
    const QString v = F::Value(script, statement, 1);
    const int number = F::ToInt(v);
    bool abbreviated = false;
    int month = 0;
    // The length test sends longer text to the date branch, whatever number ToInt makes of it.
    if (v.size() < 3 && number >= 1 && number <= 12) {
        month = number;
        if (const int wrong = NumberOption(script, statement, abbreviated))
            return F::Invalid(script, statement, wrong);
    } else {
        int day = 0;
        int year = 0;
        if (const int wrong = DateOfName(script, statement, v, abbreviated, day, month, year))
            return F::Invalid(script, statement, wrong);
    }
    script.SetVariable(name, QLocale().monthName(month, abbreviated ? QLocale::ShortFormat
                                                                    : QLocale::LongFormat));
    return ScriptContinue;
}

// A single digit from 1 to 7 is a weekday counted from the first day in parameter 4. Anything else
// is read as a date, and parameters 3 and 4 then follow the rules of DateOfName.
ScriptResult ScriptDateCommands::CmdWeekdayName(CTermoraScript& script,
                                                ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 4, name))
        return *result;
    const QString v = F::Value(script, statement, 1);
    const int number = F::ToInt(v);
    bool abbreviated = false;
    int weekday = 0;
    if (v.size() == 1 && number >= 1 && number <= 7) {
        int first = 1;
        if (const int wrong = NumberOption(script, statement, abbreviated))
            return F::Invalid(script, statement, wrong);
        if (statement.parameters.size() > 3) {
            const QString firstText = F::Value(script, statement, 3);
            if (!IsFirstDay(firstText))
                return F::Invalid(script, statement, 4);
            first = ResolveFirstDay(firstText[0].unicode() - u'0');
        }
        // Turns the count back into one from Sunday: 3 with first day 2 is 4, Wednesday, and 7
        // with first day 2 is 8, which wraps to 1. The sum is at most 13, so one subtraction is
        // enough.
        weekday = number + first - 1;
        if (weekday > 7)
            weekday -= 7;
    } else {
        int day = 0;
        int month = 0;
        int year = 0;
        if (const int wrong = DateOfName(script, statement, v, abbreviated, day, month, year))
            return F::Invalid(script, statement, wrong);
        weekday = Weekday(year, month, day);
        // 0 has no name, so a year Weekday does not cover is refused here, where "weekday" can
        // store the 0.
        if (weekday == 0)
            return F::Invalid(script, statement, 2);
    }
    script.SetVariable(name, WeekdayName(weekday, abbreviated));
    return ScriptContinue;
}

// Moves a date by a count of years, months, days or weeks and writes it in the format it was read
// in. A result out of range is reported against the count, parameter 3.
ScriptResult ScriptDateCommands::CmdDateAdd(CTermoraScript& script, ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 4, 5, name))
        return *result;
    QString unit = F::Value(script, statement, 1).toUpper();
    if (unit != u"Y" && unit != u"M" && unit != u"D" && unit != u"W")
        return F::Invalid(script, statement, 2);
    // 64 bits leave room for the product with 7 and the sums below. Weeks are turned into days, so
    // three units remain.
    qint64 count = F::ToInt(F::Value(script, statement, 2));
    if (count == 0)
        return F::Invalid(script, statement, 3);
    if (unit == u"W") {
        unit = QStringLiteral("D");
        count *= 7;
    }
    ScriptDates::Format parsed;
    int day = 0;
    int month = 0;
    int year = 0;
    if (auto result = ReadDate(script, statement, 3, 4, parsed, day, month, year))
        return *result;
    if (unit == u"Y") {
        const qint64 moved = year + count;
        // The day is left alone: 29 February moved to a year without one is refused by IsValidDate
        // below, while a move by months shortens the day.
        if (moved < 1 || moved > 3000)
            return F::Invalid(script, statement, 3);
        year = int(moved);
    } else if (unit == u"M") {
        // Division and remainder keep the sign of the count: January 2020 and -14 give year 2019
        // and month -1, corrected to November 2018. The month lies between -10 and 23, so one
        // correction is enough.
        qint64 newYear = year + count / 12;
        qint64 newMonth = month + count % 12;
        if (newMonth > 12) {
            newMonth -= 12;
            ++newYear;
        } else if (newMonth < 1) {
            newMonth += 12;
            --newYear;
        }
        if (newYear < 1 || newYear > 3000)
            return F::Invalid(script, statement, 3);
        static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int length = kLengths[newMonth - 1];
        if (newMonth == 2 && IsLeapYear(int(newYear)))
            length = 29;
        year = int(newYear);
        month = int(newMonth);
        // 31 January plus one month becomes 28 February, or 29 in a leap year.
        day = std::min(day, length);
    } else {
        // Day numbers carry over the ends of months and years by themselves. The limits are tested
        // in 64 bits, before the number is narrowed to int.
        const qint64 number = qint64(DateToDayNumber(year, month, day)) + count;
        // Beyond the calendar's years the date is refused below.
        if (number < DateToDayNumber(1, 1, 1) || number > DateToDayNumber(9999, 12, 31))
            return F::Invalid(script, statement, 3);
        DayNumberToDate(int(number), year, month, day);
    }
    if (!IsValidDate(year, month, day))
        return F::Invalid(script, statement, 3);
    // Follows the validity test, which needs the full year; 2024 is then handed on as 24.
    if (parsed.yearWidth == 2 && year > 99)
        year %= 100;
    script.SetVariable(name, ScriptDates::FormatDate(parsed, day, month, year));
    return ScriptContinue;
}
