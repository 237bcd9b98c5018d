/*
 * Turns a format text into an order number, three field widths and a printf-like pattern, then
 * uses these to read and write dates. ParseDate parses its format text anew on each call, splits
 * the date into three parts and assigns their numbers by the order, while FormatDate takes a
 * Format that is already parsed and walks its pattern. Both branch on the same order values, so a
 * new order must be added to each of them and to ParseDateFormat. No state is kept between calls.
 */
#include "termora/script/ScriptDates.h"

#include "common/DateHelpers.h"

#include <QLocale>

namespace {

QChar FirstSeparator(const QString& text)
{
    for (const QChar c : text)
        if (c == u'-' || c == u'/' || c == u'.')
            return c;
    return QChar();
}

// The group must be `letter` repeated, with an allowed width.
bool GroupValid(const QString& group, QChar letter)
{
    // The count of the letter equals the size only when no other character is in the group, so
    // "DXD" fails here.
    if (group.isEmpty() || group.count(letter) != group.size())
        return false;
    if (letter == u'Y')
        return group.size() == 2 || group.size() == 4;
    return group.size() == 1 || group.size() == 2;
}

// Reads the first letter, so the group must not be empty; ParseDateFormat calls it only after
// GroupValid has accepted all three groups.
QString GroupPattern(const QString& group)
{
    if (group[0] == u'Y')
        return group.size() == 4 ? QStringLiteral("%.4d") : QStringLiteral("%.2d");
    return group.size() == 2 ? QStringLiteral("%.2d") : QStringLiteral("%d");
}

// The leading number of a part as the C library reads one: white space first, then the digits
// up to the first other character.
int LeadingNumber(const QString& part)
{
    // A part without leading digits gives 0, and "15th" gives 15.
    int value = 0;
    qsizetype i = 0;
    while (i < part.size() && (part[i] == u' ' || part[i] == u'\t'))
        ++i;
    for (const QChar c : QStringView(part).mid(i)) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        // Stopping past 100000 keeps a long run of digits from overflowing the int; the value can
        // reach 1000009 at most.
        if (value > 100000)
            break;
    }
    return value;
}

} // namespace

ScriptDates::Format ScriptDates::ParseDateFormat(const QString& text)
{
    // The order stays -1 until a format is fully accepted, so every early return hands back an
    // invalid Format with an empty pattern.
    Format result;
    const QString format = text.toUpper();
    // The named orders must be caught before the letter groups: read as groups, "DMY" would have a
    // one-letter year and be refused. Any other three-character text is invalid.
    if (format.size() == 3) {
        if (format == u"MDY" || format == u"DMY") {
            result.order = format == u"MDY" ? 0 : 1;
            result.pattern = QStringLiteral("%.2d/%.2d/%.4d");
        } else if (format == u"YMD") {
            result.order = 2;
            result.pattern = QStringLiteral("%.4d-%.2d-%.2d");
        } else {
            return result;
        }
        result.dayWidth = 2;
        result.monthWidth = 2;
        result.yearWidth = 4;
        return result;
    }
    QString groups[3];
    const QChar separator = FirstSeparator(format);
    if (!separator.isNull()) {
        // Only the first separator found splits the text, so mixed ones such as "DD/MM-YYYY" give
        // two parts and are refused.
        const QStringList parts = format.split(separator);
        if (parts.size() != 3)
            return result;
        for (int i = 0; i < 3; ++i)
            groups[i] = parts[i];
    } else {
        if (format.isEmpty())
            return result;
        const QChar first = format[0];
        QChar second;
        QChar third;
        if (first == u'D') {
            second = u'M';
            third = u'Y';
        } else if (first == u'M') {
            second = u'D';
            third = u'Y';
        } else if (first == u'Y') {
            second = u'M';
            third = u'D';
        } else {
            return result;
        }
        // Without separators a group ends where the next expected letter first appears: "DDMMYYYY"
        // has b = 2 and c = 4, giving "DD", "MM" and "YYYY". Stray characters stay inside a group
        // and fail GroupValid below.
        const qsizetype b = format.indexOf(second);
        const qsizetype c = b < 0 ? -1 : format.indexOf(third, b);
        if (b < 0 || c < 0)
            return result;
        groups[0] = format.left(b);
        groups[1] = format.mid(b, c - b);
        groups[2] = format.mid(c);
    }
    for (const QString& group : groups)
        if (group.isEmpty())
            return result;
    // The first letters alone settle the order; the loop after it checks that each group is pure
    // and of an allowed width. Both must pass before the result is filled in.
    const QString order = QString(groups[0][0]) + groups[1][0] + groups[2][0];
    if (order != u"DMY" && order != u"MDY" && order != u"YMD")
        return result;
    for (const QString& group : groups)
        if (!GroupValid(group, group[0]))
            return result;
    for (const QString& group : groups) {
        const int width = int(group.size());
        if (group[0] == u'D')
            result.dayWidth = width;
        else if (group[0] == u'M')
            result.monthWidth = width;
        else
            result.yearWidth = width;
    }
    const QString joint = separator.isNull() ? QString() : QString(separator);
    result.pattern = GroupPattern(groups[0]) + joint + GroupPattern(groups[1]) + joint
                     + GroupPattern(groups[2]);
    result.order = order == u"MDY" ? 0 : order == u"DMY" ? 1 : 2;
    return result;
}

