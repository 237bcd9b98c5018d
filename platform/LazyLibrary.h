#pragma once
// A shared library that the programs do not link but load when it is first needed (dlopen of
// its name, once per process, from any thread), and its functions by name.

#include <dlfcn.h>

#include <mutex>

namespace platform {

class LazyLibrary
{
public:
    explicit LazyLibrary(const char* name) : m_name(name) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's handle; null when it cannot be loaded.
    void* Handle();
    // The library's own function of the name, or null without the library.
    template <typename Function>
    Function Get(const char* name)
    {
        void* handle = Handle();
        return handle ? reinterpret_cast<Function>(::dlsym(handle, name)) : nullptr;
    }

private:
    const char* m_name;
    std::once_flag m_once;
    void* m_handle = nullptr;
};

} // namespace platform
