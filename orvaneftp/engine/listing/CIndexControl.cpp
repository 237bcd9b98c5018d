/*
 * Keeps remote folder listings by folder name and changes them as the session learns more.
 * StoreListing makes a folder's entry on first use and swaps the listing it holds; lookups, drops
 * and updates for a folder without an entry change nothing. Folders are found by a linear search
 * with exact comparison, so two spellings of one folder are two entries. The listings are counted
 * references shared with callers, so a change made to a cached list is seen by every holder of it.
 */
#include "orvaneftp/engine/listing/CIndexControl.h"

#include "orvaneftp/engine/listing/CIndexFile.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"

#include <algorithm>

CIndexFile* CIndexControl::StoreListing(const QString& folder, CSortedFileList* listing)
{
    CIndexFile* entry = FindEntry(folder);
    if (entry == nullptr) {
        // Held by pointer, so the entry's address stays valid when the vector grows; DropFolder
        // ends it.
        m_entries.push_back(std::make_unique<CIndexFile>(m_session, folder));
        entry = m_entries.back().get();
    }
    entry->SetListing(listing);
    return entry;
}

CIndexFile* CIndexControl::StoreListingKeepingDescriptions(const QString& folder,
                                                          CSortedFileList* listing)
{
    const CIndexFile* before = FindEntry(folder);
    const CSortedFileList* old = before != nullptr ? before->Listing() : nullptr;
    int position = 0;
    while (const CFileListItem* item = old != nullptr ? old->GetNext(position) : nullptr) {
        if (!(item->DateFlags & CIndexFile::kDescriptionKnown))
            continue;
        // A copy, because Find overwrites it with the new listing's own spelling, which is the one
        // to keep where names are blind to case.
        QString name = item->Name;
        CFileListItem now;
        const int index = listing->Find(name, &now);
        // A different size is taken as a different file, and the old description is left behind.
        if (index < 0 || now.Size != item->Size)
            continue;
        QString displayName = now.DisplayName;
        QString typeName = now.TypeName;
        const uint32_t flags = now.DateFlags | CIndexFile::kDescriptionKnown;
        listing->UpdateDisplayInfo(index, name, QString(), displayName, typeName, item->AttributeText,
                                   now.Modified, now.Attributes, &flags, false);
    }
    // Last, because storing releases the cache's reference to the old listing, which may delete it
    // together with the items read above.
    return StoreListing(folder, listing);
}

CIndexFile* CIndexControl::FindEntry(const QString& folder) const
{
    for (const auto& entry : m_entries) {
        if (entry->Folder() == folder)
            return entry.get();
    }
    return nullptr;
}

CSortedFileList* CIndexControl::FindListing(const QString& folder) const
{
    CIndexFile* entry = FindEntry(folder);
    CSortedFileList* listing = entry != nullptr ? entry->Listing() : nullptr;
    // The caller must Release this reference; with it the list outlives a later DropFolder or
    // StoreListing.
    if (listing != nullptr)
        listing->AddRef();
    return listing;
}

void CIndexControl::DropFolder(const QString& folder)
{
    std::erase_if(m_entries, [&folder](const auto& entry) { return entry->Folder() == folder; });
}

void CIndexControl::AddUploadedFile(const QString& folder, const CFileListItem& file)
{
    CIndexFile* entry = FindEntry(folder);
    if (entry == nullptr || entry->Listing() == nullptr)
        return;
    CSortedFileList* listing = entry->Listing();
    QString name = file.Name;
    CFileListItem existing;
    const int index = listing->Find(name, &existing);
    if (index < 0) {
        // A new name joins without type or description, and Add puts it at its sorted place.
        CFileListItem added = file;
        added.TypeName.clear();
        added.AttributeText.clear();
        listing->Add(added);
        return;
    }
    QString displayName = existing.DisplayName;
    QString typeName = existing.TypeName;
    listing->UpdateDisplayInfo(index, name, QString(), displayName, typeName,
                               existing.AttributeText, file.Modified, file.Attributes,
                               &file.DateFlags, false);
}

bool CIndexControl::WriteIndex(const QString& folder, CFtpCompletionEvent& stop)
{
    CIndexFile* entry = FindEntry(folder);
    return entry != nullptr && entry->WriteIndexFile(stop);
}
