#pragma once

#include "native_handle.h"

#include <filesystem>
#include <string>

namespace qrw {

// A shared library opened at run time (dlopen, or LoadLibrary by its full
// path with its own folder searched first for what it needs). Move-only;
// lookups are safe from any thread. A missing export is answered with null,
// so each caller decides what a missing function means.
class SharedLibrary {
public:
    // What closing the object does. A library whose texts, callbacks or
    // driver state may outlive its object stays mapped until the process ends.
    enum class Lifetime { closedWithObject, wholeProcess };

    // Raises std::runtime_error "Could not load <path>: <loader's reason>".
    explicit SharedLibrary(const std::filesystem::path& path, Lifetime lifetime = Lifetime::closedWithObject);

    // The export's address, or null.
    void* symbol(const char* name) const;
    const std::filesystem::path& path() const { return m_path; }
    // The path as UTF-8, for messages.
    const std::string& pathText() const { return m_pathText; }

private:
    struct Close {
        void operator()(void* handle) const;
    };

    std::filesystem::path m_path;
    std::string m_pathText;
    NativeHandle<void*, Close> m_handle;
};

} // namespace qrw
