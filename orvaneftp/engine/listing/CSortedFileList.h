#pragma once

#include "orvaneftp/engine/listing/CFileListItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// A listing, local or remote, kept in sort order as entries are inserted and shared by reference
// count between the document, the panes and the transfer code (the count is atomic: workers
// take and drop references too). A list is filled once; a new listing is a new list.
class CFtpPersistentSession;
class CHostTypeTable;

class CSortedFileList
{
public:
    // The entries of the session's last listing, holding one reference for the caller: the
    // session's own list when it keeps one (shared with its folder cache), else a new list.
    static CSortedFileList* FromListing(const CFtpPersistentSession& session,
                                        const CHostTypeTable& hostTypes);
    // A new list of a listing's text, parsed for the host type, holding one reference for the
    // caller. The names the parser refused go to refusedNames, when given.
    static CSortedFileList* FromListingText(const QByteArray& text,
                                            const CHostTypeTable& hostTypes, int hostType,
                                            QList<QByteArray>* refusedNames = nullptr);

    CSortedFileList() = default;
    ~CSortedFileList() = default;
    CSortedFileList(const CSortedFileList&) = delete;
    CSortedFileList& operator=(const CSortedFileList&) = delete;

    void AddRef() { m_refCount.fetch_add(1); }
    // Drops a reference; the list deletes itself when the last one goes. The new count.
    int Release();

    // Fills the list from a local folder (hidden entries included): with the filter, key and
    // direction; with foldersOnly only the sub-folders. Unreadable entries are skipped.
    void ReadLocalFolder(const QString& folder, const QString& filter, int key, bool ascending,
                         bool foldersOnly);

    // Inserts an entry in sort order, after the entries it compares equal to.
    void Add(const CFileListItem& item);

    // The index of the name, or -1; the stored spelling is written back into name. Names compare
    // exactly (Linux file names, Unix hosts) unless the list's host is blind to case.
    int Find(QString& name, CFileListItem* found = nullptr) const;
    // Names of a host blind to case compare without regard to it (a listing's host type says).
    void SetNamesIgnoreCase(bool ignoreCase) { m_namesIgnoreCase = ignoreCase; }
    const CFileListItem* GetAt(int index) const;
    // Walks the list: the entry at the position, which moves on; null at the end.
    const CFileListItem* GetNext(int& position) const;
    int Count() const { return int(m_items.size()); }

    int GetSortKey(bool& ascending) const
    {
        ascending = m_ascending;
        return m_sortKey;
    }
    // A copy under another order, already holding one reference.
    CSortedFileList* SortedCopy(int key, bool ascending) const;

    void SetFilter(const QString& filter);
    bool Matches(const QString& fileName) const;
    static bool MatchPattern(const QString& text, const QString& pattern);
    static QString GetTypeName(const QString& path, uint32_t attributes);
    QString NewFolderName() const;

    // Updates the display fields of the entry at an index; with refresh the display name and
    // type name are taken from the path first. False for an index out of range.
    bool UpdateDisplayInfo(int index, const QString& name, const QString& path,
                           QString& displayName, QString& typeName, const QString& attributeText,
                           uint64_t modified, uint32_t attributes, const uint32_t* dateFlags,
                           bool refresh);

    const QString& Folder() const { return m_folder; }
    bool HasAttributeText() const { return m_hasAttributeText; }
    const QString& NameFilter() const { return m_nameFilter; }
    const QString& ExtFilter() const { return m_extFilter; }

    // FILETIME of a time in milliseconds since 1970 (UTC).
    static uint64_t FileTimeFromMsecs(int64_t msecs);
    static int64_t MsecsFromFileTime(uint64_t fileTime);

private:
    std::atomic<int> m_refCount{0};
    std::vector<std::unique_ptr<CFileListItem>> m_items;
    QString m_folder;
    int m_sortKey = CFileListItem::kName;
    bool m_ascending = true;
    bool m_hasAttributeText = false;
    bool m_namesIgnoreCase = false;
    QString m_nameFilter = QStringLiteral("*");
    QString m_extFilter = QStringLiteral("*");
};
