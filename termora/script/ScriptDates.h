#pragma once
// ScriptDates: the date formats of scripts and the reading of a date by one.
//
// A format is a named order ("MDY", "DMY", "YMD", any case) or three letter groups D, M and Y in
// the order day-month-year, month-day-year or year-month-day, one or two letters for day and
// month, two or four for the year, with one separator "-", "/" or "." between both pairs or none.
// A date text is split at its own first "-", "/" or "." (which need not be the format's), else cut
// by the format's widths. Two-digit years go into the century window that ends at
// kTwoDigitYearMax. February 29 is valid only in Gregorian leap years (IsValidDate).

#include <QString>

class ScriptDates
{
public:
    // The latest year a two-digit year stands for (the desktop calendars' default).
    static constexpr int kTwoDigitYearMax = 2049;
    // The format of scripts whose locale has no short date format in numbers.
    static constexpr const char* kIsoFormat = "YYYY-MM-DD";

    struct Format
    {
        int order = -1; // 0 month first, 1 day first, 2 year first, -1 not valid
        QString pattern; // "%.2d/%.2d/%.4d" and the like, for the numbers in the format's order
        int dayWidth = 0;
        int monthWidth = 0;
        int yearWidth = 0;
    };

    static Format ParseDateFormat(const QString& format);
    // 0 a valid date, 1 not a valid date in the format, 2 the format is not valid.
    static int ParseDate(const QString& text, const QString& format, int& day, int& month,
                         int& year, int twoDigitYearMax = kTwoDigitYearMax);
    // The three numbers (in the format's order) written with the pattern.
    static QString FormatDate(const Format& format, int day, int month, int year);
    // The user's short date format in this language (Qt's pattern turned into letter groups), or
    // empty when it is not one that ParseDateFormat accepts.
    static QString UserShortDateFormat();
};
