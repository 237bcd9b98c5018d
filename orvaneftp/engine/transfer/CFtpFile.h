#pragma once

#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/protocol/CFtpRequest.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class CFtpPersistentSession;

// A remote file seen as a file: each operation is a blocking request of the session and a wait
// for its completion event or for the stop event (which cancels the request). Used on worker
// threads while the GUI thread runs the session's sockets. Failed reads, writes and deletions
// throw FtpFileException.
class CFtpFile
{
public:
    static constexpr uint32_t kReading = 0x80000000u;
    static constexpr uint32_t kEndReached = 0x40000000u;
    static constexpr uint32_t kFailed = 0x20000000u;
    // Bytes of one read or write: a request fills or sends a block this large, so that a large
    // file moves in few requests.
    static constexpr uint32_t kBlockSize = 128 * 1024;
    // The longest wait for the end of an unfinished download at its close.
    static constexpr int kDrainMs = 2000;
    // The result of a cancelled wait.
    static constexpr int32_t kCancelledResult = 800;

    // Who asks. A transfer queue's run, on its worker thread, waits while the main window's own
    // request (a refresh, a listing) holds the session, rather than fail its file with 801; the
    // stop event ends that wait. No requester the GUI thread may wait for waits so (a folder's
    // description reader, joined there), nor one on the GUI thread.
    enum class Requester { kAny, kTransferRun };

    // The stop event stays the caller's; setting it cancels the running wait.
    CFtpFile(CFtpPersistentSession& session, CFtpCompletionEvent& stop,
             Requester requester = Requester::kAny);
    virtual ~CFtpFile();
    CFtpFile(const CFtpFile&) = delete;
    CFtpFile& operator=(const CFtpFile&) = delete;

    // Opens the remote file: mode kReading (RETR from the offset) or 0x40000000 (STOR).
    bool OpenRemote(const QString& name, uint32_t mode, uint64_t& offset);
    // The bytes delivered; 0 at the end of a download.
    uint32_t Read(void* buffer, uint32_t count);
    void Write(const void* buffer, uint32_t count);
    void RemoveRemote(const QString& name);
    // Ends the transfer; an unfinished download is halted within kDrainMs, else stopped.
    virtual void Close();

    // Waits for the request's end; true for a result from 200 to 299. osError receives the
    // error number of a failure (1223 cancelled, 2 not found, 1 any other).
    virtual bool WaitForCompletion(int* osError);

    int32_t Result() const { return m_result; }
    uint32_t Flags() const { return m_flags; }

protected:
    bool Submit(const CFtpRequest& request, bool force = false);
    void Cancel();
    // Whether the wait must end: the stop event is set, or the close's time is up.
    bool StopWanted() const;
    // The session's result of the ended request, its busy flag and completion cleared.
    void TakeResult();
    // Success of the result, and the error number of a failure.
    bool Outcome(int* osError) const;

    CFtpPersistentSession& m_session;
    CFtpCompletionEvent& m_stop;
    const Requester m_requester;
    int32_t m_result = 200;
    uint32_t m_flags = 0;
    bool m_open = false;
    // A cancel was submitted: from a worker thread it starts on the GUI thread a little later.
    bool m_cancelSubmitted = false;
    // A stop ends the running wait only kDrainMs after it came (an upload's close, whose bytes
    // all went out).
    bool m_stopGrace = false;
    mutable std::optional<std::chrono::steady_clock::time_point> m_deadline;
};
