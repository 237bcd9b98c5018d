#pragma once
// What the X server shows of a session's screen, cell by cell: a cell has ink when some of its
// pixels differ from the row's background (the colour most of the row has). Compared with the
// cells' text ('#' for a printed character, ' ' for a blank) it tells that the text was painted
// in the right cells, whatever the font and the colours.

#include <QImage>
#include <QRect>
#include <QString>

class CellInk
{
public:
    // The pixels of a rectangle of the whole X screen (global coordinates), as the server holds
    // them.
    static QImage grab(const QRect& global);

    // One character per column of the row in the picture (cells of the given size from its
    // top-left corner): '#' for a cell with ink, ' ' for one without.
    static QString rowPattern(const QImage& picture, int row, int columns, int cellWidth,
                              int cellHeight);

    // The same for a row's text: '#' for every character but a blank.
    static QString textPattern(const QString& text);
};
