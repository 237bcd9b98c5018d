#pragma once

#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/protocol/FtpLogKind.h"
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/transfer/CFtpQueueExpander.h"
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"
#include "orvaneftp/engine/transfer/CFtpRunListings.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"
#include "orvaneftp/engine/transfer/TextLineEnds.h"
#include "platform/ReachedFolder.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

class CFileListItem;
class CFtpFile;
class CFtpPersistentSession;
class CSortedFileList;
class FtpQueueHost;
class FtpQueueProgress;

// The transfer queue of one session: a list of local files (an upload) or remote files (a
// download) is expanded on a worker thread by the queue's CFtpQueueExpander, folders included,
// into the session's queue file, which the worker then works through record by record in blocks
// of 8192 bytes, keeping the record and byte reached in the file so that a stopped run can be
// taken up again. Every remote step is a blocking request of the queue's own session; one that
// meets the session busy with the main window's own request (the refresh after a run, a listing)
// waits for that request's end, or for the run's stop. Without a progress dialog the run is
// quiet: its traces are log lines and, with a parent program, progress lines.
//
// Every local name made from a remote or dropped name is checked: a component that is empty,
// "." or "..", or holds a '/' or '\', is refused and logged, so nothing lands outside the target
// folder. Downloaded files are made without any execute bit.
class CFtpQueue
{
public:
    // Transfer flags of a list entry.
    enum TransferFlag : uint32_t {
        TF_FIRST = 0x00000001,
        TF_MEMBER = 0x00000002,
        TF_MVS = 0x00000004,
        TF_TARGET_EXISTS = 0x00000800,
        // The upload's target could not be looked for when the record was queued (the session
        // was busy): the run looks when it comes to the record.
        TF_TARGET_UNCHECKED = 0x00001000,
        TF_RUN = 0x00002000,
        TF_NEVER_REPLACE = 0x00004000,
        TF_CONFIRM_REPLACE = 0x00008000,
        TF_DROP_VERSION = 0x00010000,
        TF_VIEW = 0x00020000,
        TF_MOVE = 0x00040000,
        // A remote folder queued while the run went on (its session busy with the run): its
        // entries are queued when the run comes to it.
        TF_WALK_LATER = 0x00080000,
        TF_IGNORE_ERRORS = 0x00100000,
        // Asked by a command: a file that fails, when nobody can be asked, is skipped and the
        // run goes on (ending failed).
        TF_SKIP_FAILED = 0x00200000,
        TF_NEWER_ONLY = 0x00400000,
        TF_SUBFOLDERS = 0x00800000,
        // A move's file or folder reached through the user's own link to a folder, at a name of
        // the tree moved or named alone: sent as any other, and never removed (it is not the tree
        // moved).
        TF_LINKED = 0x01000000,
        // A move's record after all that such a link leads to: the link (the record's name) goes,
        // as a link, once all of it went whole, and only while it still leads to the folder it
        // led to (its device and inode in the record's target time and target size).
        // TF_LINK_KEPT: something it leads to did not go whole, or was left out: the link stays.
        TF_LINK_END = 0x02000000,
        TF_LINK_KEPT = 0x04000000,
        TF_UPLOAD = 0x40000000,
        TF_DOWNLOAD = 0x80000000u,
    };
    // Session option flags that feed them (download bit; the upload bit is this << 8).
    static constexpr uint32_t kOptionSubfolders = 0x100;
    static constexpr uint32_t kOptionQuiet = 0x200;
    static constexpr uint32_t kOptionNewerOnly = 0x400;
    static constexpr uint32_t kOptionIgnoreErrors = 0x1000;
    static constexpr uint32_t kOptionDropVersion = 0x8000;
    // Replace bits of the option word.
    static constexpr uint32_t kConfirmLocal = 0x1;
    static constexpr uint32_t kNeverLocal = 0x2;
    static constexpr uint32_t kConfirmRemote = 0x10;
    static constexpr uint32_t kNeverRemote = 0x20;

    // A read or write of the run moves as much as one request of the remote file takes: a small
    // file goes in one read.
    static constexpr uint32_t kBlockSize = CFtpFile::kBlockSize;
    static constexpr uint64_t kRestartStep = 32768;
    static constexpr uint32_t kProgressIntervalMs = 5000;

