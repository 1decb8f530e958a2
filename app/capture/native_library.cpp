#include "native_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace qrw {

NativeLibrary::NativeLibrary(std::string path) : m_path(std::move(path))
{
    // Never unmapped: the libraries stay loaded until the process ends, so
    // nothing they handed out (texts, callbacks, driver state) outlives its code.
    m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_handle == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("Could not load " + m_path + ": " + (reason != nullptr ? reason : "unknown reason"));
    }
}

NativeLibrary::~NativeLibrary()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

NativeLibrary::NativeLibrary(NativeLibrary&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_handle(std::exchange(other.m_handle, nullptr))
{
}

NativeLibrary& NativeLibrary::operator=(NativeLibrary&& other) noexcept
{
    if (this != &other) {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void* NativeLibrary::symbol(const char* name) const
{
    dlerror();
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        throw std::runtime_error("Export " + std::string(name) + " not found in " + m_path);
    }
    return address;
}

} // namespace qrw
