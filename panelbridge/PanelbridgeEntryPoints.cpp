// The exported entry points of libpanelbridge.so and the library's life cycle: loading stands in
// for process attach, unloading (or the end of the process) for process detach, and each
// thread's parameter block is freed when the thread ends.
#include "panelbridge/PanelbridgeApi.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllFunctions.h"
#include "panelbridge/HllSharedMemory.h"
#include "panelbridge/HllStartup.h"
#include "panelbridge/HllThreadParameters.h"
#include "panelbridge/HllTrace.h"
#include "panelbridge/HllTraceLock.h"

#include <cstdio>

namespace {

constexpr const char* kProductName = "Termora";
constexpr double kReleaseNumber = 4.008;

__attribute__((constructor)) void PanelbridgeProcessAttach()
{
    // Without the slot every call answers 9: a loader cannot be told that the load failed.
    if (panelbridge::AllocateThreadSlot())
        panelbridge::EnsureThreadParameters();
}

__attribute__((destructor)) void PanelbridgeProcessDetach()
{
    // Ends notification, intercepts, reservations, window services and connections of every
    // session this thread owns.
    std::uint16_t function = 21;
    std::uint8_t data[4] = {};
    std::uint16_t length = 0;
    std::uint16_t returnCode = 0;
    // A process that never called in owns no session.
    if (panelbridge::RequestArea() && panelbridge::AttachSharedMemory()) {
        panelbridge::DispatchHllFunction(&function, data, &length, &returnCode);
        panelbridge::ReleaseSharedMemoryLock();
    }
    panelbridge::DetachSharedMemory();
    panelbridge::CloseTraceLock();
    panelbridge::FreeThreadParameters();
    panelbridge::FreeThreadSlot();
}

} // namespace

extern "C" {

void WinHLLAPI(std::uint16_t* function, std::uint8_t* data, std::uint16_t* length,
               std::uint16_t* returnCode)
{
    using namespace panelbridge;
    // Without a return-code word there is nowhere to answer.
    if (!returnCode)
        return;
    if (!AttachSharedMemory()) {
        *returnCode = kHllSystemError;
        return;
    }
    // No answer may carry what another call left in the area.
    ClearRequestArea();
    // Decided once for the whole call: the call that sets TRON is not traced, the one that sets
    // TROFF is traced to its end.
    const bool tracing = CurrentThreadParameters()->Flags & kFlagTron;
    const std::uint16_t lengthBefore = length ? *length : 0;
    if (tracing)
        TraceCall(function, data, length, returnCode);
    *returnCode = DispatchHllFunction(function, data, length, returnCode);
    if (tracing)
        TraceResult(function, data, length, returnCode, lengthBefore);
    // Nor does what this call put there (a password typed, a screen copied) stay for the next.
    if (ThreadHoldsMemoryLock())
        ClearRequestArea();
    ReleaseSharedMemoryLock();
    if (tracing)
        TraceCallEnd();
}

void hllapi(std::uint16_t* function, std::uint8_t* data, std::uint16_t* length,
            std::uint16_t* returnCode)
{
    WinHLLAPI(function, data, length, returnCode);
}

std::uint32_t WinHLLAPIStartup(std::uint16_t version, HllStartupRecord* record)
{
    if (record) {
        record->Version = 0x0101;
        std::snprintf(record->Description, sizeof record->Description, "%s Release %s WinHLLAPI",
                      kProductName, panelbridge::ReleaseVersionText(kReleaseNumber).c_str());
    }
    return panelbridge::StartupStatus(version);
}

std::uint32_t WinHLLAPICleanup()
{
    return 1;
}

} // extern "C"