    // Results of a run besides FTP replies.
    static constexpr int32_t kRefusedReplace = 450;
    static constexpr int32_t kIncomplete = 426;
    static constexpr int32_t kLocalFileError = 550;
    static constexpr int32_t kWriteError = 552;
    static constexpr int32_t kStopped = 800;
    static constexpr int32_t kNoListing = 903;
    static constexpr int32_t kNotConnected = 904;

    enum OpenMode { kOpenNone = 0, kOpenView = 1, kOpenRun = 2 };

    CFtpQueue(FtpQueueHost& host, CFtpPersistentSession& session);
    ~CFtpQueue();
    CFtpQueue(const CFtpQueue&) = delete;
    CFtpQueue& operator=(const CFtpQueue&) = delete;

    // Starts the transfer of the request's list, with the progress window that watches it, if
    // any. While a worker runs, the list is expanded here into the running worker's queue file.
    void Start(const FtpTransferRequest& request, FtpQueueProgress* progress);
    void Stop();
    // The progress dialog goes away: the worker no longer calls it.
    void DetachProgress(FtpQueueProgress* progress);
    bool IsRunning() const;
    // Records left and bytes queued in this run.
    void GetProgress(uint32_t& count, uint64_t& bytes);
    // Bytes done and queued, and the seconds since the start, read together.
    void GetAmounts(uint64_t& done, uint64_t& total, int64_t& elapsedSeconds);
    bool RefreshRemote() const { return m_refreshRemote.load(); }
    int32_t WorstResult() const { return m_worstResult.load(); }
    QString QueueFileName() const;

    // Called on the GUI thread when a run ended, with its worst result.
    std::function<void(int32_t worstResult)> onRunEnded;

    // Whether a relative local path made from remote names stays inside its folder.
    static bool IsSafeRelativePath(const QString& path);
    // The name beside a download's target of the part file that receives its bytes until the
    // file arrived whole (DownloadPartFile says where a part lies when it cannot lie there).
    static QString PartialPath(const QString& target);
    // Gives a local file a modification time (FILETIME), never through another user's link where
    // other users may write; reached from `folder` when the caller keeps its folder.
    static void SetLocalFileTime(const QString& path, uint64_t fileTime,
                                 platform::ReachedFolder* folder = nullptr);

private:
    static QString SystemText(int error);
    void ThreadProc(FtpTransferRequest request);
    // Queues the request's list (the run's questions start afresh).
    bool ProcessList(const FtpTransferRequest& request, CFtpQueueExpander& expander);
    CFtpQueueExpander::Run ExpanderRun();
    static void SplitRecordName(const QString& text, QString& folder, QString& name);
    // MKD of the remote path; a failure counts in the run's result unless told otherwise.
    bool MakeRemoteFolder(const QString& path, bool noteFailure = true);
    // An upload's folder below the list's target (one of the list's own folders) that the server
    // will not change into, as a run taken up again meets it when it was removed meanwhile: made
    // again, with the folders above it that are gone too, as a new upload makes it. 1 made, 0
    // there or not to be told (a drop folder: nothing made), -1 it could not be made. Each
    // folder is looked at once a run.
    int RemakeMissingFolder();
    // Makes the folder (a path relative to the record's target folder), its own folder first
    // when that is gone as well.
    bool MakeFolderChain(const QString& relative);
    int32_t m_lastMkdResult = 0;
    QSet<QString> m_foldersLookedAt;

