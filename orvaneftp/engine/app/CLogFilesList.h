#pragma once

#include "orvaneftp/engine/app/CLogFilesListItem.h"

#include <memory>
#include <vector>

// The Log Files list: its items kept in the order of a sort column (0 date and time, 1 session)
// and direction as they are added.
class CLogFilesList
{
public:
    enum Column { kDateTime = 0, kSession = 1 };

    int SortColumn() const { return m_sortColumn; }
    bool Ascending() const { return m_ascending; }

    // Inserts the item before the first one that sorts after it, else at the end.
    void AddItem(CLogFilesListItem item);
    // A new list sorted by the column: ascending, unless the column is the current one, which
    // turns the direction. The items move there; the old list is gone.
    static std::unique_ptr<CLogFilesList> Resort(std::unique_ptr<CLogFilesList> old, int column);
    // Deletes the item at the index; false when there is none.
    bool RemoveAt(int index);

    int Count() const { return int(m_items.size()); }
    const CLogFilesListItem& Item(int index) const { return m_items[size_t(index)]; }

    // Below 0 when a sorts before b in this list's order, 0 when equal, else above 0.
    int Compare(const CLogFilesListItem& a, const CLogFilesListItem& b) const;

private:
    int m_sortColumn = kDateTime;
    bool m_ascending = true;
    std::vector<CLogFilesListItem> m_items;
};
