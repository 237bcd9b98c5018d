// Functions answered mostly inside the library: session parameters, the session list, Pause,
// Query System, Reset System, Query Session Status and Convert (9, 10, 18, 20 to 22, 99).
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionAccess.h"
#include "panelbridge/HllSessionParameters.h"
#include "panelbridge/HllSharedMemory.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace panelbridge {

namespace {

// One short name byte, eight bytes of long name, the letter H and a two-byte screen size make up
// the 12.
constexpr std::size_t kSessionEntrySize = 12;
constexpr std::size_t kStatusBlockSize = 18;
constexpr std::size_t kQuerySystemSize = 35;
constexpr int kPauseUnitMs = 500;

} // namespace

PANELBRIDGE_HANDLER(HllSetSessionParameters)
{
    const SessionParameterCount count =
        ApplySessionParameters(Parameters(), reinterpret_cast<const char*>(data), *length);
    // The length word changes only when a parameter was unknown: it then carries the count of
    // accepted ones beside the error code.
    if (count.unknown == 0)
        return kHllOk;
    *length = count.accepted;
    return kHllParameterError;
}

PANELBRIDGE_HANDLER(HllQuerySessions)
{
    // The length word is input and output at once: the buffer size is saved here before the word
    // is reused for the session count.
    const std::size_t capacity = *length;
    *length = 0;
    std::size_t count = 0;
    for (char name = 'A'; name <= 'Z'; ++name) {
        hllshared::HllSessionRecord* record = SessionRecordFor(name);
        if (!record || record->FrameWindow == 0 || RefreshSessionStatus(name) != kHllOk)
            continue;
        ++count;
        // A session that no longer fits is still counted. With room for 30 bytes and three
        // sessions, two entries are written, the length word becomes 3 and the call answers with
        // the parameter error, so the caller can learn that it needs 36 bytes.
        if (count * kSessionEntrySize > capacity)
            continue;
        std::uint8_t* entry = data + (count - 1) * kSessionEntrySize;
        const hllshared::HllStatusBlock status = record->Status;
        entry[0] = static_cast<std::uint8_t>(name);
        std::memcpy(entry + 1, status.LongName, 8);
        entry[9] = 'H';
        // The size is the number of screen positions, for example 24 * 80 = 1920, copied bytewise
        // because offset 10 of an entry need not be aligned in the caller's buffer.
        const auto size = static_cast<std::uint16_t>(status.Rows * status.Columns);
        std::memcpy(entry + 10, &size, 2);
    }
    *length = static_cast<std::uint16_t>(count);
    return capacity < count * kSessionEntrySize ? kHllParameterError : kHllOk;
}

namespace {

// Under IPAUSE: a host update waits for the calling program's notification. The records show
// the marks of every program's; the sessions that show any are asked for the program's own.
bool HostUpdateWaiting()
{
    constexpr std::uint8_t kMarks = hllshared::kNotifyPsUpdated | hllshared::kNotifyOiaUpdated;
    for (char name = 'A'; name <= 'Z'; ++name) {
        hllshared::HllSessionRecord* record = SessionRecordFor(name);
        // The shared record is tested first, so a request goes out only for sessions with active
        // notification, a pending mark and a valid window.
        if (!record || !(record->NotifyFlags & hllshared::kNotifyActive)
            || !(record->NotifyFlags & kMarks) || !IsSessionWindowValid(record))
            continue;
        SetRequestFlags();
        const std::uint16_t answer = Send(HllSession{record, name}, hll::kHostUpdateWaiting);
        // Another answer means that the mark belongs to some other program, or that the request
        // failed; the search goes on with the next session.
        if (answer == kHllPsUpdate || answer == kHllOiaUpdate || answer == kHllBothUpdate)
            return true;
    }
    return false;
}

} // namespace

PANELBRIDGE_HANDLER(HllPause)
{
    // The length word counts half seconds: 4 gives 2000 ms. The largest, 65535, gives 32767500 ms
    // and still fits an int.
    const int duration = *length * kPauseUnitMs;
    if ((Parameters().Flags & kFlagIPause) && IsEventOpen(HllEvent::HostNotify)) {
        // An update that came before the call ends the pause at once, without waiting for the
        // event.
        if (HostUpdateWaiting())
            return kHllPsChanged;
        // The event wakes every program's pause; only an update of the program's own ends it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration);
        // The end time is fixed before the loop, so being woken for another program's update does
        // not lengthen the pause: woken after 1200 of 2000 ms, the next wait gets the remaining
        // 800. The lock is given up for each wait, so that others can reach the shared memory
        // meanwhile.
        for (;;) {
            ReleaseSharedMemoryLock();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitForEvent(HllEvent::HostNotify, int(left.count())))
                return kHllOk;
            // HostUpdateWaiting reads the shared records and sends requests, so the memory must be
            // attached again before it runs.
            if (!AttachSharedMemory())
                return kHllSystemError;
            if (HostUpdateWaiting())
                return kHllPsChanged;
        }
    }
    // Without IPAUSE or an open event the full time is slept, with the lock given up so that a
    // long pause does not hold up other programs.
    ReleaseSharedMemoryLock();
    std::this_thread::sleep_for(std::chrono::milliseconds(duration));
    return AttachSharedMemory() ? kHllOk : kHllSystemError;
}

PANELBRIDGE_HANDLER(HllQuerySystem)
{
    // The caller's buffer must hold 35 bytes. Those not set below stay zero, and the copies leave
    // out the terminating zeros of their literals.
    std::memset(data, 0, kQuerySystemSize);
    std::memcpy(data, "101", 3);
    std::memcpy(data + 12, "UE", 2);
    return kHllOk;
}

