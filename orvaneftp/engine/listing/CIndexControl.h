#pragma once

#include "orvaneftp/engine/listing/CIndexFile.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CFileListItem;

// A session's cache of remote folder listings, one CIndexFile per folder (folders compared
// exactly), with the folder descriptions of "index.txt".
class CIndexControl
{
public:
    explicit CIndexControl(CFtpPersistentSession& session) : m_session(session) {}

    // The folder's entry takes the listing; a folder without one gets a new entry.
    CIndexFile* StoreListing(const QString& folder, CSortedFileList* listing);
    // As StoreListing, for a listing read without its descriptions: an entry that the listing
    // held before keeps its description when the new listing has it with the same size, so an
    // index.txt written later does not lose it.
    CIndexFile* StoreListingKeepingDescriptions(const QString& folder, CSortedFileList* listing);
    // The folder's listing with a reference for the caller; null when none.
    CSortedFileList* FindListing(const QString& folder) const;
    CIndexFile* FindEntry(const QString& folder) const;
    // Forgets the folder (an upload into it makes its listing stale).
    void DropFolder(const QString& folder);
    // An uploaded file joins the cached listing of its folder, or updates the entry of its name.
    void AddUploadedFile(const QString& folder, const CFileListItem& file);
    // Writes the folder's index.txt; false when the folder has no entry or the write failed.
    bool WriteIndex(const QString& folder, CFtpCompletionEvent& stop);
    int Count() const { return int(m_entries.size()); }

private:
    CFtpPersistentSession& m_session;
    std::vector<std::unique_ptr<CIndexFile>> m_entries;
};
