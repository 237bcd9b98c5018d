#pragma once
// The EraseSelection slot of the record families (3270, 5250): the selection, clipped to the
// screen, is erased cell by cell after an undo snapshot; nothing happens without a selection or a
// screen. Which cells take the erase is the family's: `erase` gets each address of the rectangle
// below `cellCount` and blanks the cell when its field takes input (setting the field's MDT).
// Afterwards the screen is marked changed and the session told, so that the view repaints.

#include "termora/engine/ports/SessionServices.h"

#include <QRect>

#include <algorithm>

template <typename Erase>
void EraseSelectedCells(SessionServices& session, int cellCount, Erase erase)
{
    const QRect selection = session.SelectionRect();
    const int rows = session.Rows();
    const int columns = session.Columns();
    if (selection.isEmpty() || cellCount <= 0)
        return;
    const int left = std::max(selection.x(), 0);
    const int right = std::min(selection.x() + selection.width(), columns);
    const int top = std::max(selection.y(), 0);
    const int bottom = std::min(selection.y() + selection.height(), rows);
    if (left >= right || top >= bottom)
        return;

    session.SaveScreenHistory();
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            const int address = row * columns + column;
            if (address >= cellCount)
                break;
            erase(address);
        }
    }
    session.MarkScreenChanged();
    session.ScreenChanged(session.CursorAddress(), false);
}
