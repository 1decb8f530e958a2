/*
 * Opens the NDI runtime library at run time and binds its C functions to typed pointers, so that
 * tests can call it without linking to it. The first call of instance() runs the constructor,
 * which opens the library and then resolves the pointers in the order of their declaration. A
 * library that does not open or an export that is not found throws out of that first call, so a
 * caller never gets a partly bound object.
 */
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <string>

#include "ndi_abi.h"

namespace qrw::ndi::test {

// The staged runtime opened by its relative path and bound by name, as the
// application binds it. Loaded once per test process and closed at exit.
class NdiApi {
#if defined(_WIN32)
    using Library = HMODULE;
#else
    using Library = void*;
#endif

    // First member: every binding below is initialised from it.
    Library m_handle = open();

public:
    static const NdiApi& instance()
    {
        // Initialising a local static is thread-safe. If the constructor throws, the static stays
        // uninitialised and the next call tries again.
        static const NdiApi api;
        return api;
    }

    // One object owns the handle; a copy would close the library a second time.
    NdiApi(const NdiApi&) = delete;
    NdiApi& operator=(const NdiApi&) = delete;
    ~NdiApi()
    {
#if defined(_WIN32)
        // From here on the bound pointers lead into unloaded code, so nothing may call them during
        // later static destruction.
        FreeLibrary(m_handle);
#else
        dlclose(m_handle);
#endif
    }

    // The type comes from the declaration in ndi_abi.h. decltype does not evaluate its operand, so
    // no link-time reference to the function arises. The string is what gets looked up and has to
    // match the export exactly.
    decltype(&NDIlib_v5_load) v5Load = bind<decltype(&NDIlib_v5_load)>("NDIlib_v5_load");
    decltype(&NDIlib_is_supported_CPU) isSupportedCpu =
        bind<decltype(&NDIlib_is_supported_CPU)>("NDIlib_is_supported_CPU");
    decltype(&NDIlib_initialize) initialize = bind<decltype(&NDIlib_initialize)>("NDIlib_initialize");
    decltype(&NDIlib_version) version = bind<decltype(&NDIlib_version)>("NDIlib_version");
    decltype(&NDIlib_destroy) destroy = bind<decltype(&NDIlib_destroy)>("NDIlib_destroy");
    decltype(&NDIlib_find_create2) findCreate2 = bind<decltype(&NDIlib_find_create2)>("NDIlib_find_create2");
    decltype(&NDIlib_find_destroy) findDestroy = bind<decltype(&NDIlib_find_destroy)>("NDIlib_find_destroy");
    decltype(&NDIlib_find_wait_for_sources) findWaitForSources =
        bind<decltype(&NDIlib_find_wait_for_sources)>("NDIlib_find_wait_for_sources");
    decltype(&NDIlib_find_get_current_sources) findGetCurrentSources =
        bind<decltype(&NDIlib_find_get_current_sources)>("NDIlib_find_get_current_sources");
    decltype(&NDIlib_recv_create_v3) recvCreateV3 = bind<decltype(&NDIlib_recv_create_v3)>("NDIlib_recv_create_v3");
    decltype(&NDIlib_recv_destroy) recvDestroy = bind<decltype(&NDIlib_recv_destroy)>("NDIlib_recv_destroy");
    decltype(&NDIlib_recv_connect) recvConnect = bind<decltype(&NDIlib_recv_connect)>("NDIlib_recv_connect");
    decltype(&NDIlib_recv_capture_v3) recvCaptureV3 = bind<decltype(&NDIlib_recv_capture_v3)>("NDIlib_recv_capture_v3");
    decltype(&NDIlib_recv_free_video_v2) recvFreeVideoV2 =
        bind<decltype(&NDIlib_recv_free_video_v2)>("NDIlib_recv_free_video_v2");
    decltype(&NDIlib_recv_free_metadata) recvFreeMetadata =
        bind<decltype(&NDIlib_recv_free_metadata)>("NDIlib_recv_free_metadata");

private:
    NdiApi() = default;

    static Library open()
    {
#if defined(_WIN32)
        HMODULE handle = LoadLibraryW(L"bin\\Processing.NDI.Lib.x64.dll");
        if (handle == nullptr)
            throw std::runtime_error("LoadLibrary: error " + std::to_string(GetLastError()));
#else
        // The slash makes dlopen take the path relative to the working directory instead of
        // searching for the library. RTLD_NOW reports unresolved functions here rather than at
        // their first call.
        void* handle = dlopen("bin/libndi.so.5", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
#endif
        return handle;
    }

    template <class F>
    F bind(const char* name)
    {
#if defined(_WIN32)
        void* symbol = reinterpret_cast<void*>(GetProcAddress(m_handle, name));
#else
        void* symbol = dlsym(m_handle, name);
#endif
        if (symbol == nullptr)
            throw std::runtime_error(std::string("missing export ") + name);
        // The cast is unchecked: the lookup knows only the name, so a wrong F would show up only
        // when the function is called.
        return reinterpret_cast<F>(symbol);
    }
};

} // namespace qrw::ndi::test
