/*
 * Starts from a line of blanks and writes each fact at its own column, so an absent item leaves
 * blanks and shifts nothing after it. Build takes the indicator columns from Indicator, which also
 * works alone. Both depend only on the inputs passed in and keep no state.
 */
#include "termora/engine/StatusLineText.h"

#include <algorithm>

namespace {

// Writes the text into the line from the column, at most `width` characters.
void Put(QString& line, int column, const QString& text, int width)
{
    // Cut by the field's width here and by the line's end in the loop, so a long text neither runs
    // into the next field nor indexes past the line.
    const int count = std::min<int>(int(text.size()), width);
    for (int i = 0; i < count && column + i < line.size(); ++i)
        line[column + i] = text[i];
}

} // namespace

QString StatusLineText::Indicator(const Inputs& inputs)
{
    QString indicator;
    if (inputs.scrolledBack)
        indicator = QStringLiteral("SCROLLBACK");
    if (!inputs.lockText.isEmpty())
        indicator = inputs.lockText;
    if (indicator.isEmpty())
        indicator = inputs.familyText;
    return indicator.left(11);
}

QString StatusLineText::Build(const Inputs& inputs)
{
    QString line(kWidth, u' ');
    line[0] = inputs.secured ? u'S' : u'T';
    line[1] = inputs.tn3270e ? u'B' : u'A';
    line[2] = inputs.sscpLu ? u'!' : u'@';
    if (inputs.messageWaiting)
        Put(line, 4, QStringLiteral("MSG"), 3);
    Put(line, 8, Indicator(inputs), 11);

    QString name = QString::number(inputs.sessionNumber) + u':' + inputs.sessionName;
    // A text of 26 characters stays whole; one of 27 becomes 23 plus three dots, again 26.
    if (name.size() > 26)
        name = name.left(23) + QStringLiteral("...");
    Put(line, 20, name, 26);

    if (inputs.insertMode)
        line[47] = u'^';

    const int row = inputs.cursorRow + 1;
    const int column = inputs.cursorColumn + 1;
    // Both forms fill six columns: cursor row 4 and column 9 give "05,10 " or, on a wide screen,
    // "05,010".
    const QString cursor = inputs.columns > 99 ? QString::asprintf("%02d,%03d", row, column)
                                               : QString::asprintf("%02d,%02d ", row, column);
    Put(line, 49, cursor, 6);

    const std::uint32_t ms = inputs.responseMilliseconds;
    // 3725042 ms is 62 minutes, 5 seconds and 42 ms; the minutes wrap at 60, which gives
    // "02:05.042".
    Put(line, 56,
        QString::asprintf("%.2d:%.2d.%.3d", int((ms / 60000) % 60), int((ms / 1000) % 60),
                          int(ms % 1000)),
        9);

    Put(line, 66, inputs.clock, 5);

    QString last = inputs.luName;
    if (last.isEmpty()) {
        last = inputs.shortDate;
        if (last.size() > 8 && inputs.year.size() == 4) {
            // Drops the first two digits of the year: "15.12.2026" becomes "15.12.26", which fits.
            const qsizetype at = last.indexOf(inputs.year);
            if (at >= 0)
                last.remove(at, 2);
        }
        // Still too long ("15 Dec 26"): the year goes with the separator before it, so the row
        // ends with a whole day and month instead of a cut year.
        if (last.size() > 8 && inputs.year.size() == 4) {
            const qsizetype at = last.lastIndexOf(inputs.year.right(2));
            if (at > 0) {
                // In "15 Dec 26" the year is at 7 and the blank before it at 6, so three
                // characters go and "15 Dec" remains.
                qsizetype start = at;
                while (start > 0 && QStringLiteral(" ,").contains(last[start - 1]))
                    --start;
                last.remove(start, at + 2 - start);
            }
        }
    }
    Put(line, 72, last, 8);
    return line;
}
