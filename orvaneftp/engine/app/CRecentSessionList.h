#pragma once
// The last session files the user opened, most recent first, each with its session's name, as
// the Host menu offers them. An entry is one text: "name","file" (the quotation marks included;
// the file without its folder). Kept in the settings section "FTP\Recent File List", values
// "File1" (the most recent) to "File<capacity>".

#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class CRecentSessionList
{
public:
    // The menu command of entry 0; entry i has kFirstCommand + i.
    static constexpr std::uint32_t kFirstCommand = ftpcommand::FirstRecentSession;

    explicit CRecentSessionList(int capacity);

    void ReadList();
    void WriteList() const;
    // Puts the session on top; an entry with the same name (exactly) goes, and when the list is
    // full the oldest.
    void Add(const QString& sessionName, const QString& fileName);
    void Remove(int index);

    int Capacity() const { return m_capacity; }
    int Count() const { return int(m_entries.size()); }
    QString Entry(int index) const { return m_entries.value(index); }
    // The parts of an entry; both empty when the entry is empty or has no separator.
    QString GetDisplayName(int index) const;
    QString GetFileName(int index) const;

    // The menu items that stand for the entries, in order: their commands and texts ("&1 name",
    // the tenth numbered 0, every '&' of the name doubled). Empty when the list is.
    std::vector<std::pair<std::uint32_t, QString>> MenuItems() const;

private:
    int m_capacity;
    QStringList m_entries;
};
