/*
 * Loads a shared library at run time and resolves its four entry points into function pointers
 * that callers use directly. A failed load or lookup throws nothing but leaves a text in the error
 * member, so IsLoaded must be checked before any pointer is called.
 */
#pragma once
// libpanelbridge.so loaded with dlopen and its entry points looked up by name, as a customer
// program does.

#include "panelbridge/PanelbridgeApi.h"

#include <string>

#include <dlfcn.h>

class PanelbridgeLibrary
{
public:
    explicit PanelbridgeLibrary(const char* path)
    {
        // RTLD_NOW makes an unresolved function fail here rather than at a later call.
        m_handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            error = ::dlerror();
            return;
        }
        winHllapi = reinterpret_cast<WinHLLAPIFunction>(::dlsym(m_handle, "WinHLLAPI"));
        hllapi = reinterpret_cast<WinHLLAPIFunction>(::dlsym(m_handle, "hllapi"));
        startup = reinterpret_cast<WinHLLAPIStartupFunction>(::dlsym(m_handle, "WinHLLAPIStartup"));
        cleanup = reinterpret_cast<WinHLLAPICleanupFunction>(::dlsym(m_handle, "WinHLLAPICleanup"));
        if (!winHllapi || !hllapi || !startup || !cleanup)
            error = "an entry point is missing";
    }
    ~PanelbridgeLibrary() { Unload(); }
    // A copy would close the same handle a second time.
    PanelbridgeLibrary(const PanelbridgeLibrary&) = delete;
    PanelbridgeLibrary& operator=(const PanelbridgeLibrary&) = delete;

    bool IsLoaded() const { return m_handle && error.empty(); }

    // Unloading runs the library's process-detach work.
    void Unload()
    {
        if (m_handle)
            ::dlclose(m_handle);
        // Cleared so that the destructor does nothing after an explicit Unload. The entry pointers
        // are not reset and must not be called any more.
        m_handle = nullptr;
    }

    WinHLLAPIFunction winHllapi = nullptr;
    WinHLLAPIFunction hllapi = nullptr;
    WinHLLAPIStartupFunction startup = nullptr;
    WinHLLAPICleanupFunction cleanup = nullptr;
    std::string error;

private:
    void* m_handle = nullptr;
};
