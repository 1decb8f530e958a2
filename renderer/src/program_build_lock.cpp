/*
 * Serialises program builds with two locks taken in a fixed order: the process-wide mutex, then an
 * exclusive lock on a file. Both are held for the life of a ProgramBuildLock. If openLockFile
 * fails, the object still holds the mutex, and holdsFileLock() tells the difference.
 */
#include "program_build_lock.h"

#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qrw::renderer {
namespace {

std::mutex& buildMutex()
{
    static std::mutex mutex;
    return mutex;
}

#ifndef _WIN32
// The folder is shared with other users: no links followed, nobody else's
// file used, nothing but a plain file locked.
int openLockFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    // Checked on the open descriptor and not on the path, so the file examined is the one that
    // gets locked.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    int locked = -1;
    // A signal can interrupt the blocking flock; that is no failure, so the wait starts again.
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#else
// No reparse point (link) followed, nothing but a plain file locked; the
// temporary folder is the user's own.
HANDLE openLockFile(const std::filesystem::path& path)
{
    // Sharing is allowed so that a second process can open the file and wait in LockFileEx,
    // instead of failing at the open.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    OVERLAPPED firstByte{};
    if (!::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0
        || !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &firstByte)) {
        ::CloseHandle(file);
        return nullptr;
    }
    return file;
}
#endif

} // namespace

ProgramBuildLock::ProgramBuildLock(const std::filesystem::path& lockFile) : m_threads(buildMutex())
{
#if defined(_WIN32)
    m_file = openLockFile(lockFile);
#else
    m_fd = openLockFile(lockFile);
#endif
}

// The file lock goes first; m_threads is destroyed after this body and only then lets the next
// thread in. The file stays on disk, since deleting it could let two processes lock different
// files under one path.
ProgramBuildLock::~ProgramBuildLock()
{
#if defined(_WIN32)
    if (m_file != nullptr) {
        OVERLAPPED firstByte{};
        ::UnlockFileEx(m_file, 0, 1, 0, &firstByte);
        ::CloseHandle(m_file);
    }
#else
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
#endif
}

std::filesystem::path ProgramBuildLock::defaultPath()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = "/tmp";
    }
#ifndef _WIN32
    const std::string user = std::to_string(::geteuid());
#else
    const std::string user = "user";
#endif
    // The user id keeps users apart: id 1000 gives quarvo-opencl-build-1000.lock.
    return folder / ("quarvo-opencl-build-" + user + ".lock");
}

} // namespace qrw::renderer
