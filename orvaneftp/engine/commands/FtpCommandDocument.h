#pragma once
// FtpCommandDocument: what the command side (CFtpCommandRunner) needs of the document and,
// through it, of the program: the slots and their sessions, the requests a command sends, the
// local folder, the slots' log files and titles, the parent's channel, the exit, the slots'
// queues and the window of a transfer run in the foreground. The document (CFtpDoc) implements
// it.

#include "orvaneftp/engine/protocol/FtpViewHint.h"

#include <QString>

#include <cstdint>
#include <memory>

class CFtpPersistentSession;
class CFtpQueue;
class CFtpRequest;
class CSortedFileList;
class FtpCommandSide;
class FtpTransferWindow;
struct FtpTransferRequest;

class FtpCommandDocument
{
public:
    // The document's session slots.
    static constexpr int kSlots = 10;

    virtual ~FtpCommandDocument() = default;

    // The command side attaches itself for its life and detaches itself when it goes; a side
    // that is not the attached one (another took its place) detaches nothing.
    virtual void SetCommandSide(FtpCommandSide& commands) = 0;
    virtual void DetachCommandSide(FtpCommandSide& commands) = 0;

    // ---- Slots ----
    virtual CFtpPersistentSession& Session(int slot) = 0;
    virtual bool InUse(int slot) const = 0;
    virtual int ActiveSlot() const = 0;
    // A free slot taken (-1: none); a slot given back, its session reset.
    virtual int AllocateSessionSlot() = 0;
    virtual void FreeSessionSlot(int slot) = 0;
    // The slot's listing with a new reference, which the caller releases; null when none.
    virtual CSortedFileList* GetSessionListing(int slot) = 0;
    // Whether the slot's listing is of its session's current folder (a script's "cd" lists
    // nothing).
    virtual bool ListingShowsCurrentFolder(int slot) = 0;
    virtual QString GetSessionTabText(int slot) = 0;
    virtual void UpdateTitle(int slot, FtpViewHint hint) = 0;
    // The slot's log file opened under the name.
    virtual void OpenSessionLog(int slot, const QString& name) = 0;
    // The slot's script ended (its end, an error, or it was cancelled), and what its end did
    // (freeing a slot it had alone) is done.
    virtual void ScriptEnded(int slot) = 0;
    // The slot's session owns the parent's command prompt from now on; only a parent has one:
    // without it nothing changes.
    virtual void TakeParentPrompt(int slot) = 0;

    // ---- Requests ----
    virtual int32_t SubmitRequest(CFtpPersistentSession& session, const CFtpRequest& request,
                                  bool force = false) = 0;
    // True when the slot was freed at once (no connection to close).
    virtual bool CloseSession(int slot, bool exitWhenLast) = 0;
    // 0 when the folder is the current one already (nothing sent).
    virtual int ChangeRemoteFolder(const QString& folder, const QString* filter = nullptr,
                                   CFtpPersistentSession* session = nullptr) = 0;
    // False when nothing was sent.
    virtual bool ListRemoteFolder(const QString& folder, uint32_t number,
                                  CFtpPersistentSession* session = nullptr) = 0;
    // One remote file deleted, as the session's deletion setting says.
    virtual void DeleteRemoteFile(int slot, const QString& name) = 0;

    // ---- The local folder ----
    virtual QString GetLocalFolder(bool locked = true) = 0;
    virtual bool SetLocalFolder(const QString& folder, const QString* filter = nullptr,
                                bool force = false) = 0;

    // ---- The program ----
    virtual const QString& ScriptsFolder() const = 0;
    virtual bool HasParentChannel() = 0;
    // The parent's next line; false when the channel ended.
    virtual bool ReadFromParent(QString& line) = 0;
    virtual void ReportError(const QString& text) = 0;
    // The program ends with the exit code.
    virtual void Exit(int code) = 0;
    // Ends a parent-driven run with its error code; nothing without a parent.
    virtual void ExitOnError() = 0;
    // A transfer queue for the session.
    virtual std::unique_ptr<CFtpQueue> MakeQueue(CFtpPersistentSession& session) = 0;
    // The window that shows a transfer run in the foreground; null when the run goes on in the
    // background (no windows, or nobody attends the run).
    virtual std::unique_ptr<FtpTransferWindow> TransferWindow(CFtpQueue& queue,
                                                              const FtpTransferRequest& request) = 0;
};
