/*
 * Gives callers one table of file operations, reached through fileSystemCalls(), which a
 * ScopedFileSystemCalls can replace for its lifetime. The system's table passes calls straight on
 * under POSIX. Under Windows it goes through the C run-time and Win32 and turns failures of the
 * latter into -1 with errno set, so callers can check both platforms in the same way. The
 * replacement is process-wide, held in one atomic pointer where null stands for the system's
 * table.
 */
#include "file_system_calls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <string>
#else
#include <unistd.h>
#endif

namespace qrw {

namespace {

std::atomic<const FileSystemCalls*>& installed()
{
    static std::atomic<const FileSystemCalls*> calls{nullptr};
    return calls;
}

} // namespace

#if defined(_WIN32)
namespace {

// The paths come in the narrow form of QFile::encodeName (the active code
// page, UTF-8 under the program's manifest).
std::wstring widePath(const char* path)
{
    // With length -1 the count includes the closing zero, which the resize below drops: "ab" gives
    // 3, then 2 characters. A failed conversion gives 0 and ends as an empty path.
    const int size = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<std::size_t>(size) : 1u, L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), size);
    }
    wide.resize(wide.size() - 1);
    return wide;
}

// The error number a POSIX call would have answered for the last Win32 error.
int failWithErrno()
{
    // Must run right after the failed call, since another Win32 call may replace the last error.
    // The -1 it returns lets a lambda answer with it directly.
    switch (::GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_NOT_SAME_DEVICE:
        errno = EXDEV;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        errno = ENOSYS;
        break;
    default:
        errno = EIO;
        break;
    }
    return -1;
}

} // namespace

FileSystemCalls FileSystemCalls::system()
{
    FileSystemCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) {
        // Binary mode keeps the run-time from changing line ends, so byte counts match the file.
        // _O_NOINHERIT keeps the descriptor from child processes, as O_CLOEXEC does on POSIX.
        const int fd = ::_open(path, flags | _O_BINARY | _O_NOINHERIT, mode);
        // The C run-time answers a folder with EACCES, which POSIX keeps for permissions.
        if (fd < 0 && errno == EACCES) {
            const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                errno = EISDIR;
            }
        }
        return fd;
    };
    calls.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        // _write takes an unsigned int and answers with an int, so one call is held to 1 GiB. The
        // caller must go on after a partial write: 3 GiB need at least three calls.
        return ::_write(fd, data, static_cast<unsigned int>(size > 0x40000000u ? 0x40000000u : size));
    };
    calls.flush = [](int fd) { return ::_commit(fd); }; // FlushFileBuffers
    calls.close = [](int fd) { return ::_close(fd); };
    calls.renameWithFlags = [](const char* from, const char* to, unsigned int flags) {
        // An occupied target comes back as EEXIST through failWithErrno.
        if (flags == RENAME_NOREPLACE) {
            // Without MOVEFILE_REPLACE_EXISTING an existing target fails the move.
            return ::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH)
                       ? 0
                       : failWithErrno();
        }
        if (flags == RENAME_EXCHANGE) {
            // Replaces only a file that exists; the old content goes with
            // the temporary name, as an exchange leaves it there.
            return ::ReplaceFileW(widePath(to).c_str(), widePath(from).c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                       ? 0
                       : failWithErrno();
        }
        // Other flags are refused with EINVAL, the error renameat2 gives for flags it does not
        // know.
        errno = EINVAL;
        return -1;
    };
    calls.link = [](const char* from, const char* to) {
        // CreateHardLinkW wants the new name first, the reverse of link, hence the swapped
        // arguments.
        return ::CreateHardLinkW(widePath(to).c_str(), widePath(from).c_str(), nullptr) ? 0 : failWithErrno();
    };
    calls.rename = [](const char* from, const char* to) {
        // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, giving EXDEV as rename
        // does, rather than becoming a copy. MOVEFILE_WRITE_THROUGH holds the return until the
        // move has reached the disk.
        return ::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : failWithErrno();
    };
    calls.unlink = [](const char* path) { return ::_unlink(path); };
    calls.read = [](int fd, void* data, std::size_t size) -> ssize_t {
        return ::_read(fd, data, static_cast<unsigned int>(size));
    };
    calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
    return calls;
}
#else
FileSystemCalls FileSystemCalls::system()
{
    FileSystemCalls calls;
    // O_CLOEXEC is added for every caller, so a program started later does not inherit the
    // descriptor.
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); };
    calls.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    calls.flush = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.renameWithFlags = [](const char* from, const char* to, unsigned int flags) {
        // AT_FDCWD resolves relative paths against the working directory, as the other calls here
        // do. A file system without support for a flag answers with EINVAL, so callers need to
        // expect that.
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    };
    calls.link = [](const char* from, const char* to) { return ::link(from, to); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    calls.read = [](int fd, void* data, std::size_t size) { return ::read(fd, data, size); };
    calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
    return calls;
}
#endif

const FileSystemCalls& fileSystemCalls()
{
    static const FileSystemCalls system = FileSystemCalls::system();
    // Read at each call, so a replacement takes effect at once. A reference to a replaced table is
    // good only while its scope object lives; ask again rather than keep it.
    const FileSystemCalls* calls = installed().load();
    return calls != nullptr ? *calls : system;
}

// Publishes the address of its own copy, so the object must stay where it is while installed. The
// exchange saves what was active before, which lets scopes nest.
ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls calls)
    : m_calls(std::move(calls)), m_previous(installed().exchange(&m_calls))
{}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    // Scopes must end in reverse order. With A and then B installed, B's end brings back A, and
    // A's end brings back null and with it the system's calls.
    installed().store(m_previous);
}

} // namespace qrw
