#ifndef PANELBRIDGE_API_H
#define PANELBRIDGE_API_H
/* The entry points libpanelbridge.so exports to customer programs, for programs in C (C99 or
   later) and in C++. A program may link the library or load it with dlopen and look the names
   up. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The start-up record: the version the library supports and its description. */
typedef struct HllStartupRecord
{
    uint16_t Version;
    char Description[128];
} HllStartupRecord;

#define PANELBRIDGE_EXPORT __attribute__((visibility("default")))

/* The WinHLLAPI call: function number, data string, length word and return-code word (which
   carries the presentation-space position on entry for the functions that take one). */
PANELBRIDGE_EXPORT void WinHLLAPI(uint16_t* function, uint8_t* data, uint16_t* length,
                                  uint16_t* returnCode);
/* The same call under its older name. */
PANELBRIDGE_EXPORT void hllapi(uint16_t* function, uint8_t* data, uint16_t* length,
                               uint16_t* returnCode);
/* Version 1.0 or 1.1 give 0; the record gets version 1.1 and the description in any case. */
PANELBRIDGE_EXPORT uint32_t WinHLLAPIStartup(uint16_t version, HllStartupRecord* record);
/* Nothing to do; 1. */
PANELBRIDGE_EXPORT uint32_t WinHLLAPICleanup(void);

/* The entry points' types, for a program that looks them up with dlsym. */
typedef void (*WinHLLAPIFunction)(uint16_t*, uint8_t*, uint16_t*, uint16_t*);
typedef uint32_t (*WinHLLAPIStartupFunction)(uint16_t, HllStartupRecord*);
typedef uint32_t (*WinHLLAPICleanupFunction)(void);

#ifdef __cplusplus
} /* extern "C" */
static_assert(sizeof(HllStartupRecord) == 130, "the start-up record has no padding");
#endif

#endif /* PANELBRIDGE_API_H */
