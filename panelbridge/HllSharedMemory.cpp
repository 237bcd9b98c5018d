#include "panelbridge/HllSharedMemory.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllThreadParameters.h"

#include "common/hllapi/HllSharedView.h"
#include "platform/NamedEvent.h"
#include "platform/RemoteWindowClient.h"
#include "platform/RobustMutex.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedMemory.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace panelbridge {

namespace {

constexpr int kLockWaitMs = 30000;

// Process-wide state. The objects are made on first use and freed when the process detaches,
// never by static destructors, whose order against the detach work is not fixed.
std::mutex g_handleGuard;
platform::RobustMutex* g_memoryLock = nullptr;
platform::SharedMemory* g_mapping = nullptr;
hllshared::HllSharedView g_view;
std::atomic<std::uint32_t> g_lockHolder{0};

struct EventState
{
    const char* name;
    // Waiters keep their own reference, so a stop on another thread never frees an event that
    // is being waited on.
    std::shared_ptr<platform::NamedEvent> handle;
    int references = 0;
    // The sessions (A to Z) that hold a reference.
    std::array<bool, hllshared::kRecordCount> sessions{};
};

// A short name's session, 0 (A) to 25 (Z); -1 for anything else.
int SessionIndexOf(char shortName)
{
    const int letter = static_cast<unsigned char>(shortName);
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}
// Made on first use, freed when the process detaches (under the guard).
EventState* g_events = nullptr;
std::mutex g_eventGuard;

EventState& StateOf(HllEvent event)
{
    if (!g_events)
        g_events = new EventState[2]{{hllshared::kHostNotifyName, nullptr, 0, {}},
                                     {hllshared::kKeystrokeInterceptName, nullptr, 0, {}}};
    return g_events[event == HllEvent::HostNotify ? 0 : 1];
}

platform::RobustMutex* MemoryLock()
{
    std::lock_guard guard(g_handleGuard);
    if (!g_memoryLock) {
        auto* lock = new platform::RobustMutex;
        if (!lock->CreateOrOpen(hllshared::kMemoryLockName)) {
            delete lock;
            return nullptr;
        }
        g_memoryLock = lock;
    }
    return g_memoryLock;
}

// Without the user's runtime folder no call can be served: the caller's program is told once, on
// its standard error, which folder stands in the way and why (every call answers 9).
void SayWhyTheAreaIsMissing()
{
    static std::once_flag said;
    const std::string problem = platform::RuntimeFolder::Problem();
    if (problem.empty())
        return;
    std::call_once(said, [&problem] {
        std::fprintf(stderr,
                     "Panelbridge: WinHLLAPI is not available: %s. It needs a folder of yours "
                     "that only you may open: have that one removed, or set XDG_RUNTIME_DIR to "
                     "such a folder.\n",
                     problem.c_str());
    });
}

void ForgetMapping()
{
    g_view = hllshared::HllSharedView();
    delete g_mapping;
    g_mapping = nullptr;
}

// Under the memory lock: maps the area, initialising it when this process made it.
bool MapSharedArea()
{
    if (g_mapping)
        return true;
    auto* mapping = new platform::SharedMemory;
    if (!mapping->CreateOrOpen(hllshared::kSharedMemoryName, hllshared::kSharedAreaSize)) {
        delete mapping;
        return false;
    }
    g_mapping = mapping;
    g_view = hllshared::HllSharedView(mapping->Data(), mapping->Size());
    if (!mapping->AlreadyExisted())
        g_view.WriteHeader();
    return true;
}

} // namespace

std::uint8_t* AttachSharedMemory()
{
    platform::RobustMutex* lock = MemoryLock();
    if (!lock) {
        SayWhyTheAreaIsMissing();
        return nullptr;
    }
    const std::uint32_t self = CurrentThreadId();
    if (g_lockHolder != self) {
        const platform::RobustMutex::LockResult result = lock->Lock(kLockWaitMs);
        if (result == platform::RobustMutex::LockResult::Recovered) {
            // The last holder died inside a call: this call fails, and the lock is given back
            // so that the next one proceeds.
            lock->Unlock();
            return nullptr;
        }
        if (result != platform::RobustMutex::LockResult::Acquired)
            return nullptr;
        g_lockHolder = self;
    }
    if (!MapSharedArea() || !g_view.Request() || !EnsureThreadParameters()) {
        ReleaseSharedMemoryLock();
        return nullptr;
    }
    return static_cast<std::uint8_t*>(g_view.Base());
}

void ReleaseSharedMemoryLock()
{
    if (g_lockHolder != CurrentThreadId())
        return;
    g_lockHolder = 0;
    g_memoryLock->Unlock();
}

bool ThreadHoldsMemoryLock()
{
    return g_lockHolder == CurrentThreadId();
}

hllshared::HllRequestArea* RequestArea()
{
    return g_view.Request();
}

