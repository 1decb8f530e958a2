#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Every write of a user's file (stills, settings, exports) goes through
// here: the content is written to a hidden temporary file, flushed to the
// disk and moved onto its name in one step, so a name never holds a
// half-written file and a failed write leaves what was there before. Files
// are created with mode 0666 less the umask, as any file the user makes.
// The system calls come from fileSystemCalls(), the seam through which tests
// fail each step. Any thread; raises FileSystemError with the path and the
// reason.
namespace qrw::userFileWrite {

using Bytes = std::span<const std::uint8_t>;

// Where a temporary file goes: "<folder>/.<prefix>-XXXXXX.part".
struct TempPlace {
    QString folder;
    std::string prefix;
};

// Writes `path` whole, replacing the file there (whose permissions it
// keeps); the temporary file lies beside it, at replacePlace(path).
void replaceFile(const QString& path, Bytes content);

// Where replaceFile puts the temporary file of `path`: its folder, prefixed
// by its name (".config.json-XXXXXX.part").
TempPlace replacePlace(const QString& path);

// Writes the content under the first of name(1), name(2), ... name(maxNames)
// that is free and gives that name; never replaces a file, not even one that
// another writer puts there meanwhile. On a file system that cannot rename
// without replacing nor link, the name is created exclusively and written in
// place (removed again when that write fails).
QString createNewFile(const TempPlace& temp, const std::function<QString(int)>& name, int maxNames, Bytes content);

enum class Rewrite {
    replaced,
    // Nothing is at `path` (any more); nothing was created.
    vanished,
    // The file system cannot exchange two files; nothing was written.
    notSupported,
};

// Puts the content in place of the file at `path` without ever creating it:
// a file deleted meanwhile stays deleted.
Rewrite rewriteExisting(const TempPlace& temp, const QString& path, Bytes content);

// When this program started.
std::filesystem::file_time_type programStart();

// Removes the temporary files of `prefix` in `folder` last written before
// `before`: what a run that was killed mid-write left. Only names of the
// writer's own pattern go, six letters or digits between the prefix and
// ".part". Gives how many.
int removeStaleTempFiles(const TempPlace& temp, std::filesystem::file_time_type before);

// The same for every prefix that `isOurs` accepts (a writer whose temporary
// files take the name of the file they become).
int removeStaleTempFiles(const QString& folder, const std::function<bool(std::string_view prefix)>& isOurs,
                         std::filesystem::file_time_type before);

} // namespace qrw::userFileWrite
