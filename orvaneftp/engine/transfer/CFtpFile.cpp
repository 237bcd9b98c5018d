#include "orvaneftp/engine/transfer/CFtpFile.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"

#include <chrono>
#include <thread>

namespace Type = FtpRequestType;

namespace {

constexpr std::chrono::milliseconds kWaitSlice(20);

void ThrowFor(int osError)
{
    const int cause = osError == 1223 ? FtpFileException::kCancelled
                      : osError == 2  ? FtpFileException::kFileNotFound
                                      : FtpFileException::kGeneric;
    throw FtpFileException(cause, osError);
}

} // namespace

CFtpFile::CFtpFile(CFtpPersistentSession& session, CFtpCompletionEvent& stop, Requester requester)
    : m_session(session), m_stop(stop), m_requester(requester)
{
}

CFtpFile::~CFtpFile() = default;

bool CFtpFile::Submit(const CFtpRequest& request, bool force)
{
    m_session.CompletionEvent().Reset();
    for (;;) {
        m_result = m_session.SubmitRequest(request, force);
        if (m_result != FtpResultCode::kBusy || m_requester != Requester::kTransferRun)
            break;
        if (!m_session.AwaitWindowRequestEnd([this] { return StopWanted(); })) {
            if (StopWanted())
                m_result = kCancelledResult;
            break;
        }
    }
    return m_result == 200;
}

void CFtpFile::Cancel()
{
    m_session.SubmitRequest(CFtpRequest(Type::kCancel), true);
    m_cancelSubmitted = true;
    m_result = kCancelledResult;
}

bool CFtpFile::WaitForCompletion(int* osError)
{
    // A stop wins over a completion that came at the same time.
    for (;;) {
        if (StopWanted()) {
            Cancel();
            break;
        }
        if (m_session.CompletionEvent().Wait(kWaitSlice)) {
            TakeResult();
            break;
        }
    }
    return Outcome(osError);
}

bool CFtpFile::StopWanted() const
{
    const auto now = std::chrono::steady_clock::now();
    if (m_stop.IsSet()) {
        if (!m_stopGrace)
            return true;
        if (!m_deadline)
            m_deadline = now + std::chrono::milliseconds(kDrainMs);
    }
    return m_deadline && now > *m_deadline;
}

void CFtpFile::TakeResult()
{
    m_session.ClearBusy();
    m_session.CompletionEvent().Reset();
    m_result = m_session.Result();
}

bool CFtpFile::Outcome(int* osError) const
{
    if (m_result >= 200 && m_result < 300)
        return true;
    if (osError != nullptr) {
        switch (m_result) {
        case FtpResultCode::kConnectionClosed:
        case FtpResultCode::kDataTimeout:
        case kCancelledResult:
            *osError = 1223;
            break;
        case 550:
            *osError = 2;
            break;
        default:
            *osError = 1;
            break;
        }
    }
    return false;
}

bool CFtpFile::OpenRemote(const QString& name, uint32_t mode, uint64_t& offset)
{
    if (mode & kReading)
        m_flags |= kReading;
    CFtpRequest request(Type::kOpenTransfer);
    request.text = name;
    request.number = mode;
    request.offset = offset;
    const bool opened = Submit(request) && WaitForCompletion(nullptr);
    if (!opened)
        m_flags |= kFailed;
    m_open = opened;
    return opened;
}

uint32_t CFtpFile::Read(void* buffer, uint32_t count)
{
    // The delivered count belongs to this call: reads of other sessions run at the same time.
    uint32_t delivered = 0;
    CFtpRequest request(Type::kRead);
    request.buffer = buffer;
    request.number = count;
    request.result = &delivered;
    int osError = 1;
    if (!Submit(request) || !WaitForCompletion(&osError))
        ThrowFor(m_result == 801 ? 1 : osError);
    if ((m_flags & kReading) && delivered == 0)
        m_flags |= kEndReached;
    return delivered;
}

void CFtpFile::Write(const void* buffer, uint32_t count)
{
    CFtpRequest request(Type::kWrite);
    request.buffer = const_cast<void*>(buffer);
    request.number = count;
    int osError = 1;
    if (!Submit(request) || !WaitForCompletion(&osError)) {
        m_flags |= kFailed;
        ThrowFor(osError);
    }
}

void CFtpFile::RemoveRemote(const QString& name)
{
    CFtpRequest request(Type::kDeleBlocking);
    request.text = name;
    int osError = 1;
    if (!Submit(request) || !WaitForCompletion(&osError))
        ThrowFor(osError);
}

void CFtpFile::Close()
{
    if (!m_open)
        return;
    m_open = false;
    // An upload cancelled in the middle of a write is ended as well: its data connection
    // closed and the server's reply to that taken, so the next command finds the server ready.
    // So is one whose write failed while the control connection lives on (its data connection
    // cut, or the transfer ended by the server): the server's word on it, 426 or 451, is taken
    // here and not by the next command. With the connection gone there is nothing to close.
    const bool cancelledWrite = !(m_flags & kReading) && (m_flags & kFailed) && m_cancelSubmitted;
    if (!(m_flags & kReading) && (m_flags & kFailed) && !cancelledWrite && !m_session.IsConnected())
        return;
    // An unfinished download: the session halts the transfer and drops what still comes, within
    // a bounded time; after it the transfer is stopped outright.
    // The stop event is cleared for the drain; a stop that was asked for (the user's Cancel) is
    // set again afterwards, so that whoever runs the transfers still sees it.
    const bool halting = ((m_flags & kReading) && !(m_flags & kEndReached)) || cancelledWrite;
    // An upload whose every byte went out ends with the server's reply: what was sent is on its
    // way to be stored, and a session that gave up the reply would take it for the next
    // command's. A stop leaves it kDrainMs for that; the session's time-out bounds the rest.
    m_stopGrace = !(m_flags & kReading) && !cancelledWrite;
    const bool stopWanted = m_stop.IsSet();
    if (halting) {
        m_stop.Reset();
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
    }
    // After a cancel from this thread the session stays busy with the cancelled request until
    // the cancel has started on the GUI thread; the close waits for that (within the drain's
    // time) rather than leave the data connection open, which would hold the server in the
    // transfer with every later command, QUIT included, unread.
    bool submitted = Submit(CFtpRequest(Type::kCloseTransfer));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
    while (!submitted && m_cancelSubmitted && m_result == FtpResultCode::kBusy
           && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kWaitSlice);
        submitted = Submit(CFtpRequest(Type::kCloseTransfer));
    }
    const bool ended = submitted && WaitForCompletion(nullptr);
    m_deadline.reset();
    m_stopGrace = false;
    if (halting && submitted && !ended && m_result == kCancelledResult)
        m_session.SubmitRequest(CFtpRequest(Type::kStop), true);
    if (stopWanted)
        m_stop.Set();
}
