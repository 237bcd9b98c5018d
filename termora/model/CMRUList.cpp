/*
 * Keeps recent paths unique and newest first in m_paths, while m_changed records that the stored
 * entries are out of date. ReadList appends what the settings hold, Add edits the list in memory,
 * and WriteList, which the destructor also calls, stores it.
 */
#include "termora/model/CMRUList.h"

#include "platform/AppBase.h"

#include <QFileInfo>

// File names are case-sensitive here, so paths are compared exactly.

CMRUList::CMRUList(const QString& section, const QString& entryName, int maximum)
    : m_section(section), m_entryName(entryName), m_maximum(maximum)
{
}

CMRUList::~CMRUList()
{
    WriteList();
}

QString CMRUList::entry(int number) const
{
    return m_entryName + QString::number(number);
}

void CMRUList::ReadList()
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return;
    for (int number = 1;; ++number) {
        const QString path = app->GetProfileStringEx(m_section, entry(number));
        if (path.isEmpty())
            break;
        // A dropped entry marks the list changed, so the next write closes the gap it leaves.
        if (!QFileInfo::exists(path) || m_paths.contains(path))
            m_changed = true;
        else
            m_paths.append(path);
    }
}

bool CMRUList::Add(const QString& path)
{
    if (!m_paths.isEmpty() && m_paths.first() == path)
        return false;
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > m_maximum)
        m_paths.removeLast();
    m_changed = true;
    return true;
}

void CMRUList::WriteList()
{
    if (!m_changed)
        return;
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return;
    // Cleared only once an application is there to write to, so an earlier call leaves the change
    // pending.
    m_changed = false;
    app->WriteProfileStringEx(m_section, QString(), QString());
    int number = 0;
    for (const QString& path : m_paths) {
        if (QFileInfo::exists(path))
            app->WriteProfileStringEx(m_section, entry(++number), path);
    }
}
