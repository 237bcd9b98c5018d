/*
 * Keeps file entries, local or remote, in sorted order and answers lookups by name and position.
 * Entries come from a parsed server listing, a local folder or another list, and pass through Add,
 * which places each by the list's current key and direction; these must therefore be set before
 * the first entry and stay as they are. Lists live by a reference count: FromListingText and
 * SortedCopy return one with a reference the caller must Release. Pointers handed out by GetAt and
 * GetNext point into the list and last only as long as the entry does.
 */
#include "orvaneftp/engine/listing/CSortedFileList.h"

#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

#include <algorithm>
#include <mutex>

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

// The text after the last '.', and before it; the whole name and nothing without a '.'.
void SplitAtLastDot(const QString& name, QString& base, QString& extension)
{
    // "a.tar.gz" gives "a.tar" and "gz"; ".profile" gives an empty base and "profile".
    const qsizetype dot = name.lastIndexOf(u'.');
    base = dot < 0 ? name : name.left(dot);
    extension = dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

int CSortedFileList::Release()
{
    // fetch_sub returns the value before the subtraction, so one is taken off again to get the
    // references left. Whoever brings it to 0 deletes the list, and only the local count may be
    // used after that.
    const int count = m_refCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

int64_t CSortedFileList::MsecsFromFileTime(uint64_t fileTime)
{
    // 10000 intervals of 100 ns make a millisecond. For a time before 1970 the unsigned
    // subtraction wraps and the cast makes it negative: 20000 intervals before the epoch give -2.
    return int64_t(fileTime - kUnixEpochAsFileTime) / 10000;
}

CSortedFileList* CSortedFileList::FromListing(const CFtpPersistentSession& session,
                                              const CHostTypeTable& hostTypes)
{
    // The session's own listing of its last listing request (its folder cache's, with any
    // descriptions), when it has one.
    if (CSortedFileList* own = session.NewListing())
        return own;
    return FromListingText(session.ListingText(), hostTypes, session.Profile().hostType);
}

CSortedFileList* CSortedFileList::FromListingText(const QByteArray& text,
                                                  const CHostTypeTable& hostTypes, int hostType,
                                                  QList<QByteArray>* refusedNames)
{
    auto* list = new CSortedFileList;
    list->AddRef();
    // Find follows this rule, so on a host blind to case "readme" finds "README".
    list->SetNamesIgnoreCase(hostTypes.NamesIgnoreCase(hostType));
    const QList<FtpListingEntry> entries =
        CFtpListingParser(hostTypes, hostType).ParseListing(text, refusedNames);
    for (const FtpListingEntry& entry : entries) {
        CFileListItem item;
        item.Name = QString::fromUtf8(entry.name);
        item.DisplayName = item.Name;
        item.AttributeText = QString::fromUtf8(entry.attributeText);
        item.Size = entry.size;
        item.Modified = entry.modified;
        item.Attributes = entry.attributes;
        item.DateFlags = entry.dateFlags;
        // A kind given by the listing wins; otherwise the type comes from the name's extension.
        item.TypeName = entry.kind.isEmpty() ? GetTypeName(item.Name, item.Attributes)
                                             : QString::fromUtf8(entry.kind);
        list->Add(item);
    }
    return list;
}

uint64_t CSortedFileList::FileTimeFromMsecs(int64_t msecs)
{
    // Negative values work through unsigned wraparound: -2 lands 20000 intervals below the epoch.
    return kUnixEpochAsFileTime + uint64_t(msecs) * 10000;
}

void CSortedFileList::Add(const CFileListItem& item)
{
    auto entry = std::make_unique<CFileListItem>(item);
    // The upper bound puts an entry after those that compare equal, so equal entries keep the
    // order in which they were added. The search relies on the present entries being sorted by the
    // same key and direction.
    const auto position = std::upper_bound(
        m_items.begin(), m_items.end(), entry,
        [this](const std::unique_ptr<CFileListItem>& added,
               const std::unique_ptr<CFileListItem>& existing) {
            return added->Compare(*existing, m_sortKey, m_ascending) < 0;
        });
    if (!item.AttributeText.isEmpty())
        m_hasAttributeText = true;
    m_items.insert(position, std::move(entry));
}

bool CSortedFileList::Replace(int index, const CFileListItem& item)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return false;
    // Taken out and added again because the new values may sort elsewhere, so the index may name
    // another entry afterwards. The item passed must not be the stored entry itself, since erasing
    // destroys it before Add makes its copy.
    m_items.erase(m_items.begin() + index);
    Add(item);
    return true;
}

void CSortedFileList::ReadLocalFolder(const QString& folder, const QString& filter, int key,
                                      bool ascending, bool foldersOnly)
{
    // Nothing here empties the list, while the key and direction change at once, so it should be
    // empty when this is called; otherwise Add would search entries sorted by another rule.
    SetFilter(filter);
    m_folder = folder;
    m_sortKey = key;
    m_ascending = ascending;
    m_namesIgnoreCase = false;
    QDir dir(folder);
    // Unsorted, as Add does the sorting. A folder that cannot be read gives no entries and no
    // error.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QString path = folder;
    // Keeps the root from giving "//name" as the origin.
    if (!path.endsWith(u'/'))
        path += u'/';
    for (const QFileInfo& info : entries) {
        const bool isFolder = info.isDir();
        if (foldersOnly && !isFolder)
            continue;
        const QString name = info.fileName();
        // The filter applies to files only; subfolders are listed whatever it is.
        if (!isFolder && !Matches(name))
            continue;
        CFileListItem item;
        item.Name = name;
        item.DisplayName = name;
        item.Origin = path + name;
        item.Attributes = isFolder ? CFileListItem::kFolder : 0;
        item.Size = isFolder ? 0 : uint64_t(info.size());
        item.Modified = FileTimeFromMsecs(info.lastModified().toMSecsSinceEpoch());
        item.DateFlags = CFileListItem::kLocalDateFlags;
        item.TypeName = GetTypeName(item.Origin, item.Attributes);
        Add(item);
    }
}

int CSortedFileList::Find(QString& name, CFileListItem* found) const
{
    // A linear search, because the list may be sorted by something other than the name. On success
    // the caller's name is replaced by the stored spelling; on failure it is left alone.
    const Qt::CaseSensitivity sensitivity = m_namesIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->Name.compare(name, sensitivity) == 0) {
            name = m_items[i]->Name;
            if (found != nullptr)
                *found = *m_items[i];
            return int(i);
        }
    }
    return -1;
}

