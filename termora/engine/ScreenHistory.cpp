/*
 * Keeps undo and redo as two capped stacks of screen copies; both directions share one exchange
 * routine and differ only in which list is the source.
 */
#include "termora/engine/ScreenHistory.h"

#include <utility>

void ScreenHistory::Save(const std::vector<ScreenCell>& cells, int cursor)
{
    Push(m_undo, Snapshot {cells, cursor});
}

void ScreenHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
}

bool ScreenHistory::Undo(std::vector<ScreenCell>& cells, int& cursor)
{
    return Swap(m_undo, m_redo, cells, cursor);
}

bool ScreenHistory::Redo(std::vector<ScreenCell>& cells, int& cursor)
{
    return Swap(m_redo, m_undo, cells, cursor);
}

void ScreenHistory::Push(std::deque<Snapshot>& list, Snapshot snapshot)
{
    list.push_front(std::move(snapshot));
    // With 100 held, a further push makes 101 and the back one goes.
    while (list.size() > kMaxSnapshots)
        list.pop_back();
}

bool ScreenHistory::Swap(std::deque<Snapshot>& from, std::deque<Snapshot>& to,
                         std::vector<ScreenCell>& cells, int& cursor)
{
    if (from.empty())
        return false;
    Snapshot restored = std::move(from.front());
    from.pop_front();
    // Moving empties the caller's cells without copying them, so the restored cells must be
    // assigned afterwards.
    Push(to, Snapshot {std::move(cells), cursor});
    cells = std::move(restored.cells);
    cursor = restored.cursor;
    return true;
}
