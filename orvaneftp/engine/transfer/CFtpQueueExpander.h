#pragma once

#include "orvaneftp/engine/transfer/CFtpQueueFile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class CFileListItem;
class CFtpCompletionEvent;
class CFtpPersistentSession;
class CFtpRunListings;
class FtpQueueHost;
class CSortedFileList;
class FolderDescent;
class LocalSendFolder;
struct stat;
struct FtpTransferRequest;

// The list expansion of a session's transfer queue: a list of local files (CF_HDROP, an upload)
// or remote files ("FTP_Dropfiles", a download), folders walked into as far as the session's
// options say, turned into records of the queue file; or, when the list's first entry is the
// first record of a stopped run's queue file, that run taken up again where it stopped. Every
// remote step is a blocking request of the queue's own session.
//
// A remote name that would leave the target folder (empty, "." or "..", a '/' or '\' in it) is
// refused and logged, never queued.
class CFtpQueueExpander
{
public:
    // What the expansion shares with the run it feeds.
    struct Run
    {
        // The queue file the records go to, and where it lies.
        CFtpQueueFile& file;
        std::function<QString()> fileName;
        // The bytes queued in the run.
        std::atomic<uint64_t>& totalBytes;
        // What stops the run, and its blocking requests with it.
        CFtpCompletionEvent& stopEvent;
        const std::atomic<bool>& stopWanted;
        // Takes the result of a step into the run's worst result.
        std::function<void(int32_t)> noteResult;
        // The remote folders the list's uploads looked in, which the run goes on using.
        CFtpRunListings& listings;
    };

    CFtpQueueExpander(FtpQueueHost& host, CFtpPersistentSession& session, Run run);
    ~CFtpQueueExpander();
    CFtpQueueExpander(const CFtpQueueExpander&) = delete;
    CFtpQueueExpander& operator=(const CFtpQueueExpander&) = delete;

    // Queues the request's list; false when the list cannot be read, a record cannot be
    // written, or a folder to walk cannot be listed.
    bool Expand(const FtpTransferRequest& request);
    // While the session's run transfers a file its control connection is not free: targets are
    // not looked for then, and remote folders are not listed, but when the run comes to them.
    void SetRunInProgress(bool running) { m_runInProgress = running; }
    // A folder queued to be walked later (CFtpQueue::TF_WALK_LATER), which the run has come to:
    // its entries, and those of its sub-folders, are queued at the end of the queue file. False
    // when the walk had to end (stopped, the connection lost, a record not written).
    bool WalkQueuedFolder(const CFtpQueueFile::Record& record);
    // Looks for the name in the remote folder's listing, for the run as for its list: 1 found
    // (its entry in item), 0 not there, -1 the folder could not be listed (the listing's result in
    // result). With cache the folder is listed once a list (the run's listings); without, afresh.
    int FindRemoteEntry(const QString& folder, QString name, CFileListItem& item, int32_t* result = nullptr,
                        bool cache = true);

private:
    bool TransferEntry(const QString& folder, const QString& name, uint32_t attributes,
                       uint64_t size, uint64_t modified, uint32_t dateFlags,
                       const QString& target, uint32_t& flags);
    // Queues the folder's entries, and those of its sub-folders below it as far as the descent
    // lets the walk go. A link is listed from inside (servers list a link's path as the link).
    // An upload's folder is reached by the rule for what is sent (LocalSendFolder), from the
    // folder above (`within`) when that was read already: what it holds but files and folders,
    // and another user's link where other users may write, is left out, each said once. A move
    // removes only the names of the tree moved: what a folder reached through the user's own link
    // at its name holds is queued never to be removed (CFtpQueue::TF_LINKED), and the link after
    // it, to go once all of it went whole (CFtpQueue::TF_LINK_END).
    bool TransferFolder(const QString& folder, const QString& name, const QString& target,
                        uint32_t flags, FolderDescent& descent, bool link = false,
                        const LocalSendFolder* within = nullptr);
    // An upload's name of the list, looked at by the rule for what is sent: 1 there (`info` says
    // what it is), 0 not there (queued: its transfer says why it fails), -1 not sent (another
    // user's link, pipe or device where other users may write, or no file, folder or pipe; the
    // log says so).
    int LookAtLocalName(const QString& path, struct stat& info);
    void SplitRemotePath(const QString& path, uint32_t flags, QString& folder, QString& name) const;
    // Whether the server changes into the remote link's path: only then is the link a folder.
    bool LinkLeadsToFolder(const QString& path);
    // A remote entry's attributes, a link's with the folder mark as the server decides.
    uint32_t LinkAttributes(const QString& path, uint32_t attributes);
    bool ResumeFromQueueFile(const CFtpQueueFile::Record& entry, uint32_t& flags);
    bool AppendRecord(const CFtpQueueFile::Record& record);
    // The run has no such working folder (string id of its name): said in the session's log, and
    // the run ends failed.
    void RefuseForNoFolder(uint16_t folderNameId);
    // The listing of a remote folder, with a reference for the caller; null when it could not
    // be listed. With cache, a folder the run looked in is listed once (the run's listings). Its
    // result goes to result, or (without one) into the run's results.
    CSortedFileList* ListRemoteFolder(const QString& path, int32_t* result, bool cache,
                                      bool fromInside = false);

    FtpQueueHost& m_host;
    CFtpPersistentSession& m_session;
    Run m_run;
    // Queues the TF_LINK_END record of the user's own link at the folder's name, which led to the
    // folder `ledTo`; kept when something it leads to was left out.
    bool QueueMovedLink(const QString& folder, const QString& name, const QString& target, uint32_t flags,
                        const struct stat& ledTo, bool kept);

    // The list being expanded was taken up from the queue file, which holds all of it already.
    bool m_resumed = false;
    // The names of an upload left out so far (not sent: refused, unreadable, not walked, or not
    // newer than the server's).
    uint32_t m_leftOut = 0;
    bool m_runInProgress = false;
};
