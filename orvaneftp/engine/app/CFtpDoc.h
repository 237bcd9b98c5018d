#pragma once

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/FtpViewHint.h"
#include "orvaneftp/engine/app/CSessionLogFiles.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"
#include "orvaneftp/engine/commands/FtpCommandDocument.h"
#include "orvaneftp/engine/commands/FtpCommandSide.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/types.h>

class COrvaneftpApp;
class LocalSendFolder;

// The single document of the FTP client: ten session slots, the active one (shown by the panes),
// the local folder with its filter and listing, and the handling of everything the engine reports
// on the GUI thread. Views learn what changed through hints {FtpViewHint, slot}, given to the
// windows (FtpUserInterface). Scripts, the parent's prompt and the slots' transfer queues belong to
// its command side (FtpCommandSide), which reaches the document through FtpCommandDocument.
class CFtpDoc : public FtpCommandDocument
{
public:
    static constexpr uint32_t kCommandExit = ftpcommand::AppExit;

    using enum FtpViewHint;

    // Transfer modes (option flags).
    enum TransferMode : uint32_t {
        kModeAuto = CFtpPersistentSession::kOptionTransferAuto,
        kModeText = CFtpPersistentSession::kOptionTransferAscii,
        kModeBinary = CFtpPersistentSession::kOptionTransferBinary,
    };

    // What the panes need of the active session (GetActiveSessionInfo).
    struct SessionInfo
    {
        QString name;
        QString host;
        QString folder;   // the current remote folder, with a trailing "/" but on MVS and VM
        bool partitioned = false;
        int hostType = -1;
    };

    // One entry of a list of remote names to delete.
    struct Deletion
    {
        QString name;
        bool folder = false;
    };

    explicit CFtpDoc(COrvaneftpApp& app);
    ~CFtpDoc() override;
    CFtpDoc(const CFtpDoc&) = delete;
    CFtpDoc& operator=(const CFtpDoc&) = delete;

    // --- Slots --------------------------------------------------------------------------------
    CFtpPersistentSession& Session(int slot) override { return *m_sessions[size_t(slot)]; }
    bool InUse(int slot) const override { return m_inUse[size_t(slot)]; }
    int ActiveSlot() const override { return m_activeSlot; }
    int AllocateSessionSlot() override;
    void FreeSessionSlot(int slot) override;
    // Offers to save the slot's session when the user changed it and attends the run; false when
    // the user asked for the save and it failed (the session keeps its changes). A session asked
    // about is not asked again as its slot is freed.
    bool OfferToSave(int slot);
    void SetActiveSession(int slot);
    int FirstUsedSlot() const;
    int NeighbourUsedSlot(int slot) const;
    bool HasFreeSlot() const;
    int32_t SubmitRequest(CFtpPersistentSession& session, const CFtpRequest& request,
                          bool force = false) override;
    void UpdateViews(FtpViewHint hint, int slot);
    void UpdateTitle(int slot, FtpViewHint hint) override;
    const QString& Title() const { return m_title; }

    // --- Connection life ------------------------------------------------------------------------
    void ConnectSession(CFtpPersistentSession& session, bool quietly);
    bool CloseSession(int slot, bool exitWhenLast) override;
    bool OnOpenDocument(const QString& path);
    // A recent session's command (ftpcommand::FirstRecentSession + entry): its file read into a free slot and connected;
    // an entry whose file cannot be read leaves the list. False when nothing was opened.
    bool OnRecentSession(uint32_t command);
    // Ends a parent-driven run with exit code 99; nothing without a parent.
    void ExitOnError() override;

    // --- Engine messages ---------------------------------------------------------------------
    void OnRequestComplete(int slot, CFtpPersistentSession* session);
    // The lines the slot's session logged and nobody took yet, to the parent (when one drives
    // the program) and to the windows (its output log and log file); every slot's without one.
    void PassOnLogLines(int slot);
    void PassOnLogLines();
    // The server closed a session's connection while no request ran: its title says so.
    void OnConnectionLost(int slot, CFtpPersistentSession* session);
    // A watched drive (a mount point, numbered by the drive list) changed.
    void OnDriveChanged(int drive, const QString& mountPoint);
    void OnStartupAction(int action, const QString& address = QString());
    void OnTimerTick(uint32_t now);
    void ConnectStartupSessions();
    void SetStartupSession(const QString& name, bool remove);

