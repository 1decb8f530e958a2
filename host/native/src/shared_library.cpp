/*
 * Loads a shared library, looks up its exports and closes it, with one set of helpers for Windows
 * and one for systems with dlopen. The constructor either gets a handle or throws, and the handle
 * member closes it when the object goes. Lookups through an empty handle, such as one moved from,
 * answer null.
 */
#include "qrw_native/shared_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <system_error>

namespace qrw {

namespace {

std::string utf8Text(const std::filesystem::path& path)
{
    // In C++20 u8string holds char8_t, so the bytes are copied unchanged into a plain string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#if defined(_WIN32)
void* openLibrary(const std::filesystem::path& path, const std::string& text, SharedLibrary::Lifetime lifetime)
{
    std::error_code error;
    // The altered search path is defined only for an absolute path, so a relative one is resolved
    // first.
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    HMODULE module = error ? nullptr : LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        const DWORD code = error ? static_cast<DWORD>(error.value()) : GetLastError();
        throw std::runtime_error("Could not load " + text + ": "
                                 + std::system_category().message(static_cast<int>(code)));
    }
    if (lifetime == SharedLibrary::Lifetime::wholeProcess) {
        // Pinned, as RTLD_NODELETE keeps a library on Linux; the module's
        // base address lies inside it.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(module), &pinned);
    }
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
void* openLibrary(const std::filesystem::path& path, const std::string& text, SharedLibrary::Lifetime lifetime)
{
    const int keep = lifetime == SharedLibrary::Lifetime::wholeProcess ? RTLD_NODELETE : 0;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | keep);
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("Could not load " + text + ": " + (reason != nullptr ? reason : "unknown reason"));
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

void SharedLibrary::Close::operator()(void* handle) const
{
    closeLibrary(handle);
}

// The initialiser of m_handle reads m_pathText, so the text must stay declared before the handle
// in the class.
SharedLibrary::SharedLibrary(const std::filesystem::path& path, Lifetime lifetime)
    : m_path(path), m_pathText(utf8Text(path)), m_handle(openLibrary(path, m_pathText, lifetime), Close{})
{}

void* SharedLibrary::symbol(const char* name) const
{
    return m_handle ? findSymbol(m_handle.get(), name) : nullptr;
}

} // namespace qrw
