#pragma once
// FtpCommandSide: what the document asks of its command side: the slots' scripts, the going on
// of a slot's script or of the parent's prompt after a request, and the slots' transfer queues.
// CFtpCommandRunner implements it; the tests give a recording one.

#include "orvaneftp/engine/transfer/FtpTransferRequest.h"

#include <QString>

#include <cstdint>

class FtpCommandSide
{
public:
    virtual ~FtpCommandSide() = default;

    // ---- Scripts and the prompt ----
    // A request of the slot ended (or a command finished at once), with its result: the slot's
    // script or the parent's prompt goes on.
    virtual void Continue(int slot, int32_t result) = 0;
    virtual bool ScriptRunning(int slot) const = 0;
    // A script file to run on a slot (-1 or a free slot: a slot of its own); false when it
    // could not be started.
    virtual bool StartScript(const QString& path, int slot) = 0;
    // The file name of the script running on a slot; empty when none runs.
    virtual QString ScriptFileName(int slot) const = 0;
    // A script on a slot that is given to a new session ends.
    virtual void EndScript(int slot) = 0;

    // ---- Transfer queues ----
    // Starts a transfer through the queue of the request's slot (a download: of its host's
    // session); false when nothing was started.
    virtual bool TransferFiles(FtpTransferRequest request) = 0;
    virtual bool QueueRunning(int slot) const = 0;
    // The worker ends, with the queue file kept for a restart.
    virtual void StopQueue(int slot) = 0;
    // The records left in the slot's queue, with their bytes.
    virtual void QueueProgress(int slot, uint32_t& files, uint64_t& bytes) = 0;
};
