#pragma once
// How a session reaches the WinHLLAPI shared area that the application object creates and locks
// (CTermoraApp's HllapiKernelObjects): the sessions register their records through it and serve
// requests against its view. The application sets the one instance at start-up; without one no
// session takes part in WinHLLAPI. GUI thread only.

#include "common/hllapi/HllSharedView.h"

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

    static HllSharedMemoryAccess* Instance() { return s_instance; }
    static void SetInstance(HllSharedMemoryAccess* access) { s_instance = access; }

private:
    static inline HllSharedMemoryAccess* s_instance = nullptr;
};
