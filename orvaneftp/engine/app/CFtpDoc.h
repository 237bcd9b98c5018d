#pragma once

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/FtpViewHint.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <mutex>

class COrvaneftpApp;

// The single document of the FTP client: ten session slots, the active one (shown by the panes),
// the local folder with its filter and listing, and the handling of everything the engine reports
// on the GUI thread. Views learn what changed through hints {FtpViewHint, slot}.
class CFtpDoc
{
public:
    static constexpr int kSlots = 10;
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
    ~CFtpDoc();
    CFtpDoc(const CFtpDoc&) = delete;
    CFtpDoc& operator=(const CFtpDoc&) = delete;

    // --- Slots --------------------------------------------------------------------------------
    CFtpPersistentSession& Session(int slot) { return *m_sessions[size_t(slot)]; }
    bool InUse(int slot) const { return m_inUse[size_t(slot)]; }
    int ActiveSlot() const { return m_activeSlot; }
    int AllocateSessionSlot();
    void FreeSessionSlot(int slot);
    void SetActiveSession(int slot);
    int FirstUsedSlot() const;
    int NeighbourUsedSlot(int slot) const;
    bool HasFreeSlot() const;
    int32_t SubmitRequest(CFtpPersistentSession& session, const CFtpRequest& request,
                          bool force = false);
    void UpdateViews(FtpViewHint hint, int slot);
    void UpdateTitle(int slot, FtpViewHint hint);
    const QString& Title() const { return m_title; }

    // --- Connection life ------------------------------------------------------------------------
    void ConnectSession(CFtpPersistentSession& session, bool quietly);
    bool CloseSession(int slot, bool exitWhenLast);
    bool OnOpenDocument(const QString& path);
    // A recent session's command (ftpcommand::FirstRecentSession + entry): its file read into a free slot and connected;
    // an entry whose file cannot be read leaves the list. False when nothing was opened.
    bool OnRecentSession(uint32_t command);
    // Ends a parent-driven run with exit code 99; nothing without a parent.
    void ExitOnError();

    // --- Engine messages ---------------------------------------------------------------------
    void OnRequestComplete(int slot, CFtpPersistentSession* session);
    // A watched drive (a mount point, numbered by the drive list) changed.
    void OnDriveChanged(int drive, const QString& mountPoint);
    void OnStartupAction(int action, const QString& address = QString());
    void OnTimerTick(uint32_t now);
    void ConnectStartupSessions();
    void SetStartupSession(const QString& name, bool remove);

    // --- Local folder ---------------------------------------------------------------------------
    bool SetLocalFolder(const QString& folder, const QString* filter = nullptr,
                        bool force = false);
    QString GetLocalFolder(bool locked = true);
    // Copies and a new reference to the listing, which the caller releases; null when none.
    CSortedFileList* GetLocalListing(QString& folder, QString& filter);
    void SortLocalList(int key);
    QString GetLocalFileFilter();
    // The local sort key and direction (key 0, ascending without a listing).
    int GetLocalSortOrder(bool& ascending);

    // --- Transfers --------------------------------------------------------------------------------
    // A file list (CFtpDataSource formats) to a target folder: local files with upload go
    // through the active session's queue, remote files through their host's session; local
    // files without upload are copied (or moved) here. False when nothing was started.
    bool TransferFiles(const FtpTransferRequest& request);
    // The clipboard's files to the target ("Preferred DropEffect" 2 moves).
    bool PasteFiles(const QString& target, bool upload, bool member);
    // Local files copied (or moved) into the folder; the number that failed. A file that is
    // there already is replaced only when the user agrees (asked as a transfer asks).
    int CopyLocalFiles(const QStringList& paths, const QString& target, bool move);

