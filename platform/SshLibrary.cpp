#include "platform/SshLibrary.h"

#include "platform/SecretWipe.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace platform::sshlib {

namespace {

// Each block carries its size in front, so that it can be zeroed when it is freed.
constexpr std::size_t kHeader = alignof(std::max_align_t);

LIBSSH2_ALLOC_FUNC(wipingAlloc)
{
    (void)abstract;
    auto* block = static_cast<unsigned char*>(std::malloc(count + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &count, sizeof count);
    return block + kHeader;
}

LIBSSH2_FREE_FUNC(wipingFree)
{
    (void)abstract;
    if (!ptr)
        return;
    auto* block = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t count = 0;
    std::memcpy(&count, block, sizeof count);
    wipeMemory(block, count + kHeader);
    std::free(block);
}

LIBSSH2_REALLOC_FUNC(wipingRealloc)
{
    void* fresh = wipingAlloc(count, abstract);
    if (!fresh || !ptr)
        return fresh;
    std::size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(ptr) - kHeader, sizeof old);
    std::memcpy(fresh, ptr, old < count ? old : count);
    wipingFree(ptr, abstract);
    return fresh;
}

bool libraryReady()
{
    static const bool ready = libssh2_init(0) == 0;
    return ready;
}

} // namespace

LIBSSH2_SESSION* newSession(void* abstract)
{
    if (!libraryReady())
        return nullptr;
    return libssh2_session_init_ex(wipingAlloc, wipingFree, wipingRealloc, abstract);
}

void* allocate(std::size_t count)
{
    return wipingAlloc(count, nullptr);
}

} // namespace platform::sshlib
