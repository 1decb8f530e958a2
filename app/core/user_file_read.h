#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>

namespace qrw {

// A user's file opened for reading by name: without blocking (a FIFO in its
// place would hold the caller for good), and read only when it is a regular
// file, or a link to one, of at most `maxBytes` (a link to /dev/zero never
// ends). Goes through the file-system seam. Owned by one thread at a time.
class UserFileReader {
public:
    // Raises FileSystemError when the file cannot be opened or is a folder,
    // and FormatError ("<path> is not a regular file", "<path> is larger
    // than N bytes").
    UserFileReader(const QString& path, std::uint64_t maxBytes);
    ~UserFileReader();
    UserFileReader(const UserFileReader&) = delete;
    UserFileReader& operator=(const UserFileReader&) = delete;

    // Fills the front of `into`; how many bytes, 0 at the end. Raises
    // FileSystemError, and FormatError when the file grew past the bound.
    std::size_t read(std::span<std::uint8_t> into);

    // The whole file, read through one reader.
    static std::string readAll(const QString& path, std::uint64_t maxBytes);

private:
    std::string m_path;
    std::uint64_t m_maxBytes;
    std::uint64_t m_read = 0;
    int m_fd = -1;
};

} // namespace qrw