    // --- Commands ---------------------------------------------------------------------------
    void SetTransferMode(uint32_t mode);
    void NextTransferMode();
    void TogglePassive();
    void Disconnect();
    void Stop();
    void ReconnectActive();
    int ChangeRemoteFolder(const QString& folder, const QString* filter = nullptr,
                           CFtpPersistentSession* session = nullptr);
    bool ListRemoteFolder(const QString& folder, uint32_t number,
                          CFtpPersistentSession* session = nullptr);
    void RefreshRemoteList();
    void ChangeToParentFolder(int slot = -1);
    void MakeRemoteFolder(const QString& name);
    void RenameRemoteFile(const QString& oldName, const QString& newName);
    // Deletes the names on the slot's session (-1: the active one), as its deletion setting says.
    void DeleteRemoteFiles(int slot, const QList<Deletion>& list);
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
    CSortedFileList* GetSessionListing(int slot);
    QString GetTransferModeText();
    QString GetSessionTabText(int slot);
    QString StatusModeText();
    QString StatusPassiveText();
    QString StatusRestartText();
    QString StatusBytesText();
    // The "&n name" entries of the sessions menu, and the slot of the menu id
    // ftpcommand::FirstSessionEntry + n.
    QStringList SessionsMenuItems() const;
    int SlotOfSessionsMenuId(uint32_t id) const;

    // What the document asks of the program around it; each may be left empty.
    std::function<void(FtpViewHint hint, int slot)> onHint;
    std::function<void(uint32_t command)> postCommand;
    std::function<void(int slot)> showPrompt;
    // The command side (CFtpCommandRunner): a request of the slot ended, with its result (the
    // slot's script or the parent's prompt goes on); whether a script runs on a slot; a script
    // to start on a slot.
    std::function<void(int slot, int32_t result)> continueSlot;
    std::function<bool(int slot)> scriptRunning;
    std::function<void(const QString& path, int slot)> startScript;
    // The file name of the script running on a slot (empty: none); a script on a slot that is
    // given to a new session ends.
    std::function<QString(int slot)> scriptFileName;
    std::function<void(int slot)> endScript;
    // A slot's log file: opened (with the session's name) when it connects, closed (null) when
    // the slot is freed.
    std::function<void(int slot, const QString* sessionName)> sessionLog;
    // Starts a transfer through a slot's queue (the command side sets it); false when nothing
    // was started.
    std::function<bool(int slot, const FtpTransferRequest& request)> queueTransfer;
    // The slots' transfer queues (the command side sets them): whether one runs, its stop (the
    // worker ends with the queue file kept for a restart) and the records left with their bytes.
    std::function<bool(int slot)> queueRunning;
    std::function<void(int slot)> stopQueue;
    std::function<void(int slot, uint32_t& files, uint64_t& bytes)> queueProgress;
    // The user's answer to a confirmed deletion (no parent channel); unset: no question.
    std::function<bool(const QList<Deletion>& list)> confirmDelete;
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
    };
    int CopyLocalFiles(const QStringList& paths, const QString& target, bool move,
                       LocalCopyAnswers& answers);
    // Whether the existing destination is replaced by the source (FtpUserInterface's answers:
    // yes, no or cancel).
    int AskLocalReplace(const QString& source, const QString& destination, LocalCopyAnswers& answers);
    void SetSlotListing(int slot, CSortedFileList* listing);
    void BuildRemoteListing(int slot);
    void ShowPrompt(int slot);
    bool ScriptRuns(int slot) const { return scriptRunning && scriptRunning(slot); }
    CSortedFileList* ReadLocalListing(const QString& folder, const QString& filter);

    COrvaneftpApp& m_app;
    std::array<std::unique_ptr<CFtpPersistentSession>, kSlots> m_sessions;
    std::array<CSortedFileList*, kSlots> m_remoteListings{};
    // Kept by the document: resetting a session's profile leaves its slot in use.
    std::array<bool, kSlots> m_inUse{};
    int m_activeSlot = 0;
    QString m_localFolder;
    QString m_localFilter;
    std::mutex m_localLock;
    bool m_firstConnection = true;
    CSortedFileList* m_localListing = nullptr;
    QString m_title;
    QList<Deletion> m_deletions;
    int m_deletionPosition = 0;
    int m_deletionSlot = 0;
    bool m_deleting = false;
};
