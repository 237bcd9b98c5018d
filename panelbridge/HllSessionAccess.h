#pragma once
// How the functions find the session they work on and fill the request area for it.

#include "panelbridge/HllThreadParameters.h"

#include "common/hllapi/HllSharedArea.h"

#include <cstddef>
#include <cstdint>

namespace panelbridge {

struct HllSession
{
    hllshared::HllSessionRecord* record = nullptr;
    // The short name as the request carries it.
    char name = ' ';
};

// The session of a short name: 0 with a live window; 1 for a blank, a character outside A to Z
// or a record without a live window; 9 when the shared area cannot be had.
std::uint16_t NamedSession(char name, HllSession& session);

// Session C: the one the thread is connected to. A connection belongs to the session it was made
// with: once that session closed, its record no longer names the thread as owner (even when a
// new session took the letter since), and the answer is 1 as for no connected session.
std::uint16_t ConnectedSession(HllSession& session);

// The threads a record keeps (its owner, its window services) are known by id and start time:
// an id the kernel hands out again to a later thread is another thread.
// The calling thread becomes the record's owner, or the thread of its window services. (The
// fields are written as values: the packed record's start times sit at unaligned offsets.)
void RecordOwner(hllshared::HllSessionRecord& record);
void RecordWindowServices(hllshared::HllSessionRecord& record);
// The pair names the calling thread.
bool IsCallingThread(std::uint32_t threadId, std::uint64_t startTime);
// The pair names a thread of this user that still runs. A thread that has ended, of a program
// that ended without disconnecting or was killed, is no owner; nor is another user's thread that
// took its id since.
bool IsLiveThread(std::uint32_t threadId, std::uint64_t startTime);

// The pair names another thread than the calling one, that still runs.
bool HeldByAnotherThread(std::uint32_t threadId, std::uint64_t startTime);
// True when another thread owns the record, one that still runs.
bool OwnedByAnotherThread(const hllshared::HllSessionRecord& record);

// Session S: data byte 0, or the connected session when that byte is 0 or a blank.
std::uint16_t DataSession(const std::uint8_t* data, HllSession& session);

// The calling thread's parameters (made by the attach of the call).
HllThreadParameters& Parameters();

// The request area's fixed part; the data string is RequestData() with RequestDataRoom() bytes.
hllshared::HllRequestArea& Request();

// Request Flags = the thread's Flags, masked.
void SetRequestFlags(std::uint32_t mask = 0xFFFFFFFF);

// Sends the request to the session's emulator window.
std::uint16_t Send(const HllSession& session, std::uint16_t request);

// Copies the request area's data string out; false (answer 9) when the count runs past the area.
bool CopyFromRequestData(std::uint8_t* target, std::size_t count);

// Copies caller bytes into the data string; false (answer 2) when they do not fit in the area.
bool CopyToRequestData(const std::uint8_t* source, std::size_t count, std::size_t at = 0);

} // namespace panelbridge
