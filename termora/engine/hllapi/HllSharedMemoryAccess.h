#pragma once
// How a session reaches the WinHLLAPI shared area that the application object creates and locks
// (CTermoraApp's HllapiKernelObjects): the sessions register their records through it and serve
// requests against its view. The application sets the one instance at start-up; without one no
// session takes part in WinHLLAPI. GUI thread only.
//
// It also keeps which letters this process's open sessions hold, so that a record naming this
// process's window that no open session holds (its session closed while a client held the lock)
// is free to take. A session's record is taken and let go under the lock without waiting for it:
// while a client holds it (one stopped inside a call, in a debugger), the take or release waits
// and completes once the lock frees, releases first.

#include "common/hllapi/HllSharedView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HllSharedMemoryAccess
{
public:
    virtual ~HllSharedMemoryAccess() = default;

    // The process's view of the area (made on first use); an invalid view when it cannot be had.
    virtual hllshared::HllSharedView GetHllapiSharedMemory() = 0;
    // The view with the lock held; an invalid view when the lock or the area cannot be had.
    virtual hllshared::HllSharedView LockHllapiSharedMemory() = 0;
    virtual void UnlockHllapiSharedMemory() = 0;
    // The handle a client addresses the main frame by (the record's FrameWindow).
    virtual std::uint32_t FrameWindowHandle() const = 0;
    // The names the sessions open the clients' events by: "Termora WinHLLAPI Host Notify" and
    // "Termora WinHLLAPI Keystroke Intercept" (tests give their own).
    virtual std::string HostNotifyEventName() const { return hllshared::kHostNotifyName; }
    virtual std::string KeystrokeInterceptEventName() const
    {
        return hllshared::kKeystrokeInterceptName;
    }

    // ---- The records of this process's sessions (index 0 "A" to 25 "Z") ----
    // A session of this process (`taker`) takes the letter's record: its FrameWindow becomes this
    // window's, and it starts empty unless an open session of this window shares it. Now when
    // the lock can be had, else once it frees: `taken` runs when the record is the session's
    // (at once, or later from the event loop). False when the area cannot be had at all (the
    // session takes no part). A session that goes, or follows another letter, before its take
    // completed withdraws it.
    bool TakeRecord(int index, const void* taker, std::function<void()> taken);
    void WithdrawTake(const void* taker);
    // A session of this process lets go of the letter's record: it is zeroed under the lock, now
    // or once the lock frees, unless a session of this process has taken it again meanwhile.
    void ReleaseRecord(int index);
    // A session of this process holds the letter's record, or waits to take it.
    void NoteHeld(int index, bool held);
    bool HeldHere(int index) const;
    // The letter's record belongs to an open session: one of this process (HeldHere), or one of
    // another Termora whose window still listens. A record left naming this process's window, or
    // the window of a Termora that has ended, is free to take.
    bool RecordTaken(int index);
    // Completes the releases and takes that wait, when the lock can be had now; true when none
    // waits.
    bool CompletePendingRecords();
    bool HasPendingRecords() const;

    static HllSharedMemoryAccess* Instance() { return s_instance; }
    static void SetInstance(HllSharedMemoryAccess* access) { s_instance = access; }

protected:
    // The view with the lock held if the lock can be had at once, else an invalid view (by
    // default it waits as LockHllapiSharedMemory does).
    virtual hllshared::HllSharedView TryLockHllapiSharedMemory() { return LockHllapiSharedMemory(); }
    // A release or a take waits for the lock: the program calls CompletePendingRecords again
    // later.
    virtual void RecordsWaiting() {}

private:
    struct PendingTake
    {
        int index;
        const void* taker;
        std::function<void()> taken;
    };
    // Under the lock: the record becomes this window's (see TakeRecord).
    void Take(const hllshared::HllSharedView& view, int index);

    std::array<int, hllshared::kRecordCount> m_held {};
    std::array<bool, hllshared::kRecordCount> m_releaseWaiting {};
    std::vector<PendingTake> m_takesWaiting;

    static inline HllSharedMemoryAccess* s_instance = nullptr;
};
