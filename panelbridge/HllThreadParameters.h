#pragma once
// The session parameters of one calling thread: set by Set Session Parameters, read by every
// function the thread calls.

#include <cstddef>
#include <cstdint>

namespace panelbridge {

struct [[gnu::packed]] HllThreadParameters
{
    std::uint32_t Flags;
    // Short name A to Z of the presentation space the thread is connected to; a blank is none.
    char ConnectedShortName;
    // End-of-text character of caller strings under STREOT.
    char EotChar;
    // Escape character of key strings.
    char EscChar;
    // Idle limit of file transfers.
    std::int32_t TimeoutSeconds;
    // The KEY$ value: 8 characters and a terminating zero.
    char KeyValue[9];
};
static_assert(sizeof(HllThreadParameters) == 20);
static_assert(offsetof(HllThreadParameters, ConnectedShortName) == 4);
static_assert(offsetof(HllThreadParameters, EotChar) == 5);
static_assert(offsetof(HllThreadParameters, EscChar) == 6);
static_assert(offsetof(HllThreadParameters, TimeoutSeconds) == 7);
static_assert(offsetof(HllThreadParameters, KeyValue) == 11);

// The thread-local slot that holds each thread's block: made when the library is loaded (false
// when it cannot be), given back when it is unloaded.
bool AllocateThreadSlot();
void FreeThreadSlot();

// Writes the defaults: no flags, not connected, no EOT character, '@', 30 seconds, 8 blanks.
void InitThreadParameters(HllThreadParameters& parameters);

// The calling thread's block, or nothing when it has none yet.
HllThreadParameters* CurrentThreadParameters();

// The calling thread's block, made with the defaults when it has none; nothing when it cannot be
// made.
HllThreadParameters* EnsureThreadParameters();

// Frees the calling thread's block (the library is unloaded; a thread that ends frees its own).
void FreeThreadParameters();

// The calling thread's id as the shared session records keep it.
std::uint32_t CurrentThreadId();

} // namespace panelbridge