    // --- Local folder ---------------------------------------------------------------------------
    bool SetLocalFolder(const QString& folder, const QString* filter = nullptr,
                        bool force = false) override;
    QString GetLocalFolder(bool locked = true) override;
    // Copies and a new reference to the listing, which the caller releases; null when none.
    CSortedFileList* GetLocalListing(QString& folder, QString& filter);
    void SortLocalList(int key);
    QString GetLocalFileFilter();
    // The local sort key and direction (key 0, ascending without a listing).
    int GetLocalSortOrder(bool& ascending);

    // --- Transfers --------------------------------------------------------------------------------
    // A file list (CFtpDataSource formats) to a target folder: local files with upload go
    // through the queue of the request's slot (-1: the active one), remote files through their
    // host's session; local files without upload are copied (or moved) here. False when nothing
    // was started.
    bool TransferFiles(const FtpTransferRequest& request);
    // The clipboard's files to the target ("Preferred DropEffect" 2 moves).
    bool PasteFiles(const QString& target, bool upload, bool member);
    // Local files copied (or moved) into the folder; the number that failed. A file that is
    // there already is replaced only when the user agrees (asked as a transfer asks). Every name
    // written is taken by the rule for names written for the user (platform::WritePlace): never
    // through another user's link, nor into another user's file or pipe, where other users may
    // write. What is copied is read as an upload reads it (LocalSendFolder, LocalSendSource):
    // another user's link where others may write is not followed, and only files and folders are
    // copied (never a pipe, which could hold the window). A folder made takes its source's mode
    // less the umask, as cp -r makes it. A move renames each name where it can (a link as a
    // link); elsewhere (another file system) it copies, then removes the names of the tree moved
    // that went whole: a link the copy went through goes as a link once all it leads to went
    // whole, never what it leads to. Each failure is said, with its cause, in one message at the
    // end.
    int CopyLocalFiles(const QStringList& paths, const QString& target, bool move);

    // --- Commands ---------------------------------------------------------------------------
    void SetTransferMode(uint32_t mode);
    void NextTransferMode();
    void TogglePassive();
    void Disconnect();
    void Stop();
    void ReconnectActive();
    int ChangeRemoteFolder(const QString& folder, const QString* filter = nullptr,
                           CFtpPersistentSession* session = nullptr) override;
    bool ListRemoteFolder(const QString& folder, uint32_t number,
                          CFtpPersistentSession* session = nullptr) override;
    void RefreshRemoteList();
    void ChangeToParentFolder(int slot = -1);
    void MakeRemoteFolder(const QString& name);
    void RenameRemoteFile(const QString& oldName, const QString& newName);
    // Deletes the names on the slot's session (-1: the active one), as its deletion setting says.
    void DeleteRemoteFiles(int slot, const QList<Deletion>& list);
    void DeleteRemoteFile(int slot, const QString& name) override { DeleteRemoteFiles(slot, {{name, false}}); }
    int DeleteNextFile();
    void SortRemoteList(int key);
    // The active session's (or the slot's) current remote folder; empty for a free slot.
    QString GetRemoteFolder(int slot = -1);
    bool GetActiveSessionInfo(SessionInfo& info);
    // For an MVS session whose current folder is not the path: the path becomes that folder and
    // the result is true.
    bool AdjustPathForMvs(QString& path);
    bool IsActiveSessionConnected();

    // --- Texts for the panes and bars -----------------------------------------------------------
    CSortedFileList* GetSessionListing(int slot) override;
    // The folder that listing is of; empty without one. A transfer's own listings (the folders
    // it walks) are the session's, not the panes'.
    QString GetSessionListingFolder(int slot) const;
    bool ListingShowsCurrentFolder(int slot) override;
    QString GetTransferModeText();
    QString GetSessionTabText(int slot) override;
    QString StatusModeText();
    QString StatusPassiveText();
    QString StatusRestartText();
    QString StatusBytesText();
    // The "&n name" entries of the sessions menu, and the slot of the menu id
    // ftpcommand::FirstSessionEntry + n.
    QStringList SessionsMenuItems() const;
    int SlotOfSessionsMenuId(uint32_t id) const;

    // The command side: set by it while it lives; without one no script runs, no queue either.
    void SetCommandSide(FtpCommandSide& commands) override;
    void DetachCommandSide(FtpCommandSide& commands) override;
    FtpCommandSide& CommandSide() const { return *m_commands; }
    bool HasCommandSide() const;

    // The slots' log files, kept in every run, whether a window shows it or a parent drives it.
    CSessionLogFiles& SessionLogs() { return m_logFiles; }

