#include "program_build_lock.h"

#include <string>
#include <system_error>

#ifndef _WIN32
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
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

}  // namespace

ProgramBuildLock::ProgramBuildLock(const std::filesystem::path& lockFile) : m_threads(buildMutex())
{
#ifndef _WIN32
    m_fd = openLockFile(lockFile);
#else
    (void)lockFile;
#endif
}

ProgramBuildLock::~ProgramBuildLock()
{
#ifndef _WIN32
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
    return folder / ("quarvo-opencl-build-" + user + ".lock");
}

}  // namespace qrw::renderer
