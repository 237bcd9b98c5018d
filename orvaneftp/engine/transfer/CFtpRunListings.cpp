/*
 * Remembers, for one list of an upload run, what each remote folder held or why the server would
 * not list it. Keep records the outcome of a real listing, and Find hands it back, so a folder
 * already known need not be listed again. MadeFolder and Stored then update those records with the
 * run's own changes, both through AddEntry. Each non-null listing in the map holds one reference,
 * released when its record is replaced or cleared.
 */
#include "orvaneftp/engine/transfer/CFtpRunListings.h"

#include "orvaneftp/engine/listing/CSortedFileList.h"

CFtpRunListings::~CFtpRunListings()
{
    Clear();
}

bool CFtpRunListings::Find(const QString& folder, CSortedFileList*& listing, int32_t& result) const
{
    const std::lock_guard guard(m_lock);
    const auto found = m_folders.constFind(folder);
    if (found == m_folders.constEnd())
        return false;
    listing = found->listing;
    // The reference is taken under the lock; otherwise Clear or Keep on another thread could
    // release the listing first.
    if (listing != nullptr)
        listing->AddRef();
    result = found->result;
    return true;
}

bool CFtpRunListings::IsRefusal(int32_t result)
{
    // The server's word on the folder: not there, not to be listed, nothing in it, no listing
    // command. A data connection that failed (425, 426), a server closing the connection (421)
    // or a login gone (530) say nothing of the folder.
    return result == 450 || (result >= 500 && result <= 599 && result != 530);
}

void CFtpRunListings::Keep(const QString& folder, const CSortedFileList* listing, int32_t result,
                           bool connected)
{
    // Returning here leaves an earlier record as it was: a 426 changes nothing, while a 550 on an
    // open connection is stored with a null listing.
    if (listing == nullptr && !(connected && IsRefusal(result)))
        return;
    Folder kept;
    kept.result = result;
    if (listing != nullptr) {
        // A copy of its own: the names the run stores join it.
        bool ascending = true;
        const int key = listing->GetSortKey(ascending);
        kept.listing = listing->SortedCopy(key, ascending);
    }
    const std::lock_guard guard(m_lock);
    Folder& place = m_folders[folder];
    if (place.listing != nullptr)
        place.listing->Release();
    // This also resets told, so a refusal kept anew can be reported once more.
    place = kept;
}

void CFtpRunListings::MadeFolder(const QString& parentFolder, const QString& name,
                                 bool namesIgnoreCase)
{
    auto* empty = new CSortedFileList;
    empty->AddRef();
    empty->SetNamesIgnoreCase(namesIgnoreCase);
    CFileListItem entry;
    entry.Name = name;
    entry.DisplayName = name;
    entry.Attributes = CFileListItem::kFolder;
    const std::lock_guard guard(m_lock);
    // The key must match the run's form of paths: "/a/" and "b" give "/a/b/".
    Folder& made = m_folders[parentFolder + name + u'/'];
    if (made.listing != nullptr)
        made.listing->Release();
    made.listing = empty;
    // 226 is FTP's reply for a completed transfer, so Find reports the folder as successfully
    // listed.
    made.result = 226;
    AddEntry(parentFolder, entry);
}

void CFtpRunListings::Stored(const QString& folder, const CFileListItem& file)
{
    const std::lock_guard guard(m_lock);
    AddEntry(folder, file);
}

void CFtpRunListings::AddEntry(const QString& folder, const CFileListItem& entry)
{
    // Uses find, not operator[], so an unknown folder gets no record that would pass for a
    // refusal.
    const auto found = m_folders.find(folder);
    if (found == m_folders.end() || found->listing == nullptr)
        return;
    QString name = entry.Name;
    CFileListItem existing;
    const int index = found->listing->Find(name, &existing);
    if (index < 0) {
        found->listing->Add(entry);
        return;
    }
    // A file stored over an existing one updates that entry, keeping its other fields, instead of
    // adding a duplicate.
    existing.Size = entry.Size;
    existing.Modified = entry.Modified;
    existing.DateFlags = entry.DateFlags;
    existing.Attributes = entry.Attributes;
    found->listing->Replace(index, existing);
}

bool CFtpRunListings::TellRefusal(const QString& folder)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_folders.find(folder);
    if (found == m_folders.end() || found->listing != nullptr || found->told)
        return false;
    found->told = true;
    return true;
}

void CFtpRunListings::Clear()
{
    // Swapping the map out keeps the lock short: the listings are released after it is freed.
    QHash<QString, Folder> folders;
    {
        const std::lock_guard guard(m_lock);
        folders.swap(m_folders);
    }
    for (const Folder& folder : std::as_const(folders)) {
        if (folder.listing != nullptr)
            folder.listing->Release();
    }
}
