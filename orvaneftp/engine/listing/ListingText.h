#pragma once
// The blank-separated tokens of remote listing lines and the date texts they carry. Every read
// stays inside the text it is given: a token too short for its form is simply not that form.

#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The first position at or after from that is not a space or tab (the size at the end).
qsizetype SkipBlanks(QByteArrayView text, qsizetype from);
// The first space or tab at or after from (the size when there is none).
qsizetype SkipToBlank(QByteArrayView text, qsizetype from);
// The next token of a line: blanks from the cursor on are skipped, the token runs to the next
// space or tab, and the cursor is left there. Empty at the end of the line.
QByteArrayView NextListingToken(QByteArrayView line, qsizetype& cursor);

// The FILETIME of a local date and time; none when a field is out of range (year 1900-9999,
// month 1-12, day valid for the month, hour 0-23, minute and second 0-59).
std::optional<uint64_t> LocalTimeToFileTime(int year, int month, int day, int hour, int minute,
                                            int second);

// The decimal number of count digits at position at, or -1 when the text is too short there or
// holds anything but digits.
int DigitsAt(QByteArrayView text, qsizetype at, qsizetype count);

// Month 1-12 of a text whose first three letters name it in English (any case); 0 when unknown.
int MonthFromName(QByteArrayView text);

// A DOS-style date MM-DD-YY (any separators; years above 49 are 19YY, others 20YY) with a time
// H:MM, HH:MM or either followed by A or P (either case) for the half of the day; the FILETIME
// of that local time, none when the texts do not have these forms.
std::optional<uint64_t> ParseDosListingTime(QByteArrayView date, QByteArrayView time);
