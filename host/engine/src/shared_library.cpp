/*
 * Owns a dynamically loaded library through one handle, with the platform's calls hidden behind
 * three helpers. Opening throws on failure, so a constructed object holds a library until it is
 * moved from. Moving hands the handle over and leaves null behind, so just one object closes it.
 */
#include "qrw_host/shared_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <system_error>
#include <utility>

namespace qrw::host {

namespace {

#if defined(_WIN32)
// By its full path, with the DLLs it needs looked up in its own folder first.
void* openLibrary(const std::filesystem::path& path)
{
    // The altered search path flag needs an absolute path, so a failure to make one counts as a
    // load failure.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    HMODULE module = error ? nullptr : ::LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        const int code = error ? error.value() : static_cast<int>(::GetLastError());
        throw std::runtime_error("cannot load " + path.string() + ": " + std::system_category().message(code));
    }
    return module;
}
void closeLibrary(void* handle)
{
    ::FreeLibrary(static_cast<HMODULE>(handle));
}
void* findSymbol(void* handle, const std::string& name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
}
#else
void* openLibrary(const std::filesystem::path& path)
{
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        throw std::runtime_error("cannot load " + path.string() + ": " + (reason ? reason : "unknown reason"));
    }
    return handle;
}
void closeLibrary(void* handle)
{
    ::dlclose(handle);
}
void* findSymbol(void* handle, const std::string& name)
{
    return ::dlsym(handle, name.c_str());
}
#endif

} // namespace

SharedLibrary::SharedLibrary(const std::filesystem::path& path) : m_path(path), m_handle(openLibrary(path)) {}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, nullptr))
{}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        // The library held so far is closed first, so addresses taken from it through `symbol`
        // become invalid.
        if (m_handle)
            closeLibrary(m_handle);
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

SharedLibrary::~SharedLibrary()
{
    if (m_handle)
        closeLibrary(m_handle);
}

void* SharedLibrary::symbol(const std::string& name) const
{
    // Gives null when the library has no such symbol.
    return findSymbol(m_handle, name);
}

} // namespace qrw::host
