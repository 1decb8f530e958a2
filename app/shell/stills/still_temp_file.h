#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qrw {

// A still's content on its way into place: written to a hidden temporary file
// in the stills root (never inside a stills folder, where the browser would
// try to read it half-written), flushed to the disk, then moved onto its name
// in one step. Removed when it was not moved. One thread.
class StillTempFile {
public:
    // Creates the file in `folder`. Raises FileSystemError.
    explicit StillTempFile(const QString& folder);
    ~StillTempFile();
    StillTempFile(const StillTempFile&) = delete;
    StillTempFile& operator=(const StillTempFile&) = delete;

    // Writes and flushes the whole content. Raises FileSystemError.
    void write(const std::vector<std::uint8_t>& content);

    // Moves the file to `path` unless something exists there: false then,
    // and the file stays for the next name. Raises FileSystemError.
    bool moveToNew(const QString& path);

    // Puts the file in place of the existing file at `path`; false when
    // nothing is there any more (nothing is created then). Raises
    // FileSystemError.
    bool replaceExisting(const QString& path);

    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_moved = false;
};

} // namespace qrw
