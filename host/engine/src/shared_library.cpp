#include "qrw_host/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace qrw::host {

SharedLibrary::SharedLibrary(const std::filesystem::path& path) : m_path(path) {
  m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = ::dlerror();
    throw std::runtime_error("cannot load " + path.string() + ": " + (reason ? reason : "unknown reason"));
  }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (m_handle) ::dlclose(m_handle);
    m_path = std::move(other.m_path);
    m_handle = std::exchange(other.m_handle, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (m_handle) ::dlclose(m_handle);
}

void* SharedLibrary::symbol(const std::string& name) const { return ::dlsym(m_handle, name.c_str()); }

}  // namespace qrw::host
