#include "file_system_calls.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrw {

namespace {

std::atomic<const FileSystemCalls*>& installed()
{
    static std::atomic<const FileSystemCalls*> calls{nullptr};
    return calls;
}

} // namespace

FileSystemCalls FileSystemCalls::system()
{
    FileSystemCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); };
    calls.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    calls.flush = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.renameWithFlags = [](const char* from, const char* to, unsigned int flags) {
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    };
    calls.link = [](const char* from, const char* to) { return ::link(from, to); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    calls.read = [](int fd, void* data, std::size_t size) { return ::read(fd, data, size); };
    calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
    return calls;
}

const FileSystemCalls& fileSystemCalls()
{
    static const FileSystemCalls system = FileSystemCalls::system();
    const FileSystemCalls* calls = installed().load();
    return calls != nullptr ? *calls : system;
}

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls calls)
    : m_calls(std::move(calls)), m_previous(installed().exchange(&m_calls))
{
}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    installed().store(m_previous);
}

} // namespace qrw
