// Host notification, close intercept and keystroke intercept (functions 23 to 25, 41 to 43 and
// 50 to 53). Each belongs to the program that started it: the emulator knows which, and answers
// a program's calls about its own (8, not started, for a program that started none); the
// record's flags tell only whether any program started one. The process keeps one reference to
// the notification events for each session it started the service on.
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionAccess.h"
#include "panelbridge/HllSharedMemory.h"

#include <cstring>

namespace panelbridge {

namespace {

constexpr std::size_t kNotifyDataSize = 7;
constexpr std::size_t kCloseInterceptDataSize = 5;
constexpr std::size_t kInterceptDataSize = 6;
constexpr std::uint16_t kGetKeyLength = 8;
// Get Key asks the emulator again after this long without a pulse, so that a key queued just
// before the wait began is not left waiting for the next one.
constexpr int kGetKeyWaitSliceMs = 1000;

char UpperCase(std::uint8_t byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                      : static_cast<char>(byte);
}

// Request area for Get Key: the escape character in data byte 0.
void FillGetKeyRequest(std::uint16_t position)
{
    Request().Length = kGetKeyLength;
    Request().Position = position;
    SetRequestFlags();
    const std::uint8_t escape = static_cast<std::uint8_t>(Parameters().EscChar);
    CopyToRequestData(&escape, 1);
}

} // namespace

PANELBRIDGE_HANDLER(HllStartHostNotification)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    const char mode = UpperCase(data[1]);
    if (mode != 'P' && mode != 'O' && mode != 'B')
        return kHllParameterError;
    // The emulator opens the event by name: it exists before the request. A second start of the
    // program's own notification answers 0 and takes no second reference.
    if (!AddEventReference(HllEvent::HostNotify, session.name))
        return kHllSystemError;
    Request().Length = *length;
    CopyToRequestData(data, kNotifyDataSize);
    SetRequestFlags();
    const std::uint16_t answer = Send(session, 23);
    if (answer != kHllOk)
        DropEventReference(HllEvent::HostNotify, session.name);
    return answer;
}

PANELBRIDGE_HANDLER(HllQueryHostUpdate)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    if (!(session.record->NotifyFlags & hllshared::kNotifyActive))
        return kHllNotStarted;
    // The marks are the program's own: the emulator reads and clears them.
    SetRequestFlags();
    return Send(session, hll::kQueryHostUpdate);
}

PANELBRIDGE_HANDLER(HllStopHostNotification)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    SetRequestFlags();
    const std::uint16_t answer = Send(session, kRequestStopHostNotification);
    DropEventReference(HllEvent::HostNotify, session.name);
    return answer;
}

PANELBRIDGE_HANDLER(HllStartCloseIntercept)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    Request().Length = *length;
    CopyToRequestData(data, kCloseInterceptDataSize);
    SetRequestFlags();
    const std::uint16_t answer = Send(session, 41);
    CopyFromRequestData(data, kCloseInterceptDataSize);
    return answer;
}

PANELBRIDGE_HANDLER(HllQueryCloseIntercept)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    if (!(session.record->InterceptFlags & hllshared::kCloseInterceptActive))
        return kHllNotStarted;
    SetRequestFlags();
    return Send(session, 42);
}

PANELBRIDGE_HANDLER(HllStopCloseIntercept)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    SetRequestFlags();
    return Send(session, kRequestStopCloseIntercept);
}

PANELBRIDGE_HANDLER(HllStartKSIntercept)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    const char mode = UpperCase(data[1]);
    if (mode != 'D' && mode != 'L')
        return kHllParameterError;
    if (!AddEventReference(HllEvent::KeystrokeIntercept, session.name))
        return kHllSystemError;
    Request().Length = *length;
    CopyToRequestData(data, kInterceptDataSize);
    SetRequestFlags();
    // 4: the program's intercept runs already (and keeps its reference).
    const std::uint16_t answer = Send(session, 50);
    if (answer != kHllOk && answer != kHllTimeOut)
        DropEventReference(HllEvent::KeystrokeIntercept, session.name);
    return answer;
}

PANELBRIDGE_HANDLER(HllGetKey)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    if (!(session.record->InterceptFlags & hllshared::kInterceptActive))
        return kHllNotStarted;
    const std::uint16_t position = *returnCode;
    const bool noWait = (Parameters().Flags & kFlagWaitMask) == kFlagNWait;
    FillGetKeyRequest(position);
    // 8 at once for a program without an intercept of its own on the session.
    std::uint16_t answer = Send(session, kRequestGetKey);
    if (answer != kHllOk && (noWait || answer != kHllNoKeystrokes))
        return answer;
    while (answer == kHllNoKeystrokes) {
        ReleaseSharedMemoryLock();
        WaitForEvent(HllEvent::KeystrokeIntercept, kGetKeyWaitSliceMs);
        if (!AttachSharedMemory())
            return kHllSystemError;
        if (!IsSessionWindowValid(session.record))
            return kHllNotConnected;
        FillGetKeyRequest(position);
        answer = Send(session, kRequestGetKey);
    }
    if (answer != kHllOk)
        return answer;
    // Data byte 0 keeps the caller's short name.
    std::uint8_t key[kGetKeyLength];
    if (!CopyFromRequestData(key, kGetKeyLength))
        return kHllSystemError;
    std::memcpy(data + 1, key + 1, kGetKeyLength - 1);
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllPostInterceptStatus)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    const char status = UpperCase(data[1]);
    if (status != 'A' && status != 'R')
        return kHllParameterError;
    if (!(session.record->InterceptFlags & hllshared::kInterceptActive))
        return kHllNotStarted;
    Request().Length = static_cast<std::uint16_t>(status);
    Request().Position = *returnCode;
    SetRequestFlags();
    return Send(session, 52);
}

PANELBRIDGE_HANDLER(HllStopKSIntercept)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    SetRequestFlags();
    const std::uint16_t answer = Send(session, kRequestStopKeystrokeIntercept);
    DropEventReference(HllEvent::KeystrokeIntercept, session.name);
    return answer;
}

} // namespace panelbridge