const CFileListItem* CSortedFileList::GetAt(int index) const
{
    return index >= 0 && size_t(index) < m_items.size() ? m_items[size_t(index)].get() : nullptr;
}

const CFileListItem* CSortedFileList::GetNext(int& position) const
{
    // Start with position 0 and call until null. At the end the position stays put, so further
    // calls give null again.
    const CFileListItem* item = GetAt(position);
    if (item != nullptr)
        ++position;
    return item;
}

CSortedFileList* CSortedFileList::SortedCopy(int key, bool ascending) const
{
    auto* copy = new CSortedFileList;
    copy->m_sortKey = key;
    copy->m_ascending = ascending;
    copy->m_namesIgnoreCase = m_namesIgnoreCase;
    // The entries are copied, not shared, so later changes to one list do not reach the other.
    // Adding them one by one sorts them by the new key and sets the attribute-text mark again.
    for (const auto& item : m_items)
        copy->Add(*item);
    copy->AddRef();
    return copy;
}

void CSortedFileList::SetFilter(const QString& filter)
{
    if (filter.isEmpty()) {
        m_nameFilter = QStringLiteral("*");
        m_extFilter = QStringLiteral("*");
        return;
    }
    // "*.txt" becomes "*" and "txt"; "read*", without a dot, becomes "read*" with any extension.
    const qsizetype dot = filter.lastIndexOf(u'.');
    m_nameFilter = dot < 0 ? filter : filter.left(dot);
    m_extFilter = dot < 0 ? QStringLiteral("*") : filter.mid(dot + 1);
}

