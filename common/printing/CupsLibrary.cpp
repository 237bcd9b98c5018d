/*
 * Provides the libcups functions that printing calls, under their own names and with the
 * signatures cups.h declares, so callers link without the library. Each one passes its arguments
 * to the function of the same name, looked up in the library that Cups() holds. The lookup result
 * sits in a static of that function, so it is made on the first call and then kept for the life of
 * the process, a null result included. When it is null, the caller gets a fallback value chosen so
 * that its ordinary error handling ends the work.
 */
#include "common/printing/CupsLibrary.h"

#include "platform/LazyLibrary.h"

#include <cups/cups.h>

namespace {

platform::LazyLibrary& Cups()
{
    // One object shared by all the forwarding functions. C++ initializes a local static once, even
    // when several threads arrive together.
    static platform::LazyLibrary library("libcups.so.2");
    return library;
}

} // namespace

bool CupsLibraryAvailable()
{
    return Cups().Handle() != nullptr;
}

// The function's body: the library's function found once, then called with the arguments; the
// fallback when there is none.
#define CUPS_FORWARD(name, fallback, ...)                                                          \
    static const auto real = Cups().Get<decltype(&name)>(#name);                                   \
    return real ? real(__VA_ARGS__) : fallback

extern "C" {

// ---- Connections and the server ----

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addresses, int family,
                     http_encryption_t encryption, int blocking, int msec, int* cancel)
{
    // The static in the macro takes its type from the declaration in cups.h, so arguments that do
    // not match that signature fail to compile.
    CUPS_FORWARD(httpConnect2, nullptr, host, port, addresses, family, encryption, blocking, msec,
                 cancel);
}

void httpClose(http_t* http)
{
    // The void() fallback gives both arms of the conditional the type void, which is what lets one
    // macro serve functions that return nothing.
    CUPS_FORWARD(httpClose, void(), http);
}

http_uri_status_t httpSeparateURI(http_uri_coding_t decoding, const char* uri, char* scheme,
                                  int schemeLength, char* user, int userLength, char* host,
                                  int hostLength, int* port, char* resource, int resourceLength)
{
    // The fallback leaves the four buffers and the port unwritten, so a caller must look at the
    // status before it reads any of them.
    CUPS_FORWARD(httpSeparateURI, HTTP_URI_STATUS_BAD_URI, decoding, uri, scheme, schemeLength,
                 user, userLength, host, hostLength, port, resource, resourceLength);
}

void cupsSetServer(const char* server)
{
    CUPS_FORWARD(cupsSetServer, void(), server);
}

const char* cupsServer(void)
{
    // This name, the port 631 and the encryption fallback only need to be valid arguments: without
    // the library httpConnect2 gives null whatever it is passed.
    CUPS_FORWARD(cupsServer, "localhost");
}

int ippPort(void)
{
    CUPS_FORWARD(ippPort, 631);
}

http_encryption_t cupsEncryption(void)
{
    CUPS_FORWARD(cupsEncryption, HTTP_ENCRYPTION_IF_REQUESTED);
}

ipp_status_t cupsLastError(void)
{
    CUPS_FORWARD(cupsLastError, IPP_STATUS_ERROR_INTERNAL);
}

// ---- Destinations ----

int cupsGetDests2(http_t* http, cups_dest_t** dests)
{
    // The fallback supplies only the count, so the list is emptied here first. A caller then holds
    // 0 and null, a pair it can hand to cupsFreeDests as usual.
    if (dests)
        *dests = nullptr;
    CUPS_FORWARD(cupsGetDests2, 0, http, dests);
}

cups_dest_t* cupsGetNamedDest(http_t* http, const char* name, const char* instance)
{
    CUPS_FORWARD(cupsGetNamedDest, nullptr, http, name, instance);
}

void cupsFreeDests(int count, cups_dest_t* dests)
{
    CUPS_FORWARD(cupsFreeDests, void(), count, dests);
}

cups_dinfo_t* cupsCopyDestInfo(http_t* http, cups_dest_t* dest)
{
    CUPS_FORWARD(cupsCopyDestInfo, nullptr, http, dest);
}

void cupsFreeDestInfo(cups_dinfo_t* info)
{
    CUPS_FORWARD(cupsFreeDestInfo, void(), info);
}

ipp_attribute_t* cupsFindDestSupported(http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
                                       const char* option)
{
    CUPS_FORWARD(cupsFindDestSupported, nullptr, http, dest, info, option);
}

const char* cupsLocalizeDestValue(http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
                                  const char* option, const char* value)
{
    // The fallback is the caller's own value pointer, so the raw option value is shown in place of
    // a localized one and lives only as long as the caller's string.
    CUPS_FORWARD(cupsLocalizeDestValue, value, http, dest, info, option, value);
}

// ---- Options ----

int cupsAddOption(const char* name, const char* value, int count, cups_option_t** options)
{
    // Returning the count unchanged keeps it true to the array, which the fallback does not touch:
    // with 3 options before the call, the caller still has 3 after it.
    CUPS_FORWARD(cupsAddOption, count, name, value, count, options);
}

int cupsAddIntegerOption(const char* name, int value, int count, cups_option_t** options)
{
    CUPS_FORWARD(cupsAddIntegerOption, count, name, value, count, options);
}

const char* cupsGetOption(const char* name, int count, cups_option_t* options)
{
    CUPS_FORWARD(cupsGetOption, nullptr, name, count, options);
}

void cupsFreeOptions(int count, cups_option_t* options)
{
    CUPS_FORWARD(cupsFreeOptions, void(), count, options);
}

// ---- Jobs ----

int cupsCreateJob(http_t* http, const char* name, const char* title, int count,
                  cups_option_t* options)
{
    // Job numbers begin at 1, so 0 tells the caller that no job was made.
    CUPS_FORWARD(cupsCreateJob, 0, http, name, title, count, options);
}

http_status_t cupsStartDocument(http_t* http, const char* name, int job, const char* document,
                                const char* format, int last)
{
    // Success is HTTP_STATUS_CONTINUE here and in cupsWriteRequestData, so the error value stops a
    // caller before it sends more data.
    CUPS_FORWARD(cupsStartDocument, HTTP_STATUS_ERROR, http, name, job, document, format, last);
}

http_status_t cupsWriteRequestData(http_t* http, const char* buffer, size_t length)
{
    CUPS_FORWARD(cupsWriteRequestData, HTTP_STATUS_ERROR, http, buffer, length);
}

ipp_status_t cupsFinishDocument(http_t* http, const char* name)
{
    CUPS_FORWARD(cupsFinishDocument, IPP_STATUS_ERROR_INTERNAL, http, name);
}

ipp_status_t cupsCancelJob2(http_t* http, const char* name, int job, int purge)
{
    CUPS_FORWARD(cupsCancelJob2, IPP_STATUS_ERROR_INTERNAL, http, name, job, purge);
}

// ---- IPP requests ----

ipp_t* ippNewRequest(ipp_op_t operation)
{
    CUPS_FORWARD(ippNewRequest, nullptr, operation);
}

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag, const char* name,
                              const char* language, const char* value)
{
    CUPS_FORWARD(ippAddString, nullptr, ipp, group, valueTag, name, language, value);
}

ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource)
{
    // The library's own function frees the request. The fallback frees nothing, but ippNewRequest
    // has then given null as well, so there is no request to lose.
    CUPS_FORWARD(cupsDoRequest, nullptr, http, request, resource);
}

ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t valueTag)
{
    CUPS_FORWARD(ippFindAttribute, nullptr, ipp, name, valueTag);
}

int ippGetCount(ipp_attribute_t* attribute)
{
    // With 0 values, a loop over the attribute does not run.
    CUPS_FORWARD(ippGetCount, 0, attribute);
}

const char* ippGetString(ipp_attribute_t* attribute, int element, const char** language)
{
    CUPS_FORWARD(ippGetString, nullptr, attribute, element, language);
}

void ippDelete(ipp_t* ipp)
{
    CUPS_FORWARD(ippDelete, void(), ipp);
}

http_status_t cupsGetFd(http_t* http, const char* resource, int fd)
{
    CUPS_FORWARD(cupsGetFd, HTTP_STATUS_ERROR, http, resource, fd);
}

} // extern "C"

#undef CUPS_FORWARD
