#pragma once
// libssh, loaded when SSH is first used. The programs do not link the library (it would be loaded
// and relocated at every start, SSH or not, and with it the Kerberos libraries it needs);
// LibsshLibrary.cpp defines the functions of it that the SSH client calls, each of which loads
// the library on its first call (dlopen of "libssh.so.4") and goes on in the library's own.
// Without the library they fail as the library does when it cannot start: no session, no key,
// SSH_ERROR.

namespace platform {

// Whether libssh is loaded or can be loaded now (a first call loads it).
bool libsshAvailable();

// A function of the library that not every version has, by name; null when the loaded library
// lacks it (or there is no library).
void* libsshFunction(const char* name);

} // namespace platform
