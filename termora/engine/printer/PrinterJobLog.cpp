#include "termora/engine/printer/PrinterJobLog.h"

#include <algorithm>

void PrinterJobLog::Add(const QString& line, int stampWidth, int columns, int maxRows)
{
    columns = std::max(columns, 1);
    // The continuation rows keep at least one character of text each.
    const int indent = std::clamp(stampWidth, 0, columns - 1);
    m_rows.append(line.left(columns));
    for (qsizetype at = columns; at < line.size(); at += columns - indent)
        m_rows.append(QString(indent, u' ') + line.mid(at, columns - indent));
    while (m_rows.size() > std::max(maxRows, 1))
        m_rows.removeFirst();
}

QString PrinterJobLog::Text(int firstColumn, int firstRow, int columnEnd, int rowEnd,
                            bool lineEnds) const
{
    QString text;
    const int width = std::max(columnEnd - firstColumn, 0);
    for (int row = std::max(firstRow, 0); row < rowEnd; ++row) {
        const QString line = row < m_rows.size() ? m_rows[row].mid(firstColumn, width) : QString();
        text += line.leftJustified(width, u' ', true);
        if (lineEnds)
            text += QStringLiteral("\r\n");
    }
    return text;
}
