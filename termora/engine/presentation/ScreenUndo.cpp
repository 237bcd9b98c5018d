/*
 * Steps the screen one snapshot back or forth, writing the history's cells and cursor into the
 * session's own buffers through the port. Undo and Redo share one path and differ only in the
 * history call; when that fails, nothing is stored or repainted.
 */
#include "termora/engine/presentation/ScreenUndo.h"

#include "termora/engine/ScreenHistory.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/presentation/PresentationPort.h"

bool ScreenUndo::Undo()
{
    return Swap(false);
}

bool ScreenUndo::Redo()
{
    return Swap(true);
}

std::size_t ScreenUndo::UndoCount() const
{
    return m_history.UndoCount();
}

std::size_t ScreenUndo::RedoCount() const
{
    return m_history.RedoCount();
}

bool ScreenUndo::Swap(bool redo)
{
    std::vector<ScreenCell>& cells = m_screen.CellBuffer();
    int cursor = m_screen.Cursor();
    if (!(redo ? m_history.Redo(cells, cursor) : m_history.Undo(cells, cursor)))
        return false;
    // A snapshot taken before the screen grew must still cover the screen.
    const int cellCount = m_screen.ScreenCellCount();
    // Only growth is made up for; a larger buffer is left as it is.
    if (int(cells.size()) < cellCount)
        cells.resize(std::size_t(cellCount));
    if (cellCount > 0 && (cursor < 0 || cursor >= cellCount))
        cursor = 0;
    m_screen.StoreCursor(cursor);
    m_screen.SetCellsChanged(true);
    if (SessionView* view = m_screen.View(); m_screen.Shown() && view) {
        view->InvalidateAll();
        view->UpdateNow();
    }
    return true;
}
