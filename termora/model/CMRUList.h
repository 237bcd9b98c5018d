#pragma once
// A list of recently used file paths kept in one settings section, most recent first.
//
// Entries are named by the entry name and a number from 1 ("Script1", "Script2", ...). Reading
// stops at the first empty entry and drops files that have gone and repeated paths; writing happens
// only when the list changed, and writes the entries whose files still exist under numbers without
// gaps. The settings store keeps the recent scripts in one ("RecentScriptsList", "Script", 9).

#include <QString>
#include <QStringList>

class CMRUList
{
public:
    CMRUList(const QString& section, const QString& entryName, int maximum);
    virtual ~CMRUList();
    CMRUList(const CMRUList&) = delete;
    CMRUList& operator=(const CMRUList&) = delete;

    void ReadList();
    // Puts the path first (removing an older copy, trimming to the maximum). True when the list
    // changed; false when the path already was first.
    bool Add(const QString& path);
    // Writes the list when it changed.
    void WriteList();

    const QStringList& Paths() const { return m_paths; }
    bool IsChanged() const { return m_changed; }

private:
    QString entry(int number) const;

    QString m_section;
    QString m_entryName;
    QStringList m_paths;
    bool m_changed = false;
    int m_maximum;
};