// Runs for a session the calling thread owns. The answers to the requests are ignored, so one
// refused stop does not keep the later steps from running.
void ResetOwnedSession(hllshared::HllSessionRecord* record, char name)
{
    // The emulator stops what the calling program started, and nothing of another program's; a
    // stop of what the program never started (or what ended with its session) answers 8.
    const bool ownServices =
        !HeldByAnotherThread(record->WindowServicesThreadId, record->WindowServicesStartTime);
    // Without a valid window there is nobody to ask; the event references and the owner fields
    // below are cleared all the same.
    if (IsSessionWindowValid(record)) {
        const HllSession session{record, name};
        if (record->NotifyFlags & hllshared::kNotifyActive)
            Send(session, kRequestStopHostNotification);
        if (record->InterceptFlags & hllshared::kInterceptActive)
            Send(session, kRequestStopKeystrokeIntercept);
        if (record->InterceptFlags & hllshared::kCloseInterceptActive)
            Send(session, kRequestStopCloseIntercept);
        Send(session, kRequestRelease);
        // ownServices says only that no other thread holds the window services; the test for zero
        // leaves out the request when no thread is recorded at all.
        if (ownServices && record->WindowServicesThreadId != 0)
            Send(session, kRequestDisconnectWindowServices);
        Send(session, kRequestDisconnect);
        Send(session, kRequestSessionStatus);
    }
    DropEventReference(HllEvent::HostNotify, name);
    DropEventReference(HllEvent::KeystrokeIntercept, name);
    // Id and start time are cleared together, because the ownership checks take them as a pair.
    record->OwnerThreadId = 0;
    record->OwnerStartTime = 0;
    // Window services another thread holds that still runs stay its own.
    if (ownServices) {
        record->WindowServicesThreadId = 0;
        record->WindowServicesStartTime = 0;
    }
}

// Shorter than ResetOwnedSession: it sends no stop for notification or intercepts and leaves the
// event references alone. It does not test the owner itself, so the caller must know that the
// owner is gone before calling.
void FreeDeadOwnersSession(hllshared::HllSessionRecord* record, char name)
{
    // Window services of another thread that still runs stay its own.
    const bool servicesGone =
        !IsLiveThread(record->WindowServicesThreadId, record->WindowServicesStartTime);
    if (IsSessionWindowValid(record)) {
        const HllSession session{record, name};
        Send(session, kRequestRelease);
        if (servicesGone && record->WindowServicesThreadId != 0)
            Send(session, kRequestDisconnectWindowServices);
        Send(session, kRequestDisconnect);
        Send(session, kRequestSessionStatus);
    }
    record->OwnerThreadId = 0;
    record->OwnerStartTime = 0;
    if (servicesGone) {
        record->WindowServicesThreadId = 0;
        record->WindowServicesStartTime = 0;
    }
}

PANELBRIDGE_HANDLER(HllResetSystem)
{
    if (!AttachSharedMemory())
        return kHllSystemError;
    // The defaults come first, so that the request flags copied from them are zero when
    // ResetOwnedSession sends its requests.
    InitThreadParameters(Parameters());
    Request().Flags = Parameters().Flags;
    for (char name = 'A'; name <= 'Z'; ++name) {
        hllshared::HllSessionRecord* record = SessionRecordFor(name);
        // Sessions of other threads are passed over, even those of the same program.
        if (record && IsCallingThread(record->OwnerThreadId, record->OwnerStartTime))
            ResetOwnedSession(record, name);
    }
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllQuerySessionStatus)
{
    // The length must be exactly 18; a larger buffer is refused too.
    if (*length != kStatusBlockSize)
        return kHllParameterError;
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    // The block in the record is refreshed before it is copied, so the caller does not get an old
    // status.
    if (const std::uint16_t code = RefreshSessionStatus(session.name))
        return code;
    const hllshared::HllStatusBlock status = session.record->Status;
    std::memcpy(data, &status, kStatusBlockSize);
    return kHllOk;
}

// The answer travels in the return code itself: a column or a position when the conversion
// succeeds, 0 when a value is out of range. Error codes are returned only for a bad session or
// option.
PANELBRIDGE_HANDLER(HllConvert)
{
    const char name = static_cast<char>(data[0]);
    if (RefreshSessionStatus(name) != kHllOk)
        return kHllInvalidSession;
    const hllshared::HllStatusBlock status = SessionRecordFor(name)->Status;
    const long rows = status.Rows;
    const long columns = status.Columns;
    // Position to row and column, all counted from 1. On 24 by 80, position 161 gives row 160 / 80
    // + 1 = 3 in the length word and column 160 % 80 + 1 = 1 as the result. The range check also
    // keeps a screen of zero columns away from the division.
    if (data[1] == 'P') {
        const long position = *returnCode;
        if (position < 1 || position > rows * columns)
            return 0;
        *length = static_cast<std::uint16_t>((position - 1) / columns + 1);
        return static_cast<std::uint16_t>((position - 1) % columns + 1);
    }
    // The reverse, with the row in the length word and the column in the return code word: row 3,
    // column 1 gives 2 * 80 + 1 = 161. A bad row also zeroes the length word, while a bad column
    // leaves it, so the caller can tell them apart.
    if (data[1] == 'R') {
        const long row = *length;
        const long column = *returnCode;
        if (row < 1 || row > rows) {
            *length = 0;
            return 0;
        }
        if (column < 1 || column > columns)
            return 0;
        return static_cast<std::uint16_t>((row - 1) * columns + column);
    }
    return kHllInvalidOption;
}

} // namespace panelbridge
