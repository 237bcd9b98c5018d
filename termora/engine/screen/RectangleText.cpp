/*
 * Appends a rectangle's cells to a string row by row through the caller's extraction function,
 * then the optional status text, and counts what this call added.
 */
#include "termora/engine/screen/RectangleText.h"

#include <algorithm>

namespace rectangletext {

int Append(int left, int top, int width, int height, int rows, int columns, bool lineEnds,
           const QString* statusText, QString& text,
           const std::function<void(int address, int cells)>& rowText)
{
    const qsizetype before = text.size();
    const int firstRow = std::max(top, 0);
    const int lastRow = std::min(top + height, rows);
    const int firstColumn = std::max(left, 0);
    // Measured from the clipped column, so a rectangle beside the screen gives zero or less and no
    // rows; left -3 with width 10 gives 7 cells.
    const int cellsWide = std::min(left + width, columns) - firstColumn;
    for (int row = firstRow; row < lastRow && cellsWide > 0; ++row) {
        rowText(row * columns + firstColumn, cellsWide);
        if (lineEnds)
            text.append(QStringLiteral("\r\n"));
    }
    if (statusText) {
        text.append(statusText->left(kStatusLineLength).leftJustified(kStatusLineLength, u' '));
        if (lineEnds)
            text.append(QStringLiteral("\r\n"));
    }
    return int(text.size() - before);
}

} // namespace rectangletext
