#pragma once

#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/protocol/FtpListingCache.h"
#include "orvaneftp/engine/transfer/CIndexFile.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CFileListItem;
class CHostTypeTable;

// A session's cache of remote folder listings, one CIndexFile per folder (folders compared
// exactly), with the folder descriptions of "index.txt"; and the listing of the session's last
// listing request, read from its text by the host-type table (none: the listings stay text).
// The description reader of a listing runs on a worker thread of its own, stopped and joined
// when the cache goes.
//
// A transfer worker adds its uploads to the cached listings and writes a folder's index.txt from
// them while the GUI thread stores and drops entries: one lock guards the entries, their listings
// and the last listing, and the worker uses an entry only under it (index.txt is written from the
// text taken under the lock, so an entry dropped meanwhile is not used after it went).
class CIndexControl : public FtpListingCache
{
public:
    explicit CIndexControl(CFtpPersistentSession& session,
                           const CHostTypeTable* hostTypes = nullptr);
    ~CIndexControl() override;
    CIndexControl(const CIndexControl&) = delete;
    CIndexControl& operator=(const CIndexControl&) = delete;

    // The folder's entry takes the listing; a folder without one gets a new entry.
    CIndexFile* StoreListing(const QString& folder, CSortedFileList* listing);
    // As StoreListing, for a listing read without its descriptions: an entry that the listing
    // held before keeps its description when the new listing has it with the same size, so an
    // index.txt written later does not lose it.
    CIndexFile* StoreListingKeepingDescriptions(const QString& folder, CSortedFileList* listing);
    // The folder's listing with a reference for the caller; null when none.
    CSortedFileList* FindListing(const QString& folder) const;
    int Count() const;

    // FtpListingCache
    bool ListingStarted(const QString& folder, bool fromCache) override;
    bool ListingArrived(const QString& folder, bool descriptionsOn,
                        bool readDescriptions) override;
    CSortedFileList* NewListing() const override;
    void DropFolder(const QString& folder) override;
    void DropFolderAndBelow(const QString& folder) override;
    void Clear() override;
    void AddUploadedFile(const QString& folder, const CFileListItem& file) override;
    bool WriteIndex(const QString& folder, CFtpCompletionEvent& stop) override;

private:
    // The lock is held by the caller of these.
    CIndexFile* FindEntry(const QString& folder) const;
    CIndexFile* StoreListingLocked(const QString& folder, CSortedFileList* listing);
    void SetNewListing(CSortedFileList* listing);
    // A list of its own into the cache, keeping the descriptions read before or not.
    void StoreCopy(const QString& folder, const CSortedFileList& listing, bool keepDescriptions);
    void StartDescriptionReader(const QString& folder, CSortedFileList* listing);

    CFtpPersistentSession& m_session;
    const CHostTypeTable* m_hostTypes;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CIndexFile>> m_entries;
    CSortedFileList* m_newListing = nullptr;
    // The description reader of the last listing, and what stops it when the cache goes.
    std::thread m_descriptionReader;
    CFtpCompletionEvent m_readerStop;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
