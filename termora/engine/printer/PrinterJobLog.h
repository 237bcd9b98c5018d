#pragma once
// PrinterJobLog: the rows a printer session shows in place of a screen. Each line starts with its
// time stamp; a line wider than the screen goes on in the following rows, indented by the width
// of the stamp, with no character lost. The oldest rows leave once there are more than the
// screen's rows.

#include <QString>
#include <QStringList>

class PrinterJobLog
{
public:
    // Appends the stamped line ("HH:MM:SS text", the stamp `stampWidth` characters wide) split
    // into rows of `columns` characters, keeping at most `maxRows` rows.
    void Add(const QString& line, int stampWidth, int columns, int maxRows);
    void Clear() { m_rows.clear(); }
    const QStringList& Rows() const { return m_rows; }
    // The text of rows [firstRow, rowEnd) and columns [firstColumn, columnEnd), padded with
    // blanks (blank rows past the log), CR LF after each row with `lineEnds`.
    QString Text(int firstColumn, int firstRow, int columnEnd, int rowEnd, bool lineEnds) const;

private:
    QStringList m_rows;
};
