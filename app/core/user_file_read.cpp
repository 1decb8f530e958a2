/*
 * Reads a user's file through the file-system seam with a bound on its size. The constructor opens
 * the file and checks the open descriptor, not the path, so what was checked is what gets read.
 * read() then hands out pieces while counting them against the bound, and readAll() loops over it
 * until it reports the end.
 */
#include "user_file_read.h"

#include "app_errors.h"
#include "file_system_calls.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace qrw {

namespace {

// 64 KiB, the most readAll asks for in one call.
constexpr std::size_t kReadPiece = 1 << 16;

#if defined(_WIN32)
// No FIFO opens by path there and there is no controlling terminal.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
// A FIFO in a file's place must not block the open.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif

std::string largerText(const std::string& path, std::uint64_t maxBytes)
{
    return path + " is larger than " + std::to_string(maxBytes) + " bytes";
}

} // namespace

UserFileReader::UserFileReader(const QString& path, std::uint64_t maxBytes)
    : m_path(QFile::encodeName(path).toStdString()), m_maxBytes(maxBytes)
{
    // The destructor does not run for an object whose constructor throws, so each failure after
    // the open closes the descriptor itself.
    const FileSystemCalls& calls = fileSystemCalls();
    m_fd = calls.open(m_path.c_str(), kOpenFlags, 0);
    if (m_fd < 0) {
        throw FileSystemError("Cannot read " + m_path + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (calls.fstat(m_fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        calls.close(m_fd);
        throw FileSystemError("Cannot read " + m_path + ": " + std::strerror(error));
    }
    if (S_ISDIR(info.st_mode)) {
        // As reading it would answer: the file cannot be read.
        calls.close(m_fd);
        throw FileSystemError("Cannot read " + m_path + ": " + std::strerror(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        calls.close(m_fd);
        throw FormatError(m_path + " is not a regular file");
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one. A file
    // of exactly maxBytes passes.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > m_maxBytes) {
        calls.close(m_fd);
        throw FormatError(largerText(m_path, m_maxBytes));
    }
}

UserFileReader::~UserFileReader()
{
    fileSystemCalls().close(m_fd);
}

std::size_t UserFileReader::read(std::span<std::uint8_t> into)
{
    const FileSystemCalls& calls = fileSystemCalls();
    for (;;) {
        const ssize_t n = calls.read(m_fd, into.data(), into.size());
        // A signal interrupted the call before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileSystemError("Cannot read " + m_path + ": " + std::strerror(errno));
        }
        // Counts across calls: with a bound of 100, reads of 60 and 50 bytes make 110 and the
        // second one throws.
        m_read += static_cast<std::uint64_t>(n);
        // The size was checked at the open; a file that grew since is cut off.
        if (m_read > m_maxBytes) {
            throw FormatError(largerText(m_path, m_maxBytes));
        }
        return static_cast<std::size_t>(n);
    }
}

std::string UserFileReader::readAll(const QString& path, std::uint64_t maxBytes)
{
    UserFileReader reader(path, maxBytes);
    std::string bytes;
    for (;;) {
        const std::size_t at = bytes.size();
        // Grows by a full piece, then shrinks to what arrived. A 70000-byte file may come as
        // 65536, 4464 and 0 bytes; the last resize drops the unused piece before returning.
        bytes.resize(at + kReadPiece);
        const std::size_t n = reader.read({reinterpret_cast<std::uint8_t*>(bytes.data()) + at, kReadPiece});
        bytes.resize(at + n);
        if (n == 0) {
            return bytes;
        }
    }
}

} // namespace qrw