    void Finish();
    bool RunStep();
    int OpenNextSource();
    int OpenDownloadSource();
    // Opens the record's remote file for reading at the restart point (from the first byte when
    // the server takes no restart): 1 opened, 2 stop, 4 skip the record.
    int OpenRemoteSource();
    // A download whose source broke off under way, which the user wants to try again: the remote
    // file opened again where the part ends (REST), else from the first byte, the part cut there.
    // 1 go on, 2 stop (the place kept), 4 skip the record.
    int ReopenDownloadSource();
    int OpenUploadSource();
    // The local name of a remote one (an MVS member in its data set's folder, a VMS version
    // dropped when the flags say so).
    static QString LocalNameOf(const QString& name, uint32_t flags);
    // Before a download's transfer starts: its local name, and whether an existing target may
    // be replaced (the user asked, or the settings answering). 1 go on, 4 skip the record, 2
    // fail it.
    int CheckDownloadTarget();
    // Logs (and, where the user watches, shows) that the target could not be opened; `part`: the
    // error is its part file's.
    void TargetNotOpened(const QString& path, int error, bool part = false);
    bool DownloadFile();
    // Opens an upload's target; `count` bytes of the source were read into the buffer.
    bool UploadFile(int count);
    // Opens the remote target of an upload at the restart point: REST and STOR, else APPE onto
    // the part the server holds, else (a server that takes neither) STOR from the first byte,
    // over that part, the buffer's `count` bytes read again from there.
    bool OpenUploadTarget(const QString& path, uint64_t restart, int count);
    // After an upload's open: when its transfer command went to the server and was not refused,
    // the queue file marks the record begun (CFtpQueueFile::kUploadBegun), so that a run that
    // takes it up again writes over the file of its name without a question.
    void NoteUploadBegun(bool opened, uint64_t commandsBefore);
    // For an upload queued without its target check: looks for the target now. 1 go on (an
    // existing target marked), 0 skip the record (an existing target not older, with
    // newer-only), -1 fail it (the target could not be looked for: nothing is replaced unasked,
    // and no question shows a size that is not known).
    int CheckUploadTarget(const QString& folder, uint32_t& flags);
    // The upload goes from the local file's first byte: the buffer's `count` bytes read again
    // from there, and the restart point 0.
    bool RereadFromFirstByte(int count);
    bool WriteChunk(int count);
    // All of the bytes to the local target: 0, or the errno of the failed write.
    int WriteLocal(const char* data, qsizetype size);
    // A write to the download's part failed: the log says why, and a part whose file system has no
    // room for it is removed (the restart point back to 0); any other keeps it as a cut does.
    void LocalWriteFailed(int error);
    // False when the record stays for a restart: an upload whose end the server never
    // confirmed (the connection went).
    bool EndOfFile();
    // The size the file that just ended should have: the local file's for an upload; for a
    // download the server's word, else its listing's; 0 when unknown.
    uint64_t ExpectedFileSize() const;
    // What the record asks of a file that moved whole: a move's source removed, the file shown
    // or opened, an upload's description kept.
    void FinishWholeFile(const QString& localPath);
    // A record of the run is done: a move's file or folder reached through the user's own link
    // that did not go whole keeps that link (its TF_LINK_END record, later in the queue file,
    // marked TF_LINK_KEPT, so that a run that takes the queue up again knows it too).
    bool CompleteRecord();
    // A TF_LINK_END record the run came to: the user's own link a move went through goes, or the
    // log says why it stays.
    void EndMovedLink(const CFtpQueueFile::Record& record);
    // The entry of the file the record uploaded, as a listing of its folder would show it.
    CFileListItem UploadedEntry(uint32_t dateFlags) const;
    // An upload whose end the server never confirmed (the connection went, its reply timed out,
    // or a stop answered the wait for it) keeps its record: true when it was so.
    bool KeepsUnconfirmedUpload(int32_t finalResult);
    // Why the file just ended did not move whole (its final result, the bytes against those
    // expected); empty when it did.
    QString IncompleteTransfer(int32_t finalResult, uint64_t expected) const;
    // A move whose file did not move whole keeps its source: the log says why.
    void NoteSourceKept(const QString& why);
    // A file that did not move whole: the log says why (and, for a move, that the source stays).
    void LogIncomplete(const QString& why);
    // The run ended inside a file: the log says that it did not move whole, how far it got, and
    // that the queue keeps its place (once per file).
    void LogFileLeftIncomplete();
    // The size of the part of the upload's target the server holds, by its folder's listing;
    // unset when that cannot be asked (the session gone, a text or MVS transfer, the listing
    // failed).
    std::optional<uint64_t> ServerPartSize();
    // A run that ended before its queue did: each of the user's own links a move is to remove
    // later stays, and the log says so (LogMovedLinksLeft, which gives the files left in the
    // queue); a stopped run's log also says how many files are left in the queue (those of a
    // folder not yet walked not counted).
    void LogFilesLeft();
    uint32_t LogMovedLinksLeft();
    void CloseFiles();
    void SaveRestartPoint(bool force);
    int ReportFileError(const QString& headline, const QString& reason);
    // Whether a file that fails is skipped and the run goes on: the record's settings say so, or
    // a command asked for the run and nobody can be asked.
    bool SkipsFailedFiles();
    // A transfer that broke under way (its data connection cut, the server's end, an upload's end
    // never confirmed, a download that came short) keeps its record and its part, and the run
    // ends: a file skipped would lose its place in the queue file.
    bool KeepsCutTransfer() const;
    // The end of a download that arrived: the whole part gives the target its bytes. False when
    // the record stays for a restart (the file came short, or the run was stopped).
    bool EndOfDownload(int32_t finalResult, uint64_t expected, int localFailure);
    // An existing target: 6 replace, 7 skip the record, 4 the target went (try again), 2 fail.
    // In the window the user is asked; in the background the settings answer.
    int AskReplace(const QString& path);
    // Whether the user is asked: while the run shows its progress in the window; in the
    // background, or for a parent, the settings answer.
    bool AsksTheUser();
    void NoteResult(int32_t result);
    void ReportBackgroundProgress();
    void LogStatistics();
    void Log(FtpLogKind kind, const QString& text);
    void OnGuiThread(std::function<void()> work);
    QString LocalTargetPath() const;
    bool IsUpload() const { return (m_record.flags & TF_UPLOAD) != 0; }
    bool StopWanted() const { return m_stopWanted.load(); }

