#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
// renameat2's flags, which the Windows calls answer with MoveFileExW and
// ReplaceFileW.
#define RENAME_NOREPLACE (1u << 0)
#define RENAME_EXCHANGE (1u << 1)
#endif

#include <cstddef>
#include <functional>

namespace qrw {

// The system calls through which every user file is written (see
// user_file_write.h) and read by name (user_file_read.h). Tests install their own to fail the write, the flush
// or the rename, or to stand in for a file system that lacks a call; each
// call answers as the system does (-1 with errno set on failure).
struct FileSystemCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> flush;
    std::function<int(int fd)> close;
    // renameat2 relative to the working folder: RENAME_NOREPLACE or RENAME_EXCHANGE.
    std::function<int(const char* from, const char* to, unsigned int flags)> renameWithFlags;
    std::function<int(const char* from, const char* to)> link;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    std::function<ssize_t(int fd, void* data, std::size_t size)> read;
    std::function<int(int fd, struct stat* info)> fstat;

    // The calls of the system.
    static FileSystemCalls system();
};

// The calls in use: the system's unless a ScopedFileSystemCalls is alive.
const FileSystemCalls& fileSystemCalls();

// Puts `calls` in use for its lifetime. Made and ended by a test while no
// write runs.
class ScopedFileSystemCalls {
public:
    explicit ScopedFileSystemCalls(FileSystemCalls calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls m_calls;
    const FileSystemCalls* m_previous;
};

} // namespace qrw
