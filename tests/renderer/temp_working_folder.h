#pragma once

// Runs a test inside a fresh temporary folder (with an empty bin/) as the
// working folder, so the library's relative run-time paths resolve there;
// the previous working folder and the folder's removal are restored after.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace qrw::renderer::testing {

class TempWorkingFolder {
public:
    TempWorkingFolder() : m_previous(std::filesystem::current_path())
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("qrw-renderer-" + std::to_string(random()));
        std::filesystem::create_directories(m_path / "bin");
        std::filesystem::current_path(m_path);
    }
    ~TempWorkingFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempWorkingFolder(const TempWorkingFolder&) = delete;
    TempWorkingFolder& operator=(const TempWorkingFolder&) = delete;

    void writeKernelSource(const std::string& text) const
    {
        std::ofstream(m_path / "bin" / "qrw_renderer_opencl_program.cl", std::ios::binary) << text;
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

} // namespace qrw::renderer::testing
