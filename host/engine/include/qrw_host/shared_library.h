#pragma once

#include <filesystem>
#include <string>

namespace qrw::host {

// One loaded shared library; unloaded when this goes away. Move-only.
class SharedLibrary {
public:
    // Raises std::runtime_error with the loader's text when it cannot load.
    explicit SharedLibrary(const std::filesystem::path& path);
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    // The address of an exported symbol, or null.
    void* symbol(const std::string& name) const;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    void* m_handle = nullptr;
};

} // namespace qrw::host
