#pragma once
// libcups, loaded when printing first needs it. The programs do not link the library (with the
// two dozen it brings, it would be loaded and set up at every start); CupsLibrary.cpp defines
// the functions of it that the printing code calls, each of which loads the library on its first
// call (dlopen of "libcups.so.2") and goes on in the library's own. Without the library they do
// nothing and fail as the library does when the scheduler does not answer: no connection, no
// destination, no job, IPP_STATUS_ERROR_INTERNAL.

// Whether libcups is loaded or can be loaded now (a first call loads it).
bool CupsLibraryAvailable();
