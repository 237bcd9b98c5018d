#pragma once
// How a session reaches the WinHLLAPI shared area that the application object creates and locks
// (CTermoraApp's HllapiKernelObjects): the sessions register their records through it and serve
// requests against its view. The application sets the one instance at start-up; without one no
// session takes part in WinHLLAPI. GUI thread only.
//
// It also keeps which letters this process's open sessions hold, so that a record naming this
// process's window that no open session holds (its session closed while a client held the lock)
// is free to take, and it completes such a release once the lock frees.

#include "common/hllapi/HllSharedView.h"

#include <array>
#include <cstdint>
#include <string>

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
    // A session of this process takes, or lets go of, the letter's record. Taking it ends a
    // release of that record that still waits for the lock.
    void NoteHeld(int index, bool held);
    bool HeldHere(int index) const;
    // The letter's record belongs to an open session: one of this process (HeldHere), or one of
    // another Termora whose window still listens. A record left naming this process's window, or
    // the window of a Termora that has ended, is free to take.
    bool RecordTaken(int index);
    // Zeroes the letter's record under the lock. When the lock cannot be had at once (a client
    // holds it, maybe stopped in a debugger), the release waits and completes once the lock frees,
    // unless a session of this process has taken the record again meanwhile.
    void ReleaseRecord(int index);
    // Completes the releases that wait, when the lock can be had now; true when none waits.
    bool CompletePendingReleases();
    bool HasPendingReleases() const;

    static HllSharedMemoryAccess* Instance() { return s_instance; }
    static void SetInstance(HllSharedMemoryAccess* access) { s_instance = access; }

protected:
    // The view with the lock held if the lock can be had at once, else an invalid view (by
    // default it waits as LockHllapiSharedMemory does).
    virtual hllshared::HllSharedView TryLockHllapiSharedMemory() { return LockHllapiSharedMemory(); }
    // A release waits for the lock: the program calls CompletePendingReleases again later.
    virtual void ReleasesWaiting() {}

private:
    std::array<int, hllshared::kRecordCount> m_held {};
    std::array<bool, hllshared::kRecordCount> m_releaseWaiting {};

    static inline HllSharedMemoryAccess* s_instance = nullptr;
};
