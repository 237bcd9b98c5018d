#pragma once
// Writes that fail whoever runs the test, root included (read-only permission bits stop nobody
// but ordinary users, and not every machine has a full device): for its scope the process may not
// make a regular file longer than `bytes`, so a write past that fails with EFBIG, the signal the
// kernel would send instead being ignored. The process's previous limit and handler come back at
// the end of the scope. Pipes, sockets and terminals are not bound by it.

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = SIG_DFL;
};

} // namespace testsupport
