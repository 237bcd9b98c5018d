#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <mutex>

class CFileListItem;
class CSortedFileList;

// The remote folders an upload looked in during one list of a transfer run, by folder path (as
// the run writes it, ending with "/"): each is listed once, not once for each file going there.
// The run keeps what it changed itself: a folder it made is known to be empty, and a file it
// stored joins its folder's listing. A folder the server would not list (a drop folder that takes
// files but shows none, or one that is not there yet) is kept as refused, with the server's reply.
// The run's worker uses it, and a list added while the run goes on starts it afresh from another
// thread: a lock guards it, and the listings it hands out are references of their own.
class CFtpRunListings
{
public:
    CFtpRunListings() = default;
    ~CFtpRunListings();
    CFtpRunListings(const CFtpRunListings&) = delete;
    CFtpRunListings& operator=(const CFtpRunListings&) = delete;

    // Whether the run knows the folder: then its listing, with a reference for the caller (null
    // for a folder the server refused to list), and the listing's result.
    bool Find(const QString& folder, CSortedFileList*& listing, int32_t& result) const;
    // What a listing of the folder gave: the listing (the run keeps a copy of its own) or, with
    // none, the server's refusal (IsRefusal, on a connection still open). Nothing is kept of a
    // listing that was stopped, lost with its connection or its data connection: it may be
    // tried again.
    void Keep(const QString& folder, const CSortedFileList* listing, int32_t result, bool connected);
    // The run made the folder (a path below parentFolder, named name): it is empty, and the
    // parent's listing, when known, holds it.
    void MadeFolder(const QString& parentFolder, const QString& name, bool namesIgnoreCase);
    // The run stored the file in the folder: its listing, when known, holds it.
    void Stored(const QString& folder, const CFileListItem& file);
    // True the first time it is asked for a folder the server refused to list (the log says so
    // once), false after.
    bool TellRefusal(const QString& folder);
    void Clear();

    // Whether a reply to a listing is the server's refusal to list the folder.
    static bool IsRefusal(int32_t result);

private:
    struct Folder
    {
        CSortedFileList* listing = nullptr;
        int32_t result = 0;
        bool told = false;
    };
    // Adds the entry to the folder's listing (the lock held).
    void AddEntry(const QString& folder, const CFileListItem& entry);

    mutable std::mutex m_lock;
    QHash<QString, Folder> m_folders;
};
