// A WinHLLAPI request as a client leaves it in the shared area, served by a 3270 or 5250 session
// (CTermoraSession::HandleHllapiRequest). Every byte the session reads from the area is the
// client's: the header's offsets, the request's length, position and flags, and the data string.
//
// Input: the model, the size of the mapping (so that the request area may end anywhere), whether
// the header is taken from the input, the function number, then the bytes of the area from its
// start (header and records) or of the request area. The mapping is a buffer of exactly its size:
// the sanitizers catch any access past it; the answer must be a WinHLLAPI return code.
#include "fuzz/FuzzInput.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "fuzz/FuzzModels.h"
#include "fuzz/FuzzSessionBed.h"

#include "common/hllapi/HllSharedArea.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"
#include "termora/model/TerminalFamilies.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class FuzzArea : public HllSharedMemoryAccess
{
public:
    explicit FuzzArea(std::size_t size) : bytes(size) {}
    hllshared::HllSharedView GetHllapiSharedMemory() override
    {
        return hllshared::HllSharedView(bytes.data(), bytes.size());
    }
    hllshared::HllSharedView LockHllapiSharedMemory() override { return GetHllapiSharedMemory(); }
    void UnlockHllapiSharedMemory() override {}
    std::uint32_t FrameWindowHandle() const override { return 1; }
    // No client created these: the functions that open them answer 9.
    std::string HostNotifyEventName() const override { return "Termora fuzz no such event"; }
    std::string KeystrokeInterceptEventName() const override { return HostNotifyEventName(); }
    std::vector<std::uint8_t> bytes;
};

// The functions the session serves, and some its family does.
constexpr int kFunctions[] = {1, 2, 3, 4, 8, 11, 12, 13, 22, 23, 25, 40, 41, 42, 43,
                              50, 51, 52, 53, 101, 102, 14, 15, 31, 32, 33, 90, 7};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {
        {kFamily3278, 24, 80}, {kFamily3279, 27, 132}, {kFamily5250, 24, 80},
    };
    const fuzz::Model& model = kModels[input.below(3)];
    fuzz::useModel(model);
    fuzz::sessionBed().profile->ShortName = u'C';

    // The mapping ends anywhere from inside the header to its full size.
    const unsigned sizeChoice = input.byte();
    const std::size_t mapping = sizeChoice == 0 ? hllshared::kSharedAreaSize
        : std::min<std::size_t>(hllshared::kSharedAreaSize,
                                8 + std::size_t(sizeChoice) * 12 + input.below(256) * 40);
    FuzzArea area(mapping);
    const bool ownHeader = input.below(2) == 1;
    const int function = kFunctions[input.below(std::size(kFunctions))];
    if (mapping >= sizeof(hllshared::HllSharedHeader))
        hllshared::HllSharedView(area.bytes.data(), area.bytes.size()).WriteHeader();
    const QByteArray content = input.rest();
    if (ownHeader) {
        std::memcpy(area.bytes.data(), content.constData(),
                    std::min<std::size_t>(std::size_t(content.size()), mapping));
    } else if (mapping > hllshared::kRequestOffset) {
        std::memcpy(area.bytes.data() + hllshared::kRequestOffset, content.constData(),
                    std::min<std::size_t>(std::size_t(content.size()),
                                          mapping - hllshared::kRequestOffset));
    }

    HllSharedMemoryAccess::SetInstance(&area);
    {
        auto session = fuzz::sessionBed().MakeSession();
        session->ApplySettings();
        session->InstallPersonality(model.family);
        const int answer = session->Hllapi().HandleRequest(function);
        FUZZ_CHECK(answer >= 0 && answer <= 0xFFFF);
        // A second request on what the first left behind.
        session->Hllapi().HandleRequest(kFunctions[std::size_t(answer) % std::size(kFunctions)]);
    }
    HllSharedMemoryAccess::SetInstance(nullptr);
    return 0;
}
