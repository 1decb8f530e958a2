/*
 * Writes user files by way of a temporary file that is written, flushed and closed before it takes
 * its final name. TempFile owns that file and deletes it on any exit unless moved() was called.
 * The three writers differ in the last step: replaceFile renames over the target, createNewFile
 * moves onto a free name and falls back to a link or an exclusive create, and rewriteExisting
 * swaps two existing files. removeStaleTempFiles recognises leftovers by the same name pattern
 * that TempFile builds.
 */
#include "user_file_write.h"

#include "app_errors.h"
#include "file_system_calls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>

namespace qrw::userFileWrite {

namespace {

constexpr mode_t kUserFileMode = 0666;
constexpr int kTempNameTries = 100;
constexpr std::size_t kTempSuffixLength = 6;
constexpr std::string_view kTempTail = ".part";
// Set during static initialization, so it precedes the files this run writes from main onwards.
const std::filesystem::file_time_type kProgramStart = std::filesystem::file_time_type::clock::now();

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

[[noreturn]] void fail(const std::string& path, int error)
{
    // Callers pass errno as an argument, so it is read before the message is built.
    throw FileSystemError("Cannot write " + path + ": " + std::strerror(error));
}

// Answers of a file system that lacks the call (or refuses it for every file).
bool lacksCall(int error)
{
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string randomSuffix()
{
    // One generator per thread, so threads draw names without sharing state.
    thread_local std::mt19937 generator{std::random_device{}()};
    // sizeof counts the terminating null: 63 for 62 characters, so the last valid index is 61, and
    // the bounds of the distribution are inclusive.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix(kTempSuffixLength, ' ');
    for (char& c : suffix) {
        c = kAlphabet[pick(generator)];
    }
    return suffix;
}

// Writes all of `content` to `fd`, flushes and closes it; the error number
// of the first step that failed, 0 when all went well.
int writeWhole(int fd, Bytes content)
{
    const FileSystemCalls& calls = fileSystemCalls();
    std::size_t written = 0;
    int error = 0;
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
    // content skips it and is still flushed and closed.
    while (written < content.size()) {
        const ssize_t n = calls.write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing sets no errno. It is reported as a full disk, which also
            // keeps the loop from spinning.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (error == 0 && calls.flush(fd) != 0) {
        error = errno;
    }
    // Closes after a failure too, but an error from close is kept only when no earlier step
    // failed.
    if (calls.close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

// A temporary file, removed unless it was moved onto its name.
class TempFile {
public:
    // Tries up to kTempNameTries random names. O_EXCL makes a taken name fail with EEXIST, which
    // leads to another draw; other errors end the search, since a new name would not help. When
    // this throws, no file was made and the destructor does not run.
    explicit TempFile(const TempPlace& place)
    {
        const std::string stem = native(place.folder) + "/." + place.prefix + "-";
        int error = 0;
        for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
            m_path = stem + randomSuffix() + std::string(kTempTail);
            m_fd = fileSystemCalls().open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, kUserFileMode);
            if (m_fd >= 0) {
                return;
            }
            error = errno;
            if (error != EEXIST) {
                break;
            }
        }
        throw FileSystemError("Cannot create a temporary file in " + place.folder.toStdString() + ": "
                              + std::strerror(error));
    }
    // The descriptor is still open here only when write() was never reached, for instance after an
    // exception in between.
    ~TempFile()
    {
        if (m_fd >= 0) {
            fileSystemCalls().close(m_fd);
        }
        remove();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(Bytes content)
    {
        // writeWhole closes the descriptor even on failure. Giving it up first keeps the
        // destructor from closing the same number twice, when it might already belong to another
        // file.
        const int fd = std::exchange(m_fd, -1);
        if (const int error = writeWhole(fd, content); error != 0) {
            fail(m_path, error);
        }
    }
    // Gives the file the permissions of `other`, when that exists.
    void keepModeOf(const std::string& other)
    {
#if defined(_WIN32)
        // Windows keeps access in the folder's inherited lists, not in modes.
        (void)other;
#else
        struct stat info {};
        // Needs the open descriptor, so it must come before write(). The mask keeps the permission
        // bits and drops the file type from st_mode.
        if (m_fd >= 0 && ::stat(other.c_str(), &info) == 0) {
            ::fchmod(m_fd, info.st_mode & 07777);
        }
#endif
    }
    // Call once the temporary name is gone, so that the destructor does not unlink it.
    void moved()
    {
        m_present = false;
    }
    void remove()
    {
        if (m_present) {
            fileSystemCalls().unlink(m_path.c_str());
            m_present = false;
        }
    }
    const std::string& path() const
    {
        return m_path;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_present = true;
};

// Creates `path` exclusively and writes it; false when something is there.
bool writeExclusive(const std::string& path, Bytes content)
{
    // Unlike the temporary-file route, the name is visible while the content is still being
    // written.
    const FileSystemCalls& calls = fileSystemCalls();
    const int fd = calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, kUserFileMode);
    if (fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        fail(path, errno);
    }
    if (const int error = writeWhole(fd, content); error != 0) {
        // O_EXCL proved that this call created the file, so removing it cannot delete someone
        // else's.
        calls.unlink(path.c_str());
        fail(path, error);
    }
    return true;
}

} // namespace

TempPlace replacePlace(const QString& path)
{
    const QFileInfo info(path);
    // The folder is that of the target, so the temporary file normally shares its file system, as
    // rename requires.
    return {info.path(), info.fileName().toStdString()};
}

void replaceFile(const QString& path, Bytes content)
{
    const std::string to = native(path);
    TempFile temp(replacePlace(path));
    // A file replaced keeps the permissions its owner gave it.
    temp.keepModeOf(to);
    temp.write(content);
    // On failure `temp` is not marked as moved, so unwinding deletes it and the target stays as it
    // was.
    if (fileSystemCalls().rename(temp.path().c_str(), to.c_str()) != 0) {
        fail(to, errno);
    }
    temp.moved();
}

QString createNewFile(const TempPlace& place, const std::function<QString(int)>& name, int maxNames, Bytes content)
{
    const FileSystemCalls& calls = fileSystemCalls();
    TempFile temp(place);
    temp.write(content);
    // Set once the file system turns out to lack the needed calls; later names then skip straight
    // to the exclusive create.
    bool inPlace = false;
    for (int n = 1; n <= maxNames; ++n) {
        const QString path = name(n);
        const std::string to = native(path);
        if (!inPlace) {
            if (calls.renameWithFlags(temp.path().c_str(), to.c_str(), RENAME_NOREPLACE) == 0) {
                temp.moved();
                return path;
            }
            // Both routes report a taken name as EEXIST. If name(1) exists, the loop moves on to
            // name(2) with the same temporary file, without writing the content again.
            int error = errno;
            if (error == EINVAL || error == ENOSYS) {
                // A hard link refuses to replace too.
                if (calls.link(temp.path().c_str(), to.c_str()) == 0) {
                    // The link gave the same data a second name, so unlinking the temporary one
                    // leaves the new file whole. That is why moved() is not called.
                    return path; // the temporary name goes with `temp`
                }
                error = errno;
            }
            if (error == EEXIST) {
                continue;
            }
            if (!lacksCall(error)) {
                fail(to, error);
            }
            inPlace = true;
            // The temporary copy is no longer needed, as writeExclusive writes `content` directly
            // under the final name.
            temp.remove();
        }
        if (writeExclusive(to, content)) {
            return path;
        }
    }
    // Reached when all the names were taken. With maxNames below 1 the loop does not run at all,
    // and name(1) is called just for this message.
    throw FileSystemError("Cannot write " + name(1).toStdString() + ": " + std::to_string(maxNames)
                          + " files of that name exist");
}

Rewrite rewriteExisting(const TempPlace& place, const QString& path, Bytes content)
{
    // Spares the temporary file when there is nothing to replace. The file can still vanish after
    // this test, which the exchange below detects.
    if (!QFileInfo::exists(path)) {
        return Rewrite::vanished;
    }
    TempFile temp(place);
    temp.write(content);
    // An exchange needs both names to exist, so a vanished file stays gone;
    // the old content ends under the temporary name and goes with it.
    const std::string to = native(path);
    if (fileSystemCalls().renameWithFlags(temp.path().c_str(), to.c_str(), RENAME_EXCHANGE) == 0) {
        // moved() is not called on purpose: the temporary path now holds the old content, and the
        // destructor deletes it.
        return Rewrite::replaced;
    }
    const int error = errno;
    if (error == ENOENT) {
        return Rewrite::vanished;
    }
    if (lacksCall(error)) {
        return Rewrite::notSupported;
    }
    fail(to, error);
}

std::filesystem::file_time_type programStart()
{
    return kProgramStart;
}

int removeStaleTempFiles(const TempPlace& place, std::filesystem::file_time_type before)
{
    return removeStaleTempFiles(
        place.folder, [&place](std::string_view prefix) { return prefix == place.prefix; }, before);
}

int removeStaleTempFiles(const QString& folder, const std::function<bool(std::string_view prefix)>& isOurs,
                         std::filesystem::file_time_type before)
{
    namespace fs = std::filesystem;
    // ".<prefix>-XXXXXX.part"
    const auto prefixOf = [](std::string_view file) -> std::optional<std::string_view> {
        // Everything but the prefix: dot, dash, six suffix characters and ".part" make 13. In
        // ".config.json-Ab12Cd.part", 24 characters long, the dash is at 24 - 13 + 1 = 12 and the
        // prefix is the 11 characters after the dot. A name of 13 or fewer has no prefix and is
        // refused.
        constexpr std::size_t kFixed = 1 + 1 + kTempSuffixLength + kTempTail.size();
        if (file.size() <= kFixed || file.front() != '.' || !file.ends_with(kTempTail)) {
            return std::nullopt;
        }
        const std::string_view suffix =
            file.substr(file.size() - kTempTail.size() - kTempSuffixLength, kTempSuffixLength);
        if (suffix.find_first_not_of(std::string_view(kAlphabet)) != std::string_view::npos
            || file[file.size() - kFixed + 1] != '-') {
            return std::nullopt;
        }
        return file.substr(1, file.size() - kFixed);
    };
    int removed = 0;
    std::error_code error;
    // A folder that cannot be opened sets `error` and ends the loop at once, giving 0. An error
    // while stepping ends it with the count so far.
    for (fs::directory_iterator it(fs::path(native(folder)), error), end; !error && it != end; it.increment(error)) {
        // Must outlive `prefix`, which is a view into this string.
        const std::string file = it->path().filename().string();
        const std::optional<std::string_view> prefix = prefixOf(file);
        if (!prefix || !isOurs(*prefix)) {
            continue;
        }
        std::error_code entryError;
        // A failed time query returns the smallest time, which would pass as old, so entryError is
        // tested after it. An entry that cannot be examined is kept.
        if (!it->is_regular_file(entryError) || it->last_write_time(entryError) >= before || entryError) {
            continue;
        }
        if (fs::remove(it->path(), entryError)) {
            // Counts only files this call really deleted; one that is already gone makes remove
            // return false.
            ++removed;
        }
    }
    return removed;
}

} // namespace qrw::userFileWrite
