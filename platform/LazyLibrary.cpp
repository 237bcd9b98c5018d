/*
 * Runs dlopen once, even with threads racing; a failure is kept, not retried.
 */
#include "platform/LazyLibrary.h"

namespace platform {

void* LazyLibrary::Handle()
{
    std::call_once(m_once, [this] { m_handle = ::dlopen(m_name, RTLD_NOW | RTLD_LOCAL); });
    return m_handle;
}

} // namespace platform
