#pragma once
// A named event of this user that several processes share (the stand-in of a named Windows
// event): a signalled flag, a pulse counter, a process-shared robust mutex and a condition in
// their own shared-memory object (mode 0600, named by NamedObjectName).
//
// Manual reset: Set releases every waiter and every later Wait until Reset; Pulse releases the
// threads waiting at that moment and no later one. Auto reset: Set releases one waiter (or the
// next Wait) and the event resets itself; Pulse releases one waiting thread when there is one.
//
// Handles are counted in the object: when the last open handle is closed the name is removed,
// so Open (by name only) fails again until someone creates the event anew. A process that dies
// without closing leaves its count behind. Plain POSIX, no Qt.
//
// The event's own mutex is waited for a short while only (except by Wait(-1)): while another
// process holds it too long, the call fails (false, WaitResult::Failed) instead of hanging.

#include "platform/SharedMemory.h"

#include <string>
#include <string_view>

namespace platform {

class NamedEvent
{
public:
    enum class WaitResult { Signalled, TimedOut, Failed };

    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Creates the event with that reset kind and state, or opens the existing one (whose kind and
    // state stay as they are). False when it cannot be made or opened safely.
    bool Create(std::string_view name, bool manualReset, bool initiallySignalled);
    // Opens the event only when a handle to it is open somewhere.
    bool Open(std::string_view name);
    // Closes this handle (the destructor does it too).
    void Close();
    bool IsOpen() const { return m_shared != nullptr; }

    bool Set();
    bool Reset();
    bool Pulse();
    // timeoutMs: -1 waits without limit, 0 only looks.
    WaitResult Wait(int timeoutMs);

private:
    struct Shared;
    bool attach(std::string_view name, bool create, bool manualReset, bool initiallySignalled);
    std::string m_name;
    SharedMemory m_memory;
    Shared* m_shared = nullptr;
};

} // namespace platform
