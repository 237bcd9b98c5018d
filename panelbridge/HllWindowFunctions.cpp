// Window services (functions 101 to 105): they belong to the thread that connected them until it
// disconnects them or ends; another thread's Connect Window Services answers 11 meanwhile.
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionAccess.h"
#include "panelbridge/HllSharedMemory.h"

#include <algorithm>

namespace panelbridge {

namespace {

constexpr std::size_t kCoordinatesSize = 17;
constexpr std::size_t kWindowStatusSize = 16;
constexpr std::size_t kExtendedWindowStatusSize = 20;

// Session S owned by the calling thread's window services: 0, or 1.
std::uint16_t OwnedWindowSession(const std::uint8_t* data, HllSession& session)
{
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    return IsCallingThread(session.record->WindowServicesThreadId,
                           session.record->WindowServicesStartTime)
        ? kHllOk
        : kHllNotConnected;
}

} // namespace

PANELBRIDGE_HANDLER(HllConnectWindowServices)
{
    HllSession session;
    if (const std::uint16_t code = DataSession(data, session))
        return code;
    // Another thread's that still runs stay its own, as a presentation space does.
    if (HeldByAnotherThread(session.record->WindowServicesThreadId,
                            session.record->WindowServicesStartTime))
        return kHllOwnedElsewhere;
    SetRequestFlags();
    if (const std::uint16_t answer = Send(session, 101))
        return answer;
    RecordWindowServices(*session.record);
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllDisconnectWindowServices)
{
    HllSession session;
    if (const std::uint16_t code = OwnedWindowSession(data, session))
        return code;
    SetRequestFlags();
    if (const std::uint16_t answer = Send(session, kRequestDisconnectWindowServices))
        return answer;
    session.record->WindowServicesThreadId = 0;
    session.record->WindowServicesStartTime = 0;
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllQueryWindowCoordinates)
{
    HllSession session;
    if (const std::uint16_t code = OwnedWindowSession(data, session))
        return code;
    Request().Length = *length;
    CopyToRequestData(data, 1);
    SetRequestFlags();
    if (const std::uint16_t answer = Send(session, 103))
        return answer;
    if (!CopyFromRequestData(data, kCoordinatesSize))
        return kHllSystemError;
    return kHllOk;
}

PANELBRIDGE_HANDLER(HllWindowStatus)
{
    HllSession session;
    if (const std::uint16_t code = OwnedWindowSession(data, session))
        return code;
    const std::size_t count = data[1] == 3 ? kExtendedWindowStatusSize : kWindowStatusSize;
    Request().Length = static_cast<std::uint16_t>(count);
    Request().Position = *returnCode;
    CopyToRequestData(data, count);
    SetRequestFlags();
    const std::uint16_t answer = Send(session, 104);
    // The caller's block holds the status of the kind asked for (16 bytes, 20 for the extended
    // one), whatever Length another process left in the area.
    if (!CopyFromRequestData(data, std::min<std::size_t>(Request().Length, count)))
        return kHllSystemError;
    return answer;
}

PANELBRIDGE_HANDLER(HllChangePSName)
{
    HllSession session;
    if (const std::uint16_t code = OwnedWindowSession(data, session))
        return code;
    if (!CopyToRequestData(data, *length))
        return kHllParameterError;
    Request().Length = *length;
    SetRequestFlags();
    return Send(session, 105);
}

} // namespace panelbridge
