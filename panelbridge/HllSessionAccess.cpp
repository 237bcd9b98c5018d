/*
 * Finds the shared record of a session, tells which thread holds it, and fills and sends requests
 * for it. A caller first gets an HllSession from NamedSession, ConnectedSession or DataSession,
 * then writes the request area, then calls Send. Parameters and Request dereference their pointers
 * unchecked, so the thread must have attached the shared memory before they are used.
 */
#include "panelbridge/HllSessionAccess.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSharedMemory.h"

#include "platform/TaskIdentity.h"

#include <cstring>

namespace panelbridge {

std::uint16_t NamedSession(char name, HllSession& session)
{
    const int letter = static_cast<unsigned char>(name);
    // Tested before the lookup, because SessionRecordFor also gives null for a character that is
    // no letter, and that case has to answer 1 and not 9.
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return kHllNotConnected;
    hllshared::HllSessionRecord* record = SessionRecordFor(name);
    if (!record)
        return kHllSystemError;
    if (!IsSessionWindowValid(record))
        return kHllNotConnected;
    session.record = record;
    session.name = name;
    return kHllOk;
}

std::uint16_t ConnectedSession(HllSession& session)
{
    if (const std::uint16_t code = NamedSession(Parameters().ConnectedShortName, session))
        return code;
    if (!IsCallingThread(session.record->OwnerThreadId, session.record->OwnerStartTime)) {
        // NamedSession has already filled the session, so it is emptied again and the caller is
        // not left with a record it does not own.
        session = HllSession();
        return kHllNotConnected;
    }
    return kHllOk;
}

void RecordOwner(hllshared::HllSessionRecord& record)
{
    const platform::TaskIdentity self = platform::TaskIdentity::CallingThread();
    record.OwnerThreadId = self.Id();
    record.OwnerStartTime = self.StartTime();
}

void RecordWindowServices(hllshared::HllSessionRecord& record)
{
    const platform::TaskIdentity self = platform::TaskIdentity::CallingThread();
    record.WindowServicesThreadId = self.Id();
    record.WindowServicesStartTime = self.StartTime();
}

bool IsCallingThread(std::uint32_t threadId, std::uint64_t startTime)
{
    return threadId != 0 && platform::TaskIdentity::CallingThread().IsSame(threadId, startTime);
}

bool IsLiveThread(std::uint32_t threadId, std::uint64_t startTime)
{
    return platform::TaskIdentity(threadId, startTime).IsRunning();
}

bool HeldByAnotherThread(std::uint32_t threadId, std::uint64_t startTime)
{
    // An owner that has ended gives false, which lets HllConnectPS go on and take the session
    // over.
    return threadId != 0 && !IsCallingThread(threadId, startTime)
        && IsLiveThread(threadId, startTime);
}

bool OwnedByAnotherThread(const hllshared::HllSessionRecord& record)
{
    return HeldByAnotherThread(record.OwnerThreadId, record.OwnerStartTime);
}

std::uint16_t DataSession(const std::uint8_t* data, HllSession& session)
{
    const char name = static_cast<char>(data[0]);
    if (name == 0 || name == ' ')
        return ConnectedSession(session);
    return NamedSession(name, session);
}

HllThreadParameters& Parameters()
{
    return *CurrentThreadParameters();
}

hllshared::HllRequestArea& Request()
{
    return *RequestArea();
}

void SetRequestFlags(std::uint32_t mask)
{
    Request().Flags = Parameters().Flags & mask;
}

std::uint16_t Send(const HllSession& session, std::uint16_t request)
{
    return SendHllRequest(session.record, session.name, request);
}

bool CopyFromRequestData(std::uint8_t* target, std::size_t count)
{
    if (count > RequestDataRoom())
        return false;
    if (count != 0)
        std::memcpy(target, RequestData(), count);
    return true;
}

bool CopyToRequestData(const std::uint8_t* source, std::size_t count, std::size_t at)
{
    // Subtracting only after at is known to fit keeps the unsigned difference from wrapping. With
    // room 100 and at 1, a count of 99 fits and 100 is refused.
    if (at > RequestDataRoom() || count > RequestDataRoom() - at)
        return false;
    if (count != 0)
        std::memcpy(RequestData() + at, source, count);
    return true;
}

} // namespace panelbridge