// The output numbers are untouched when the format is invalid or the text cannot be split, but
// they are already overwritten when the final validity check fails.
int ScriptDates::ParseDate(const QString& text, const QString& formatText, int& day, int& month,
                           int& year, int twoDigitYearMax)
{
    const Format format = ParseDateFormat(formatText);
    if (format.order < 0)
        return 2;
    // The widths in the format's order.
    int widths[3];
    if (format.order == 0) {
        widths[0] = format.monthWidth;
        widths[1] = format.dayWidth;
        widths[2] = format.yearWidth;
    } else if (format.order == 1) {
        widths[0] = format.dayWidth;
        widths[1] = format.monthWidth;
        widths[2] = format.yearWidth;
    } else {
        widths[0] = format.yearWidth;
        widths[1] = format.monthWidth;
        widths[2] = format.dayWidth;
    }
    QString parts[3];
    // With a separator in the text the widths play no part: "5.3.24" read by "DD/MM/YYYY" gives
    // day 5, month 3 and year 2024.
    const QChar separator = FirstSeparator(text);
    if (!separator.isNull()) {
        const QStringList split = text.split(separator);
        if (split.size() != 3)
            return 1;
        for (int i = 0; i < 3; ++i) {
            if (split[i].isEmpty())
                return 1;
            parts[i] = split[i];
        }
    } else {
        // Text without separators must hold the first two groups in full and at least one more
        // character.
        if (text.size() < widths[0] + widths[1] + 1)
            return 1;
        parts[0] = text.left(widths[0]);
        parts[1] = text.mid(widths[0], widths[1]);
        parts[2] = text.right(widths[2]);
    }
    const int numbers[3] = {LeadingNumber(parts[0]), LeadingNumber(parts[1]),
                            LeadingNumber(parts[2])};
    if (format.order == 0) {
        month = numbers[0];
        day = numbers[1];
        year = numbers[2];
    } else if (format.order == 1) {
        day = numbers[0];
        month = numbers[1];
        year = numbers[2];
    } else {
        year = numbers[0];
        month = numbers[1];
        day = numbers[2];
    }
    if (year < 100) {
        const int m = twoDigitYearMax;
        // With a maximum of 2049, 49 is not above 49 and becomes 2000 + 49 = 2049, while 50 is
        // above it and becomes 1950 / 100 * 100 + 50 = 1950.
        year = (m % 100 < year) ? (m - 99) / 100 * 100 + year : m / 100 * 100 + year;
    }
    return IsValidDate(year, month, day) ? 0 : 1;
}

QString ScriptDates::FormatDate(const Format& format, int day, int month, int year)
{
    int values[3];
    if (format.order == 0) {
        values[0] = month;
        values[1] = day;
        values[2] = year;
    } else if (format.order == 1) {
        values[0] = day;
        values[1] = month;
        values[2] = year;
    } else {
        values[0] = year;
        values[1] = month;
        values[2] = day;
    }
    // The pattern holds exactly three "%d" or "%.Nd" conversions and separators.
    QString result;
    int next = 0;
    const QString& pattern = format.pattern;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // The test on `next` keeps the index within the three values; a later "%" would be copied
        // as it stands.
        if (pattern[i] != u'%' || next > 2) {
            result.append(pattern[i]);
            continue;
        }
        int width = 0;
        qsizetype j = i + 1;
        if (j < pattern.size() && pattern[j] == u'.') {
            width = pattern[j + 1].digitValue();
            j += 2;
        }
        int value = values[next++];
        // A two-digit field keeps the last two digits, so 2024 is written as "24"; days and months
        // are below 100 and do not change. Width 0, from "%d", adds no padding.
        if (width == 2)
            value %= 100;
        result.append(QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')));
        i = j; // the "d"
    }
    return result;
}

// Spaces and commas are dropped before parsing, so "d. M. yyyy" becomes "D.M.YYYY". Any other
// character, such as a quote, gives up at once, and a trailing dot as in "yyyy. MM. dd." makes a
// fourth part that ParseDateFormat refuses.
QString ScriptDates::UserShortDateFormat()
{
    const QString qtFormat = QLocale().dateFormat(QLocale::ShortFormat);
    QString format;
    for (const QChar c : qtFormat) {
        const QChar upper = c.toUpper();
        if (upper == u'D' || upper == u'M' || upper == u'Y' || c == u'-' || c == u'/' || c == u'.')
            format.append(upper);
        else if (c == u' ' || c == u',')
            continue;
        else
            return QString();
    }
    return ParseDateFormat(format).order < 0 ? QString() : format;
}
