/*
 * Clears the server override first, then connects within 30000 milliseconds at most.
 */
#include "common/printing/CupsConnection.h"

http_t* ConnectToCupsServer()
{
    cupsSetServer(nullptr);
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                        nullptr);
}
