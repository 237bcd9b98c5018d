#pragma once
// The emulator's side of the WinHLLAPI kernel objects: the lock "Termora WinHLLAPI Memory Lock"
// and the shared area "Termora WinHLLAPI Shared Memory" (0xFFFF bytes), made or opened on first use
// and kept until the application object goes. Whichever side creates the area writes its header
// (64, 80, 2144); a second process uses the area as it finds it.
//
// The lock is taken in short slices, and between slices the waiting window messages run: a client
// that holds the lock while it waits for this process's answer is served meanwhile, so it cannot
// deadlock the GUI. After 30 seconds the lock is given up (an invalid view). A client that died
// holding the lock does not keep it: the robust mutex passes it on. A session's record take or
// release does not wait: when the lock is held, it is tried again from the event loop until it
// frees.
// GUI thread only.

#include "common/hllapi/HllSharedArea.h"
#include "platform/RobustMutex.h"
#include "platform/SharedMemory.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"

#include <functional>
#include <memory>
#include <string>

class QTimer;

class HllapiKernelObjects : public HllSharedMemoryAccess
{
public:
    static constexpr int kLockTimeoutMs = 30000;
    // One slice of the wait for the lock; the messages run between slices.
    static constexpr int kLockSliceMs = 50;
    // How often a record take or release that waits for the lock tries again.
    static constexpr int kReleaseRetryMs = 100;

    // The object names (tests give their own; the program uses the fixed ones).
    explicit HllapiKernelObjects(std::string lockName = hllshared::kMemoryLockName,
                                 std::string memoryName = hllshared::kSharedMemoryName);
    ~HllapiKernelObjects() override;
    HllapiKernelObjects(const HllapiKernelObjects&) = delete;
    HllapiKernelObjects& operator=(const HllapiKernelObjects&) = delete;

    hllshared::HllSharedView GetHllapiSharedMemory() override;
    hllshared::HllSharedView LockHllapiSharedMemory() override;
    void UnlockHllapiSharedMemory() override;
    // The process id: one main frame per process, and no two live processes share it.
    std::uint32_t FrameWindowHandle() const override;

    bool IsLockHeld() const { return m_held; }
    // What runs between the slices of the wait (default: the application's message pump).
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Releases the lock when held and closes the area and the lock (the destructor does it too).
    void Close();

protected:
    hllshared::HllSharedView TryLockHllapiSharedMemory() override;
    void RecordsWaiting() override;

private:
    std::string m_lockName;
    std::string m_memoryName;
    platform::RobustMutex m_mutex;
    platform::SharedMemory m_memory;
    bool m_held = false;
    std::function<void()> m_pump;
    std::unique_ptr<QTimer> m_releaseRetry;
};
