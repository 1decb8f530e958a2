#pragma once

#include "reference_frame.h"
#include "still_reader.h"
#include "user_file_write.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The still file: one gzip-compressed compact JSON document per still, filed
// under "Quarvo/stills/<folder>/yyyyMMdd_HHmmss.qrstill.gz" in the documents
// folder. Writer and reader touch no shared state and run on any thread.
namespace qrw {

inline constexpr const char* kStillsRoot = "Quarvo/stills";
inline constexpr const char* kStillExtension = "qrstill";

// The largest JSON a still of the largest accepted frame can hold:
// decompression stops there.
std::uint64_t maxStillJsonBytes();

// The largest file that gzip of that JSON can be, stored blocks included: a
// larger file is refused unread.
std::uint64_t maxStillFileBytes();

// yyyyMMdd and yyyyMMdd_HHmmss of the instant in local time.
QString formatDateStamp(StillTime time);
QString formatDateTimeStamp(StillTime time);

// Whether `name` can name a stills folder: one path component that the
// folder listing shows (not empty, no "/" or NUL, not hidden by a leading
// "."). The listing, the new-folder popup and the capture all ask this.
bool isStillFolderName(const QString& name);

// The folder a still goes into: `folderName`, or the capture date when there
// is none or the whole name is seven to nine digits. Any other name that
// fails isStillFolderName raises ArgumentError.
QString stillFolderName(const std::optional<QString>& folderName, StillTime time);

// "<documents>/Quarvo/stills".
QString stillsRootPath(const QString& documentsFolder);
// The temporary files of still writes: hidden, in the stills root.
userFileWrite::TempPlace stillTempPlace(const QString& stillsRoot);
// The folder a still of `time` goes into, under the stills root.
QString stillFolderPath(const QString& documentsFolder, const std::optional<QString>& folderName, StillTime time);

// Creates `folder` with its missing parents. Raises FileSystemError
// "Cannot create the folder <folder>: <reason>", also when a file stands
// where a folder should.
void createStillFolders(const QString& folder);

// The file's content: the compact JSON of toStillJson(), gzip'd as it is made,
// a slice of the frame's base64 at a time, so no second copy of the whole
// document is ever held.
std::vector<std::uint8_t> stillFileContent(const ReferenceFrame& frame);

// Writes the file (folders created as needed, flushed to the disk) and gives
// its path. The content is written to a temporary file in the stills root and
// moved into place whole, under the first free name of yyyyMMdd_HHmmss,
// yyyyMMdd_HHmmss_2, ...: a capture never replaces another, not even one
// written at the same time by another writer. Raises FileSystemError with the
// path and the reason.
QString writeReferenceFrameFile(const QString& documentsFolder, const std::optional<QString>& folderName,
                                const ReferenceFrame& frame);

// Replaces the content of the still file at `path` whole (through a temporary
// file in the stills root above it). A still deleted meanwhile is never
// brought back (vanished); on a file system that cannot exchange two files
// nothing is written (notSupported). Raises FileSystemError.
userFileWrite::Rewrite replaceReferenceFrameFile(const QString& path, const ReferenceFrame& frame);

// Reads the still at `path` and writes it back with `thumbnail`, as
// replaceReferenceFrameFile does. Vanished when the file is gone; raises
// FormatError when it no longer reads as a still.
userFileWrite::Rewrite replaceStillThumbnail(const QString& path, std::vector<std::uint8_t> thumbnail);

struct StillDecodeResult {
    std::optional<ReferenceFrame> frame;
    std::optional<std::string> error;
    // Content bytes inflated before the reader stopped.
    std::uint64_t inflatedBytes = 0;
};

// (none, none) for a missing file; otherwise the frame or the error. Never
// raises. With skip the frame's text is read past, neither decoded nor
// checked, and its bytes are left empty, as a listing needs.
StillDecodeResult decodeReferenceFrameFile(const QString& path,
                                           StillReader::FrameBytes frameBytes = StillReader::FrameBytes::keep);
// The same for the bytes of a file, with a bound for the decompressed JSON
// (tighter once the frame's size is read).
StillDecodeResult decodeReferenceFrameBytes(const std::vector<std::uint8_t>& fileBytes, std::uint64_t maxJsonBytes);

} // namespace qrw
