#pragma once
// The libssh2 sessions of the SSH client: the library is set up once per process, and every
// session allocates through an allocator that zeroes each block before freeing it, because the
// library builds login packets (passwords, answers to prompts) in heap blocks of its own.

#include <libssh2.h>

#include <cstddef>

namespace platform::sshlib {

// A new session whose callbacks get `abstract`; null when the library cannot start one.
LIBSSH2_SESSION* newSession(void* abstract);

// A block from the sessions' allocator, for buffers the library frees itself (answers to
// keyboard-interactive prompts).
void* allocate(std::size_t count);

} // namespace platform::sshlib
