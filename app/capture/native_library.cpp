#include "native_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace qrw {

namespace {

#if defined(_WIN32)
// By its full path, with the DLLs it needs looked up in its own folder first
// (the renderer's compiler run-time DLLs sit beside it in bin/); pinned, as
// RTLD_NODELETE keeps a library on Linux.
void* openLibrary(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::u8path(path), error);
    HMODULE module = error ? nullptr : LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        const DWORD code = error ? static_cast<DWORD>(error.value()) : GetLastError();
        throw std::runtime_error("Could not load " + path + ": "
                                 + std::system_category().message(static_cast<int>(code)));
    }
    // The module's base address lies inside it.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(module), &pinned);
    return module;
}

void closeLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}

void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
// Never unmapped: the libraries stay loaded until the process ends, so
// nothing they handed out (texts, callbacks, driver state) outlives its code.
void* openLibrary(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("Could not load " + path + ": " + (reason != nullptr ? reason : "unknown reason"));
    }
    return handle;
}

void closeLibrary(void* handle)
{
    dlclose(handle);
}

void* findSymbol(void* handle, const char* name)
{
    dlerror();
    return dlsym(handle, name);
}
#endif

} // namespace

NativeLibrary::NativeLibrary(std::string path) : m_path(std::move(path)), m_handle(openLibrary(m_path)) {}

NativeLibrary::~NativeLibrary()
{
    if (m_handle != nullptr) {
        closeLibrary(m_handle);
    }
}

NativeLibrary::NativeLibrary(NativeLibrary&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, nullptr))
{}

NativeLibrary& NativeLibrary::operator=(NativeLibrary&& other) noexcept
{
    if (this != &other) {
        if (m_handle != nullptr) {
            closeLibrary(m_handle);
        }
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void* NativeLibrary::symbol(const char* name) const
{
    void* address = findSymbol(m_handle, name);
    if (address == nullptr) {
        throw std::runtime_error("Export " + std::string(name) + " not found in " + m_path);
    }
    return address;
}

} // namespace qrw
