#pragma once
// Time stamps and calendar dates: the script language's date functions, the $DATE, $LONGDATE and
// $TIME variables of print headers and footers, and the time stamps of logs.
//
// The long and short forms follow the default QLocale (the user's locale unless the program set
// another one).

#include <QString>

// The current time, local or UTC, as "YYYY-MM-DD hh:mm:ss.mmm" with the date, else
// "hh:mm:ss.mmm".
QString FormatTimestamp(bool withDate, bool localTime);

// Today's date in the locale's long and short forms.
QString FormatLongDate();
QString FormatShortDate();
// The current time in the locale's short form, without seconds even where that form has them.
QString FormatShortTime();

// Gregorian: divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);

// Year 1-9999, month 1-12, day within the month; February 29 only in leap years (IsLeapYear), so
// that every date it accepts exists in the calendar that DateToDayNumber counts.
bool IsValidDate(int year, int month, int day);

// The Julian Day Number of a Gregorian date (2000-01-01 is 2451545) and back.
int DateToDayNumber(int year, int month, int day);
void DayNumberToDate(int dayNumber, int& year, int& month, int& day);
