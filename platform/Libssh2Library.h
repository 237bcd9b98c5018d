#pragma once
// libssh2, loaded when SSH is first used. The programs do not link the library (it would be
// loaded and relocated at every start, SSH or not); Libssh2Library.cpp defines the functions of
// it that the SSH client calls, each of which loads the library on its first call (dlopen of
// "libssh2.so.1") and goes on in the library's own. Without the library they fail as the library
// does when it cannot start: no session, no channel, LIBSSH2_ERROR_ALLOC.

namespace platform {

// Whether libssh2 is loaded or can be loaded now (a first call loads it).
bool libssh2Available();

} // namespace platform
