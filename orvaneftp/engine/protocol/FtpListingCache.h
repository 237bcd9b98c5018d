#pragma once

#include <QString>

class CFileListItem;
class CFtpCompletionEvent;
class CSortedFileList;

// A session's listings, kept a rung above it: the entries read from the listing text of each
// listing request, the cache of remote folder listings by folder, and the folders' descriptions
// ("index.txt"). The session speaks FTP and keeps the text; it tells its cache when a listing
// starts and when its text arrived, and hands the listings through without reading them. The
// program gives a session its cache (FtpSessionServices::MakeListingCache); a session without
// one leaves its listings as text. GUI thread, unless said otherwise.
class FtpListingCache
{
public:
    virtual ~FtpListingCache() = default;

    // A listing request of the folder (its cache key) starts: the listing of the one before is
    // forgotten. With fromCache the folder's cached listing, when there is one, is the request's
    // listing at once: true, and the request is answered without a data connection.
    virtual bool ListingStarted(const QString& folder, bool fromCache) = 0;
    // The listing text of the request arrived whole: its entries are the request's listing and
    // the folder's cached one (keeping the descriptions read before when descriptionsOn). With
    // readDescriptions the folder's index.txt is read first, on a worker thread with requests of
    // the session's own: false, and the cache ends the request through the session's
    // EndHeldRequest once they are attached.
    virtual bool ListingArrived(const QString& folder, bool descriptionsOn,
                                bool readDescriptions) = 0;
    // The listing of the last listing request, with a reference for the caller; null when none.
    virtual CSortedFileList* NewListing() const = 0;
    // Forgets the folder (an upload into it makes its listing stale).
    virtual void DropFolder(const QString& folder) = 0;
    // Forgets the folder and every folder below it (the folder was removed or renamed).
    virtual void DropFolderAndBelow(const QString& folder) = 0;
    // Forgets every folder (the session's profile was reset).
    virtual void Clear() = 0;

    // The transfer queue's side (its worker thread): an uploaded file joins the folder's cached
    // listing, and the folder's index.txt is written from it; false when the folder has no entry
    // or the write failed.
    virtual void AddUploadedFile(const QString& folder, const CFileListItem& file) = 0;
    virtual bool WriteIndex(const QString& folder, CFtpCompletionEvent& stop) = 0;
};
