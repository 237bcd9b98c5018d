/*
 * Keeps the items sorted by inserting each at its place under one comparison, so a new column or
 * direction means building another list.
 */
#include "orvaneftp/engine/app/CLogFilesList.h"

namespace {

int CompareTimes(const QDateTime& a, const QDateTime& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNames(const QString& a, const QString& b)
{
    const int result = QString::compare(a, b, Qt::CaseInsensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace

int CLogFilesList::Compare(const CLogFilesListItem& a, const CLogFilesListItem& b) const
{
    int result = 0;
    if (m_sortColumn == kSession) {
        result = CompareNames(a.sessionName, b.sessionName);
        if (result == 0)
            result = CompareTimes(a.time, b.time);
    } else {
        result = CompareTimes(a.time, b.time);
        if (result == 0)
            result = CompareNames(a.sessionName, b.sessionName);
    }
    // The negation turns the tie-break too: descending by session also puts the newest first
    // within one name.
    return m_ascending ? result : -result;
}

void CLogFilesList::AddItem(CLogFilesListItem item)
{
    auto position = m_items.begin();
    // Stepping past equal items (0) keeps them in the order they were added, whatever the
    // direction.
    while (position != m_items.end() && Compare(item, *position) >= 0)
        ++position;
    m_items.insert(position, std::move(item));
}

std::unique_ptr<CLogFilesList> CLogFilesList::Resort(std::unique_ptr<CLogFilesList> old, int column)
{
    auto list = std::make_unique<CLogFilesList>();
    list->m_sortColumn = column == kSession ? kSession : kDateTime;
    if (old != nullptr) {
        // Must be settled before the loop, because AddItem places by column and direction and
        // nothing reorders later.
        list->m_ascending = old->m_sortColumn == list->m_sortColumn ? !old->m_ascending : true;
        for (CLogFilesListItem& item : old->m_items)
            list->AddItem(std::move(item));
    }
    return list;
}

bool CLogFilesList::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return false;
    // Later items move down by one, so indexes kept for them no longer fit.
    m_items.erase(m_items.begin() + index);
    return true;
}
