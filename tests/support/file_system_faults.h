#pragma once

#include "file_system_calls.h"
#include "user_file_write.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>

// File systems that fail or lack a call, built on the system's calls for the
// seam of the user-file writes.
namespace qrw::test {

// The call of a write that a fault hits.
enum class FileCall { open, write, flush, close, renameWithFlags, link, rename };

inline const char* fileCallName(FileCall call)
{
    constexpr const char* names[] = {"open", "write", "flush", "close", "renameWithFlags", "link", "rename"};
    return names[static_cast<int>(call)];
}

// The system's calls, except that `call` fails with `error` (an open: for
// writing). A failed close still closes, as the system's does.
inline FileSystemCalls failingCall(FileCall call, int error)
{
    FileSystemCalls calls = FileSystemCalls::system();
    const auto fails = [error] {
        errno = error;
        return -1;
    };
    switch (call) {
    // Only opens for writing fail: the still's own read goes on.
    case FileCall::open:
        calls.open = [fails, open = calls.open](const char* path, int flags, mode_t mode) {
            return (flags & O_ACCMODE) == O_RDONLY ? open(path, flags, mode) : fails();
        };
        break;
    case FileCall::write:
        calls.write = [fails](int, const void*, std::size_t) { return ssize_t(fails()); };
        break;
    case FileCall::flush:
        calls.flush = [fails](int) { return fails(); };
        break;
    case FileCall::close:
        calls.close = [fails, close = calls.close](int fd) {
            close(fd);
            return fails();
        };
        break;
    case FileCall::renameWithFlags:
        calls.renameWithFlags = [fails](const char*, const char*, unsigned int) { return fails(); };
        break;
    case FileCall::link:
        calls.link = [fails](const char*, const char*) { return fails(); };
        break;
    case FileCall::rename:
        calls.rename = [fails](const char*, const char*) { return fails(); };
        break;
    }
    return calls;
}

// A file system without rename flags: renameat2 answers `renameError`, and
// link answers `linkError` (0: link works).
inline FileSystemCalls withoutRenameFlags(int renameError, int linkError)
{
    FileSystemCalls calls = failingCall(FileCall::renameWithFlags, renameError);
    if (linkError != 0) {
        calls.link = failingCall(FileCall::link, linkError).link;
    }
    return calls;
}

// The calls of a run killed while its temporary file waits to be moved into
// place: every move fails and nothing is removed, so the temporary file stays
// under the name the writer gave it.
inline FileSystemCalls killedBeforeTheMove()
{
    FileSystemCalls calls = failingCall(FileCall::rename, EIO);
    calls.renameWithFlags = failingCall(FileCall::renameWithFlags, EIO).renameWithFlags;
    calls.link = failingCall(FileCall::link, EIO).link;
    calls.unlink = [](const char*) { return 0; };
    return calls;
}

// Runs `write` as a killed run would end it, then dates what it left (the
// hidden files of `folder`) an hour before this run. Gives their names.
template <typename Write>
QStringList leaveAKilledWrite(const QString& folder, Write write)
{
    {
        const ScopedFileSystemCalls killed(killedBeforeTheMove());
        try {
            write();
        } catch (const std::exception&) {}
    }
    QStringList left;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.fileName().startsWith(QChar('.'))) {
            std::filesystem::last_write_time(info.absoluteFilePath().toStdString(),
                                             userFileWrite::programStart() - std::chrono::hours(1));
            left << info.fileName();
        }
    }
    return left;
}

} // namespace qrw::test