bool CSortedFileList::Matches(const QString& fileName) const
{
    QString base;
    QString extension;
    SplitAtLastDot(fileName, base, extension);
    // A name without a dot has an empty extension: "Makefile" fails "*.txt" but passes "*.*",
    // whose extension part is "*".
    return MatchPattern(base, m_nameFilter) && MatchPattern(extension, m_extFilter);
}

bool CSortedFileList::MatchPattern(const QString& text, const QString& pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar p = pattern[i];
        // A "*" accepts whatever is left of the text, even nothing, and the pattern after it is
        // not looked at.
        if (p == u'*')
            return true;
        if (i > text.size())
            return false;
        if (p == u'?')
            continue;
        if (i == text.size() || p.toCaseFolded() != text[i].toCaseFolded())
            return false;
    }
    return true;
}

QString CSortedFileList::GetTypeName(const QString& path, uint32_t attributes)
{
    if (attributes & CFileListItem::kFolder)
        return QStringLiteral("File Folder");
    // Without a "/" lastIndexOf gives -1, so the whole path is the name. Cutting the folders off
    // first keeps a dot in them from counting: "/conf.d/hosts" is a "File".
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (!name.contains(u'.'))
        return QStringLiteral("File");
    QString base;
    QString extension;
    SplitAtLastDot(name, base, extension);
    // The desktop's description of the extension, when it knows it. A listing names the same
    // extensions again and again: each is looked up once (a bounded number kept).
    static std::mutex lock;
    static QHash<QString, QString> known;
    {
        // The lock is not held during the lookup in the database, so two threads may look up the
        // same extension; the second insert then merely replaces the first.
        const std::lock_guard guard(lock);
        const auto found = known.constFind(extension);
        if (found != known.constEnd())
            return *found;
    }
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("x.") + extension);
    QString typeName;
    if (!types.isEmpty() && !types.first().comment().isEmpty())
        typeName = types.first().comment();
    else
        typeName = extension.isEmpty() ? QStringLiteral("File") : extension.toUpper() + QStringLiteral(" File");
    // A server can name any number of extensions, so a full table is emptied and fills again.
    // Extensions are kept as spelled, "TXT" apart from "txt".
    constexpr qsizetype kMostKept = 4096;
    const std::lock_guard guard(lock);
    if (known.size() >= kMostKept)
        known.clear();
    known.insert(extension, typeName);
    return typeName;
}

QString CSortedFileList::NewFolderName() const
{
    int highest = -1;
    for (const auto& item : m_items) {
        if (!item->IsFolder() || item->Name.size() < 6
            || !item->Name.startsWith(u"Folder", Qt::CaseInsensitive))
            continue;
        const QString digits = item->Name.mid(6);
        // A bare "Folder" counts as number 0, so the next name after it is "Folder1".
        bool ok = digits.isEmpty();
        const int number = ok ? 0 : digits.toInt(&ok);
        // toInt also accepts a sign, so the characters are checked too: "Folder-3" is passed over,
        // as is a number too large for an int.
        const bool allDigits = std::all_of(digits.begin(), digits.end(),
                                           [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (ok && allDigits)
            highest = std::max(highest, number);
    }
    // One above the highest, without filling gaps: "Folder" and "Folder7" give "Folder8".
    return highest < 0 ? QStringLiteral("Folder") : QStringLiteral("Folder%1").arg(highest + 1);
}

bool CSortedFileList::UpdateDisplayInfo(int index, const QString& name, const QString& path,
                                        QString& displayName, QString& typeName,
                                        const QString& attributeText, uint64_t modified,
                                        uint32_t attributes, const uint32_t* dateFlags,
                                        bool refresh)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return false;
    // With refresh, the display name and type are worked out from the path and also returned to
    // the caller; without it, the caller's own values are used and the path is ignored.
    if (refresh) {
        displayName = path.mid(path.lastIndexOf(u'/') + 1);
        typeName = GetTypeName(path, attributes);
    }
    // Changed in place: the entry keeps its index, unlike with Replace, so a caller may go on
    // using it.
    m_items[size_t(index)]->Set(name, displayName, typeName, attributeText, modified, 0,
                                dateFlags);
    return true;
}
