#pragma once
// The entry points libpanelbridge.so exports to customer programs. A program may link the
// library or load it with dlopen and look the names up.

#include <cstdint>

extern "C" {

// The start-up record: the version the library supports and its description.
struct HllStartupRecord
{
    std::uint16_t Version;
    char Description[128];
};
static_assert(sizeof(HllStartupRecord) == 130);

#define PANELBRIDGE_EXPORT __attribute__((visibility("default")))

// The WinHLLAPI call: function number, data string, length word and return-code word (which
// carries the presentation-space position on entry for the functions that take one).
PANELBRIDGE_EXPORT void WinHLLAPI(std::uint16_t* function, std::uint8_t* data,
                                  std::uint16_t* length, std::uint16_t* returnCode);
// The same call under its older name.
PANELBRIDGE_EXPORT void hllapi(std::uint16_t* function, std::uint8_t* data,
                               std::uint16_t* length, std::uint16_t* returnCode);
// Version 1.0 or 1.1 give 0; the record gets version 1.1 and the description in any case.
PANELBRIDGE_EXPORT std::uint32_t WinHLLAPIStartup(std::uint16_t version,
                                                  HllStartupRecord* record);
// Nothing to do; 1.
PANELBRIDGE_EXPORT std::uint32_t WinHLLAPICleanup();

using WinHLLAPIFunction = void (*)(std::uint16_t*, std::uint8_t*, std::uint16_t*,
                                   std::uint16_t*);
using WinHLLAPIStartupFunction = std::uint32_t (*)(std::uint16_t, HllStartupRecord*);
using WinHLLAPICleanupFunction = std::uint32_t (*)();

} // extern "C"
