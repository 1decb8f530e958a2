#pragma once

// Holds every OpenCL program build of this user's processes one at a time.
// PoCL keeps built programs in a cache folder shared by all processes; two
// cold builds of one source that finish close together let a third process
// read a program file that the second is replacing, and PoCL aborts on it.
// One build at a time also means a cold cache compiles the source once.
//
// Threads: a process-wide mutex orders the threads of this process; a lock
// on a file in the temporary folder (flock, or LockFileEx on Windows) orders
// the processes. Where
// that file cannot be opened safely (not ours, not a plain file, a link), the
// builds are ordered within the process only.

#include <filesystem>
#include <mutex>

namespace qrw::renderer {

class ProgramBuildLock {
public:
    // Blocks until no other build of this user's processes runs.
    explicit ProgramBuildLock(const std::filesystem::path& lockFile = defaultPath());
    ~ProgramBuildLock();

    ProgramBuildLock(const ProgramBuildLock&) = delete;
    ProgramBuildLock& operator=(const ProgramBuildLock&) = delete;

    // Whether other processes are held off too, not only this one's threads.
#if defined(_WIN32)
    bool holdsFileLock() const
    {
        return m_file != nullptr;
    }
#else
    bool holdsFileLock() const
    {
        return m_fd >= 0;
    }
#endif

    // quarvo-opencl-build-<uid>.lock in the temporary folder.
    static std::filesystem::path defaultPath();

private:
    std::unique_lock<std::mutex> m_threads;
#if defined(_WIN32)
    void* m_file = nullptr; // the locked file's HANDLE
#else
    int m_fd = -1;
#endif
};

} // namespace qrw::renderer
