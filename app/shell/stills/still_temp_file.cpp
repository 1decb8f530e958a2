/*
 * Writes a file under a temporary name in the target folder and then gives it its final name in
 * one step, so a half-written file does not appear under that name. The order is construct, write
 * once, then move or replace; write closes the descriptor, so a second call has nothing to write
 * to. The destructor closes what is still open and deletes whatever the temporary name holds
 * unless the file was moved away.
 */
#include "still_temp_file.h"

#include "app_errors.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace qrw {

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

StillTempFile::StillTempFile(const QString& folder)
{
    std::string pattern = native(folder) + "/.qrstill-XXXXXX.part";
    // The 5 is the length of ".part", the suffix kept behind the six replaced characters. The call
    // edits pattern in place, so afterwards it holds the real name.
    m_fd = ::mkstemps(pattern.data(), 5);
    if (m_fd < 0) {
        throw FileSystemError("Cannot create a temporary file in " + folder.toStdString() + ": " + reason(errno));
    }
    m_path = QFile::decodeName(pattern.c_str());
    // mkstemps makes the file private; a still is an ordinary document.
    ::fchmod(m_fd, 0644);
}

StillTempFile::~StillTempFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_moved) {
        ::unlink(native(m_path).c_str());
    }
}

void StillTempFile::write(const std::vector<std::uint8_t>& content)
{
    // A call may take only part of the data: if 6 of 10 bytes go out, the next round offers the
    // remaining 4. An interrupted call is repeated, and one that writes nothing is reported as a
    // full disk.
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(m_fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw FileSystemError("Cannot write " + m_path.toStdString() + ": " + reason(n < 0 ? errno : ENOSPC));
        }
        written += static_cast<std::size_t>(n);
    }
    // The data is flushed before any rename, so that the final name does not come to stand for
    // content that has not reached the disk.
    if (::fsync(m_fd) != 0) {
        throw FileSystemError("Cannot write " + m_path.toStdString() + ": " + reason(errno));
    }
    ::close(m_fd);
    m_fd = -1;
}

bool StillTempFile::moveToNew(const QString& path)
{
    const std::string from = native(m_path);
    const std::string to = native(path);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        m_moved = true;
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the flag: a hard link refuses to replace too.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            m_moved = true;
            return true;
        }
        // The link's own error replaces the first one, so a name already taken gives false on this
        // path too.
        error = errno;
    }
    if (error == EEXIST) {
        return false;
    }
    throw FileSystemError("Cannot write " + path.toStdString() + ": " + reason(error));
}

bool StillTempFile::replaceExisting(const QString& path)
{
    const std::string from = native(m_path);
    const std::string to = native(path);
    // An exchange needs both names to exist, so a vanished still stays gone;
    // the old content ends under the temporary name and goes with it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        // m_moved stays false on purpose: the temporary name now holds the old content, and the
        // destructor deletes it.
        return true;
    }
    const int error = errno;
    if (error == ENOENT) {
        return false;
    }
    if (error == EINVAL || error == ENOSYS) {
        if (!QFile::exists(path)) {
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) == 0) {
            // Unlike the exchange, a plain rename leaves nothing under the temporary name to
            // delete.
            m_moved = true;
            return true;
        }
        throw FileSystemError("Cannot write " + path.toStdString() + ": " + reason(errno));
    }
    throw FileSystemError("Cannot write " + path.toStdString() + ": " + reason(error));
}

} // namespace qrw
