#pragma once
// The library's side of the shared area, its lock, the request message and the two notification
// events. The process keeps one handle of each and one view of the area until it detaches.

#include "common/hllapi/HllSharedArea.h"

#include <cstddef>
#include <cstdint>

namespace panelbridge {

// Takes the memory lock (at once when this thread holds it already), maps and if need be
// initialises the shared area and makes the thread's parameter block. The base of the view, or
// nothing: the lock is not held then.
std::uint8_t* AttachSharedMemory();

// Releases the memory lock when the calling thread holds it; one release however often it
// attached.
void ReleaseSharedMemoryLock();

// True while the calling thread holds the memory lock.
bool ThreadHoldsMemoryLock();

// The request area and the room of its data string (to the end of the mapping); nothing and 0
// while the area is not mapped or its header is unusable.
hllshared::HllRequestArea* RequestArea();
std::uint8_t* RequestData();
std::size_t RequestDataRoom();

// Zeroes the request area, its data string to the end of the mapping included: whatever an
// earlier call of any program left there is gone before this call's requests.
void ClearRequestArea();

// The request area's Length as the emulator left it, capped at the data room (trace).
std::size_t RequestAreaLength();

// The record of a short name, upper-cased; nothing outside A to Z or when the area cannot be had.
hllshared::HllSessionRecord* SessionRecordFor(char shortName);

// False for no record or a free one; a record whose window is gone is freed here.
bool IsSessionWindowValid(hllshared::HllSessionRecord* record);

// Sends request 22 so that the record's cursor, transfer fields and status block are current:
// 9998 for a name that is not a letter, 9 without the area, 1 without a live window, else the
// emulator's answer.
std::uint16_t RefreshSessionStatus(char shortName);

// Sends a request to the session's emulator window and gives its return code; 1 when the window
// has gone meanwhile (the record is freed), 9 when the exchange broke.
std::uint16_t SendHllRequest(hllshared::HllSessionRecord* record, char shortName,
                             std::uint16_t request);

// The two notification events with the process's reference count of each: one reference for
// each session on which the process started the service (by the session's short name).
enum class HllEvent { HostNotify, KeystrokeIntercept };

// Creates the event on the process's first reference; a session that has its reference already
// takes no second one. False when the event cannot be made.
bool AddEventReference(HllEvent event, char shortName);
// Drops the session's reference when it has one; the event is closed at 0.
void DropEventReference(HllEvent event, char shortName);
bool IsEventOpen(HllEvent event);
// Waits for the event (-1: without limit); true when it was signalled. Without the event open it
// sleeps the time (a caller that waits in a loop never spins).
bool WaitForEvent(HllEvent event, int timeoutMs);

// Process detach: unmaps the area, releases and closes the lock, closes the events.
void DetachSharedMemory();

} // namespace panelbridge
