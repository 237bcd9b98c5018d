// Connection, keys, waiting, reservation and the cursor: functions 1 to 4, 7, 11, 12 and 40.
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionAccess.h"
#include "panelbridge/HllSharedMemory.h"
#include "panelbridge/HllStrings.h"

#include <chrono>
#include <thread>

namespace panelbridge {

namespace {

constexpr std::size_t kLongestKeyString = 255;
constexpr auto kWaitLimit = std::chrono::milliseconds(60000);
constexpr auto kWaitRetry = std::chrono::milliseconds(100);

} // namespace

// Ends the calling thread's connection, for HllDisconnectPS and for a connect that replaces an
// earlier one. On a system error the short name and the owner stay as they were, so the thread
// still counts as connected; after any other answer both are cleared.
std::uint16_t DisconnectThread()
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    SetRequestFlags();
    if (Send(session, kRequestDisconnect) == kHllSystemError)
        return kHllSystemError;
    Parameters().ConnectedShortName = ' ';
    session.record->OwnerThreadId = 0;
    session.record->OwnerStartTime = 0;
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllConnectPS)
{
    HllSession session;
    if (const std::uint16_t code = NamedSession(static_cast<char>(data[0]), session))
        return code;
    if (OwnedByAnotherThread(*session.record))
        return kHllOwnedElsewhere;
    // An owner that no longer runs left without disconnecting (a program killed): what it had
    // of the session ends first.
    const std::uint32_t owner = session.record->OwnerThreadId;
    SetRequestFlags();
    // A living owner other than the caller was turned away above, so an owner that is not the
    // calling thread here is one that has ended.
    if (owner != 0 && !IsCallingThread(owner, session.record->OwnerStartTime)) {
        FreeDeadOwnersSession(session.record, session.name);
        if (!IsSessionWindowValid(session.record))
            return kHllNotConnected;
    }
    const std::uint16_t answer = Send(session, 1);
    if (answer == kHllSystemError)
        return answer;
    // DisconnectThread finds its session through ConnectedShortName, so it has to run before the
    // new name is stored. It also clears the owner of the record it finds, which is why
    // RecordOwner comes last.
    if (Parameters().ConnectedShortName != ' ')
        DisconnectThread();
    // The name is kept in upper case: 'c' becomes 'C'. The requests above still carried the letter
    // as the caller gave it.
    char name = session.name;
    if (name >= 'a' && name <= 'z')
        name = static_cast<char>(name - 'a' + 'A');
    Parameters().ConnectedShortName = name;
    RecordOwner(*session.record);
    return answer;
}

PANELBRIDGE_HANDLER(HllDisconnectPS)
{
    return DisconnectThread();
}

PANELBRIDGE_HANDLER(HllSendKey)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    const std::size_t keys =
        CallerStringLength(data, *length, Parameters(), kLongestKeyString);
    // CallerStringLength gives 256 when no terminator turns up within 255 bytes, so this range
    // check also refuses an unterminated string.
    if (keys < 1 || keys > kLongestKeyString)
        return kHllParameterError;
    const std::uint8_t escape = static_cast<std::uint8_t>(Parameters().EscChar);
    // The escape character takes byte 0 and the keys follow from byte 1. Length counts the keys
    // alone: three keys fill bytes 0 to 3 and give Length 3.
    if (!CopyToRequestData(&escape, 1) || !CopyToRequestData(data, keys, 1))
        return kHllParameterError;
    Request().Length = static_cast<std::uint16_t>(keys);
    Request().Position = *returnCode;
    SetRequestFlags();
    return Send(session, kRequestSendKey);
}

// Repeats the wait request until the emulator gives a final answer. The lock is released before
// each pause so that other programs can use the area meanwhile, hence each pass attaches again and
// looks the session up anew, as it may have closed.
PANELBRIDGE_HANDLER(HllWait)
{
    const std::uint32_t wait = Parameters().Flags & kFlagWaitMask;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (!AttachSharedMemory())
            return kHllSystemError;
        HllSession session;
        if (const std::uint16_t code = ConnectedSession(session))
            return code;
        const std::uint16_t answer = Send(session, kRequestWait);
        // With kFlagNWait the first answer is returned whatever it is; otherwise only these three
        // end the loop here.
        if (wait == kFlagNWait || answer == kHllOk || answer == kHllNotConnected
            || answer == kHllSystemError)
            return answer;
        ReleaseSharedMemoryLock();
        std::this_thread::sleep_for(kWaitRetry);
        // The time spent in the requests counts towards the limit as well as the pauses. With
        // kFlagLWait there is no limit.
        if (wait != kFlagLWait && std::chrono::steady_clock::now() - start >= kWaitLimit)
            return kHllTimeOut;
    }
}

PANELBRIDGE_HANDLER(HllQueryCursorLoc)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    // The record's cursor is brought up to date first. On a nonzero answer length is left
    // untouched.
    if (const std::uint16_t code = RefreshSessionStatus(session.name))
        return code;
    *length = session.record->CursorPosition;
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllReserve)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    SetRequestFlags();
    return Send(session, 11);
}

PANELBRIDGE_HANDLER(HllRelease)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    SetRequestFlags();
    return Send(session, kRequestRelease);
}

PANELBRIDGE_HANDLER(HllSetCursor)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    session.record->CursorPosition = *returnCode;
    // The emulator moves the cursor to the request's position.
    Request().Position = *returnCode;
    SetRequestFlags();
    return Send(session, 40);
}

} // namespace panelbridge