    // FtpCommandDocument: what the command side reaches through the document.
    void OpenSessionLog(int slot, const QString& name) override;
    void ScriptEnded(int slot) override;
    void TakeParentPrompt(int slot) override;
    const QString& ScriptsFolder() const override;
    bool HasParentChannel() override;
    bool ReadFromParent(QString& line) override;
    void ReportError(const QString& text) override;
    void Exit(int code) override;
    std::unique_ptr<CFtpQueue> MakeQueue(CFtpPersistentSession& session) override;
    std::unique_ptr<FtpTransferWindow> TransferWindow(CFtpQueue& queue,
                                                      const FtpTransferRequest& request) override;

    // The deletion bits of the session's SET DELETE setting (option word).
    static constexpr uint32_t kDeleteConfirm = 0x40;
    static constexpr uint32_t kDeleteOff = 0x80;

private:
    // The answers to the replace questions of one copy of local files.
    struct LocalCopyAnswers
    {
        bool replaceAll = false;
        bool skipAll = false;
        bool cancelled = false;
        int kept = 0;         // existing files the user kept
        bool oneFile = false; // a single file: only Yes and No are offered
        // Each file that could not be copied: its names and the cause.
        QStringList failures;
        // The folders being copied, from the top down (device and inode): a link to one of
        // them leads round for ever.
        std::vector<std::pair<dev_t, ino_t>> within;
    };
    int CopyLocalFiles(const QStringList& paths, const QString& target, bool move,
                       LocalCopyAnswers& answers);
    // The folder reached by the rule for what is read to go elsewhere, and what it holds, copied
    // to `destination`, made as `cp -r` makes it; the number that failed. Moved, its names go
    // once they went whole, but what a link at its name leads to is only copied.
    int CopyLocalFolder(const LocalSendFolder& folder, const QString& destination, bool move,
                        LocalCopyAnswers& answers);
    // The file at `source`, opened by that rule, copied to `destination`: 0, or 1 when it failed.
    int CopyLocalFile(const QString& source, const QString& destination, bool move, LocalCopyAnswers& answers);
    // Whether the existing destination is replaced by the source (FtpUserInterface's answers:
    // yes, no or cancel).
    int AskLocalReplace(const QString& source, const QString& destination, LocalCopyAnswers& answers);
    void SetSlotListing(int slot, CSortedFileList* listing);
    void BuildRemoteListing(int slot);
    void ShowPrompt(int slot);
    // Opens (name) or closes (null) the slot's log file, after the lines logged before went to
    // the file that was open then.
    void SessionLog(int slot, const QString* name);
    // Whether nobody attends what happens on the slot: a parent drives the program, or the script
    // of its command line runs there. Such a run asks no question for the user (no save question,
    // no transfer window: a failure goes to the script).
    bool Unattended(int slot) const;
    // The command line's script on a slot (started there when true), which runs unattended.
    void StartCommandLineScript(int slot);
    bool ScriptRuns(int slot) const { return m_commands->ScriptRunning(slot); }
    // A command to the document's window (CFtpDocWindow), from the event loop.
    void PostCommand(uint32_t command);
    CSortedFileList* ReadLocalListing(const QString& folder, const QString& filter);

    COrvaneftpApp& m_app;
    FtpCommandSide* m_commands;
    std::array<std::unique_ptr<CFtpPersistentSession>, kSlots> m_sessions;
    std::array<CSortedFileList*, kSlots> m_remoteListings{};
    // The folder each slot's listing shows.
    std::array<QString, kSlots> m_remoteListingFolders;
    // Kept by the document: resetting a session's profile leaves its slot in use.
    std::array<bool, kSlots> m_inUse{};
    int m_activeSlot = 0;
    QString m_localFolder;
    QString m_localFilter;
    std::mutex m_localLock;
    bool m_firstConnection = true;
    CSortedFileList* m_localListing = nullptr;
    QString m_title;
    CSessionLogFiles m_logFiles;
    QList<Deletion> m_deletions;
    int m_deletionPosition = 0;
    int m_deletionSlot = 0;
    bool m_deleting = false;
    // The slot the command line's script runs on, -1 once it ended.
    int m_unattendedSlot = -1;
    // The slot whose connection goes to the command line's remote folder, -1 once the server
    // answered its CWD; and whether its session was changed before.
    int m_commandLineFolderSlot = -1;
    bool m_changedBeforeCommandLine = false;
};
