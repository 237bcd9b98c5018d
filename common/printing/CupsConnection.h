#pragma once
// A connection to the CUPS scheduler that libcups would use now: CUPS_SERVER from the environment,
// else the client configuration, else the local scheduler.

#include <cups/cups.h>

// Re-reads the calling thread's server setting (libcups keeps it per thread, so a change of
// CUPS_SERVER would otherwise go unseen by a long-lived thread) and connects. Null when the
// scheduler does not answer; the caller closes it with httpClose.
http_t* ConnectToCupsServer();
