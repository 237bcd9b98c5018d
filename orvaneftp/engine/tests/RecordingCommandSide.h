#pragma once
// A command side that only records what the document asks of it, one line a call ("Continue 2
// 450", "TransferFiles slot target [up]"), and answers from its fields: the slots whose script runs (with the script's file), the
// slots whose queue runs, what the queues hold. Set on the document for its life.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/commands/FtpCommandSide.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>

class RecordingCommandSide : public FtpCommandSide
{
public:
    explicit RecordingCommandSide(CFtpDoc& doc) : m_doc(doc) { doc.SetCommandSide(*this); }
    ~RecordingCommandSide() override { m_doc.DetachCommandSide(*this); }
    RecordingCommandSide(const RecordingCommandSide&) = delete;
    RecordingCommandSide& operator=(const RecordingCommandSide&) = delete;

    void Continue(int slot, int32_t result) override { calls << QStringLiteral("Continue %1 %2").arg(slot).arg(result); }
    bool ScriptRunning(int slot) const override { return scripts.count(slot) != 0; }
    bool StartScript(const QString& path, int slot) override
    {
        calls << QStringLiteral("StartScript \"%1\" %2").arg(path).arg(slot);
        return true;
    }
    QString ScriptFileName(int slot) const override
    {
        const auto found = scripts.find(slot);
        return found != scripts.end() ? found->second : QString();
    }
    void EndScript(int slot) override { calls << QStringLiteral("EndScript %1").arg(slot); }
    bool TransferFiles(FtpTransferRequest request) override
    {
        calls << QStringLiteral("TransferFiles %1 %2%3").arg(request.slot).arg(request.target, request.upload ? " up" : "");
        return true;
    }
    bool QueueRunning(int slot) const override { return runningQueues.count(slot) != 0; }
    void StopQueue(int slot) override { calls << QStringLiteral("StopQueue %1").arg(slot); }
    void QueueProgress(int slot, uint32_t& files, uint64_t& bytes) override
    {
        const auto found = queued.find(slot);
        files = found != queued.end() ? found->second.first : 0;
        bytes = found != queued.end() ? found->second.second : 0;
    }

    QStringList calls;
    // Slot -> the file of the script that runs there.
    std::map<int, QString> scripts;
    std::map<int, bool> runningQueues;
    // Slot -> records left and their bytes.
    std::map<int, std::pair<uint32_t, uint64_t>> queued;

private:
    CFtpDoc& m_doc;
};
