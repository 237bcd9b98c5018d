#pragma once

#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/commands/CScriptFile.h"
#include "orvaneftp/engine/commands/FtpCommandDocument.h"
#include "orvaneftp/engine/commands/FtpCommandSide.h"
#include "orvaneftp/engine/commands/FtpCommandLine.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>

class CFileListItem;


// The document's command side: the command language on a slot (the parent's "ftp> " prompt and
// the slots' scripts), the transfers of file lists through each slot's queue, and what follows
// the end of a request: the slot's script goes on, or the prompt comes back. It reaches the
// document (and the program) through FtpCommandDocument; the document reaches it as its
// FtpCommandSide, attached for the runner's life.
class CFtpCommandRunner : public FtpCommandSide
{
public:
    static constexpr int kSlots = FtpCommandDocument::kSlots;

    explicit CFtpCommandRunner(FtpCommandDocument& doc);
    ~CFtpCommandRunner() override;
    CFtpCommandRunner(const CFtpCommandRunner&) = delete;
    CFtpCommandRunner& operator=(const CFtpCommandRunner&) = delete;

    // Executes a parsed command on the slot; sets its finished flag when the prompt or script
    // can go on at once; a message of a finished command is logged.
    void ExecuteCommand(int slot, FtpParsedCommand& command, QString& message);
    // The prompt loop for the parent on the active slot.
    void RunCommandPrompt();
    // "!": the text run by /bin/sh in the document's local folder (the program's own working
    // folder stays); the message for a failure.
    void RunLocalCommand(const QString& text, QString& message);

    // A list of files to transfer (CFtpDataSource formats) through the request's slot; false when
    // nothing was started (the caller goes on at once). A run in the foreground shows in the
    // windows' transfer window while the queue works.
    bool TransferFiles(FtpTransferRequest request) override;

    bool StartScript(const QString& path, int slot) override;
    bool ScriptRunning(int slot) const override { return m_scripts[size_t(slot)].IsRunning(); }
    QString ScriptFileName(int slot) const override;
    void EndScript(int slot) override;
    void RunNextScriptCommand(int slot, int32_t previousResult);
    // A request of the slot ended (or a command finished at once): the script or the prompt
    // goes on, from the event loop; a script's next line waits while the slot's session or
    // queue is still at work.
    void Continue(int slot, int32_t result) override;
    void OnTimerTick();

    bool QueueRunning(int slot) const override { return m_queues[size_t(slot)]->IsRunning(); }
    void StopQueue(int slot) override { m_queues[size_t(slot)]->Stop(); }
    void QueueProgress(int slot, uint32_t& files, uint64_t& bytes) override
    {
        m_queues[size_t(slot)]->GetProgress(files, bytes);
    }

    CFtpQueue& Queue(int slot) { return *m_queues[size_t(slot)]; }
    CScriptFile& Script(int slot) { return m_scripts[size_t(slot)]; }

private:
    // A remote name looked up in the listing of the slot's current folder, for "get" and "if
    // exist": with mayList, when that listing lacks the name (or the listing is of another
    // folder, as after a "cd"), the folder is listed first and kListing returned; the caller
    // goes on when the listing ended, looking again without mayList.
    CScriptFile::Lookup LookUpRemoteName(int slot, const QString& name, CFileListItem* item,
                                         bool mayList);
    // "get": with mayList, a name the current folder's listing lacks is looked up there first
    // (the get waits for the listing and then goes on, TakeUpPendingGet).
    void Download(int slot, const QString& name, bool& finished, bool mayList = true);
    // A get that waited for its folder's listing goes on; true when nothing more waits (the
    // script or the prompt goes on), false while a listing or the get's transfer runs.
    bool TakeUpPendingGet(int slot);
    void Upload(int slot, const QString& name, bool& finished);
    bool Submit(int slot, int32_t type, const QString& text, const QString& text2 = QString());
    void OnRunEnded(int slot, int32_t worst);
    int FindSessionByHost(const QString& host);
    void Later(std::function<void()> work);

    FtpCommandDocument& m_doc;
    QObject m_context;
    QTimer m_tick;
    std::array<std::unique_ptr<CFtpQueue>, kSlots> m_queues;
    std::array<CScriptFile, kSlots> m_scripts;
    bool m_inPrompt = false;
    std::array<bool, kSlots> m_continuing{};
    std::array<int32_t, kSlots> m_pendingResults{};
    // The name of a get waiting for its folder's listing, per slot.
    std::array<QString, kSlots> m_pendingGets;
};
