#include "opencl_entry_point.h"

#include <CL/cl.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qrw::renderer {

#if defined(_WIN32)
void* openClEntryPoint(const char* name)
{
    // Loaded already: the renderer imports its 1.2 calls from it.
    HMODULE loader = ::GetModuleHandleW(L"OpenCL.dll");
    if (loader == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(::GetProcAddress(loader, name));
}
#else
void* openClEntryPoint(const char* name)
{
    // The library that serves the 1.2 calls, whatever its file is named.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&clGetPlatformIDs), &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    void* loader = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (loader == nullptr) {
        return nullptr;
    }
    void* entry = ::dlsym(loader, name);
    // Only the reference taken here goes; the loader stays, linked in.
    ::dlclose(loader);
    return entry;
}
#endif

} // namespace qrw::renderer