    FtpQueueHost& m_host;
    CFtpPersistentSession& m_session;
    QObject m_guiContext;
    mutable std::mutex m_lock;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    FtpQueueProgress* m_progress = nullptr;
    CFtpCompletionEvent m_stopEvent;
    std::atomic<bool> m_stopWanted{false};
    // The queue is being destroyed (under m_lock): its stop is final.
    bool m_ending = false;
    std::atomic<int32_t> m_worstResult{200};
    CFtpQueueFile m_file;
    std::atomic<uint64_t> m_totalBytes{0};
    std::atomic<uint64_t> m_runBytesDone{0};
    // Of those, the bytes a resumed download found in its target already.
    std::atomic<uint64_t> m_resumedBytes{0};
    uint64_t m_fileBytesDone = 0;
    std::chrono::steady_clock::time_point m_startTime;
    std::atomic<bool> m_refreshRemote{false};
    // The user's answers to all of the replace questions of a list: Yes to All, No to All
    // (existing targets kept without a question). The worker reads them while a list added to the
    // run, on the caller's thread, starts them afresh.
    std::atomic<bool> m_replaceAll{false};
    std::atomic<bool> m_skipAll{false};
    std::chrono::steady_clock::time_point m_lastProgress;
    // Fill the queue file; after the run's state they feed, which they are built on. The run's
    // own on the worker (its list, and the folders queued to be walked later); the other on the
    // caller's thread for lists added while the run goes on, never using the session the run
    // holds.
    CFtpRunListings m_runListings;
    CFtpQueueExpander m_expander;
    CFtpQueueExpander m_addedListExpander;

    // Folder descriptions (option 0x400000): the folder the last upload went to, and whether its
    // cached listing gained a file since its index.txt was written.
    QString m_lastUploadFolder;
    bool m_uploadFolderChanged = false;
    bool DescriptionsOn() const;
    // Writes index.txt of the last upload folder when it changed.
    void WriteUploadIndex();

    // The current record, as the run took it and as queued.
    CFtpQueueFile::Record m_record;
    CFtpQueueFile::Record m_queuedRecord;
    QString m_nameFolder;
    QString m_name;
    QString m_sourcePath;
    // What an upload's source is (the file opened), and whether its pipe's writer came.
    struct stat m_sourceStatus {};
    bool m_writerCame = false;
    QString m_localName;
    bool m_haveRecord = false;
    // The current record went whole: its file arrived whole, or its folder is there.
    bool m_recordWhole = false;
    // The current file's incompleteness was logged; why it failed, as far as known.
    bool m_incompleteLogged = false;
    QString m_incompleteWhy;
    bool m_folderRecord = false;
    // The download may replace the file at its target (asked before its transfer started).
    bool m_replaceAgreed = false;
    bool m_sourceDone = false;
    std::unique_ptr<CFtpFile> m_remote;
    int m_localFd = -1;
    bool m_targetOpen = false;
    // The download's part file while it is being filled (m_localFd); the target gets its bytes
    // only once the file arrived whole.
    QString m_partialPath;
    // The local folder the run's downloads go to, reached once for all its files: each file, its
    // part and its commit are reached from it.
    platform::ReachedFolder m_localFolder;
    // Removes the part file of a download that will not be taken up again.
    void DiscardPartial();
    bool m_transferBinary = true;
    TextLineEnds m_lineEnds;
    QByteArray m_buffer;
};