std::uint8_t* RequestData()
{
    return g_view.Data();
}

std::size_t RequestDataRoom()
{
    return g_view.DataRoom();
}

void ClearRequestArea()
{
    auto* request = reinterpret_cast<std::uint8_t*>(g_view.Request());
    if (request)
        std::memset(request, 0, g_view.RoomAt(request));
}

std::size_t RequestAreaLength()
{
    const hllshared::HllRequestArea* request = g_view.Request();
    if (!request)
        return 0;
    const std::uint16_t length = request->Length;
    return std::min<std::size_t>(length, g_view.DataRoom());
}

hllshared::HllSessionRecord* SessionRecordFor(char shortName)
{
    const int letter = static_cast<unsigned char>(shortName);
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (!isLetter || !AttachSharedMemory())
        return nullptr;
    return g_view.RecordForLetter(letter);
}

bool IsSessionWindowValid(hllshared::HllSessionRecord* record)
{
    if (!record)
        return false;
    const std::uint32_t window = record->FrameWindow;
    if (window == 0)
        return false;
    if (!platform::RemoteWindowClient::Exists(hllshared::kFrameWindowClass, window)) {
        record->FrameWindow = 0;
        return false;
    }
    return true;
}

std::uint16_t RefreshSessionStatus(char shortName)
{
    const int letter = static_cast<unsigned char>(shortName);
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return kHllInvalidSession;
    hllshared::HllSessionRecord* record = SessionRecordFor(shortName);
    hllshared::HllRequestArea* request = g_view.Request();
    if (!record || !request)
        return kHllSystemError;
    if (!IsSessionWindowValid(record))
        return kHllNotConnected;
    request->Flags = CurrentThreadParameters()->Flags;
    return SendHllRequest(record, shortName, kRequestSessionStatus);
}

std::uint16_t SendHllRequest(hllshared::HllSessionRecord* record, char shortName,
                             std::uint16_t request)
{
    const std::uint32_t window = record->FrameWindow;
    const std::optional<std::int64_t> answer = platform::RemoteWindowClient::Send(
        hllshared::kFrameWindowClass, window, hllshared::WM_HLLAPI_REQUEST,
        static_cast<unsigned char>(shortName), request);
    if (answer)
        return static_cast<std::uint16_t>(*answer & 0xFFFF);
    // No answer is no success: a window that has gone frees its record.
    if (!platform::RemoteWindowClient::Exists(hllshared::kFrameWindowClass, window)) {
        if (record->FrameWindow == window)
            record->FrameWindow = 0;
        return kHllNotConnected;
    }
    return kHllSystemError;
}

bool AddEventReference(HllEvent event, char shortName)
{
    const int session = SessionIndexOf(shortName);
    std::lock_guard guard(g_eventGuard);
    EventState& state = StateOf(event);
    if (session >= 0 && state.sessions[std::size_t(session)] && state.handle)
        return true;
    if (!state.handle) {
        auto handle = std::make_shared<platform::NamedEvent>();
        if (!handle->Create(state.name, true, false))
            return false;
        state.handle = std::move(handle);
        state.references = 0;
        state.sessions = {};
    }
    ++state.references;
    if (session >= 0)
        state.sessions[std::size_t(session)] = true;
    return true;
}

void DropEventReference(HllEvent event, char shortName)
{
    const int session = SessionIndexOf(shortName);
    std::lock_guard guard(g_eventGuard);
    EventState& state = StateOf(event);
    if (session < 0 || !state.sessions[std::size_t(session)])
        return;
    state.sessions[std::size_t(session)] = false;
    if (state.references > 0 && --state.references == 0)
        state.handle.reset();
}

bool IsEventOpen(HllEvent event)
{
    std::lock_guard guard(g_eventGuard);
    return StateOf(event).handle != nullptr;
}

bool WaitForEvent(HllEvent event, int timeoutMs)
{
    std::shared_ptr<platform::NamedEvent> handle;
    {
        std::lock_guard guard(g_eventGuard);
        handle = StateOf(event).handle;
    }
    if (!handle) {
        // Nothing to wait on: the time passes all the same, without a turn of the processor.
        if (timeoutMs >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return false;
    }
    return handle->Wait(timeoutMs) == platform::NamedEvent::WaitResult::Signalled;
}

void DetachSharedMemory()
{
    {
        std::lock_guard guard(g_handleGuard);
        ForgetMapping();
        if (g_memoryLock) {
            if (g_lockHolder != 0 && g_lockHolder == CurrentThreadId())
                g_memoryLock->Unlock();
            g_lockHolder = 0;
            delete g_memoryLock;
            g_memoryLock = nullptr;
        }
    }
    std::lock_guard guard(g_eventGuard);
    delete[] g_events;
    g_events = nullptr;
}

} // namespace panelbridge
