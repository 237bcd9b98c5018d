#pragma once
// MemoryArea: the WinHLLAPI shared area as a plain buffer of the process, with events of names
// of this test run; it is the process's HllSharedMemoryAccess while it lives.

#include "common/hllapi/HllSharedArea.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace hlltest {

using hllshared::HllSessionRecord;
using hllshared::HllSharedView;
using hllshared::kSharedAreaSize;

// The shared area as a plain buffer of the process, with events of names of this test run.
class MemoryArea : public HllSharedMemoryAccess
{
public:
    explicit MemoryArea(std::size_t size = kSharedAreaSize) : bytes(size)
    {
        View().WriteHeader();
        static int serial = 0;
        const std::string suffix = std::to_string(::getpid()) + " " + std::to_string(++serial);
        hostNotifyName = "Termora test Host Notify " + suffix;
        keystrokeName = "Termora test Keystroke Intercept " + suffix;
        SetInstance(this);
    }
    ~MemoryArea() override { SetInstance(nullptr); }

    HllSharedView View() { return HllSharedView(bytes.data(), bytes.size()); }
    HllSharedView GetHllapiSharedMemory() override { return View(); }
    HllSharedView LockHllapiSharedMemory() override { return lockFails ? HllSharedView() : View(); }
    void UnlockHllapiSharedMemory() override {}
    std::uint32_t FrameWindowHandle() const override { return 4242; }
    std::string HostNotifyEventName() const override { return hostNotifyName; }
    std::string KeystrokeInterceptEventName() const override { return keystrokeName; }

    hllshared::HllRequestArea& Request() { return *View().Request(); }
    std::uint8_t* Data() { return View().Data(); }
    HllSessionRecord& Record(char letter) { return *View().RecordForLetter(letter); }

    std::vector<std::uint8_t> bytes;
    bool lockFails = false;
    std::string hostNotifyName;
    std::string keystrokeName;
};

} // namespace hlltest
