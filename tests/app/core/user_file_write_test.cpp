/*
 * Checks the functions that write a user's files: replacing a file, creating one under the first
 * free name, rewriting one that must already exist, and sweeping up temporary files left behind.
 * The tests work in real temporary folders, and ScopedFileSystemCalls swaps in a table of file
 * system calls that fail on purpose. The pattern is to prepare a folder, install the failing calls
 * for one scope, run the write, then compare content and folder listing. The listing matters as
 * much as the result, since a leftover temporary file counts as a failure.
 */
#include "app_errors.h"
#include "support/file_system_faults.h"
#include "user_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace qrw {
namespace {

using test::FileCall;
using ::testing::HasSubstr;

// Built from the string's own pointer and length. The tests pass a temporary std::string, which
// lives until the end of the full expression and so outlasts the write call it is an argument of.
userFileWrite::Bytes bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that can't be opened reads as "<missing>", so a lost file is told apart from an empty one
// in a failed comparison.
std::string readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}

// Hidden files are included because the temporary names start with a dot; without QDir::Hidden a
// leftover would go unnoticed. Sorting gives the fixed order the list comparisons rely on.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The umask of a test, restored after it.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, so it has to be put back before another test creates files.
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// The mask 0777 drops the file type bits that st_mode also carries. If stat() fails, the zeroed
// struct makes the result 0, which matches none of the modes expected here.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(UserFileWrite, FailedWriteFlushOrRenameLeavesThePreviousFile)
{
    // Each step of a write fails in turn, in a fresh folder, so one round's leftovers can't hide
    // another's.
    for (const FileCall call : {FileCall::open, FileCall::write, FileCall::flush, FileCall::close, FileCall::rename}) {
        SCOPED_TRACE(test::fileCallName(call));
        QTemporaryDir folder;
        const QString path = folder.path() + "/config.json";
        userFileWrite::replaceFile(path, bytesOf("old"));
        {
            // Installed after "old" is written, so that first write succeeds, and ended with this
            // block, before the folder is inspected.
            const ScopedFileSystemCalls faults(test::failingCall(call, ENOSPC));
            try {
                userFileWrite::replaceFile(path, bytesOf("new"));
                ADD_FAILURE() << "no error";
            } catch (const FileSystemError& e) {
                // The message has to carry both the system's reason, here the text of ENOSPC, and
                // the folder concerned.
                EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
                EXPECT_THAT(e.what(), HasSubstr(folder.path().toStdString()));
            }
        }
        EXPECT_EQ(readText(path), "old");
        EXPECT_EQ(filesIn(folder.path()), QStringList{"config.json"}) << "no temporary file is left";
    }
}

TEST(UserFileWrite, NewFilesGetTheFirstFreeNameOnEveryFileSystem)
{
    // Judging by the row names, the first number is the error a rename with flags reports and the
    // second that of a hard link, where 0 leaves links working. The rows thus force the different
    // ways of claiming a name without overwriting a file, and the expected names are the same for
    // all.
    const struct {
        const char* name;
        FileSystemCalls calls;
    } fileSystems[] = {
        {"rename flags", FileSystemCalls::system()},
        {"hard links only", test::withoutRenameFlags(EINVAL, 0)},
        {"neither flags nor links", test::withoutRenameFlags(EINVAL, EPERM)},
        {"rename2 not permitted", test::withoutRenameFlags(EPERM, EPERM)},
        {"rename2 not supported", test::withoutRenameFlags(EOPNOTSUPP, EOPNOTSUPP)},
    };
    for (const auto& fileSystem : fileSystems) {
        SCOPED_TRACE(fileSystem.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkdir("Set A"));
        // Candidate names by number: the first call finds still_1 free, the second finds it taken
        // and moves on to still_2.
        const auto name = [&](int n) { return root.path() + "/Set A/still_" + QString::number(n); };
        // The temporary file goes in the root while the target lies in "Set A", so the check for
        // leftovers looks at the root. That listing holds files and not folders, so "Set A" itself
        // doesn't count.
        const userFileWrite::TempPlace temp{root.path(), "qrstill"};
        const ScopedFileSystemCalls calls(fileSystem.calls);
        EXPECT_EQ(userFileWrite::createNewFile(temp, name, 3, bytesOf("first")), name(1));
        EXPECT_EQ(userFileWrite::createNewFile(temp, name, 3, bytesOf("second")), name(2));
        EXPECT_EQ(readText(name(1)), "first");
        EXPECT_EQ(readText(name(2)), "second");
        EXPECT_TRUE(filesIn(root.path()).isEmpty()) << "no temporary file is left";
    }
}

TEST(UserFileWrite, AFailedWriteInPlaceRemovesTheName)
{
    for (const FileCall call : {FileCall::write, FileCall::flush, FileCall::close}) {
        SCOPED_TRACE(test::fileCallName(call));
        QTemporaryDir root;
        // The number is ignored, so each attempt asks for the same path.
        const auto name = [&](int) { return root.path() + "/still"; };
        // The temporary file is written with the system's calls, the name in
        // place with the failing one: only the second write of the content
        // fails.
        FileSystemCalls calls = test::withoutRenameFlags(EINVAL, EPERM);
        // Counts finished closes, not write calls. It is 0 through the temporary file's write,
        // flush and close, and 1 or more from then on, which sends the later calls to the failing
        // table.
        int writes = 0;
        const FileSystemCalls failing = test::failingCall(call, EIO);
        // Generic in its arguments because write and flush take different ones. The counter is
        // captured by reference, so the choice is made at each call and not when the table is
        // built.
        const auto pick = [&writes](auto system, auto fault) {
            return [&writes, system, fault](auto... args) { return writes == 0 ? system(args...) : fault(args...); };
        };
        calls.write = pick(calls.write, failing.write);
        calls.flush = pick(calls.flush, failing.flush);
        // The close moves the counter on, and after testing it: the first close sees 0 and runs
        // the system's, the second sees 1 and runs the failing one. The capture copies calls.close
        // before the assignment replaces it, so the lambda doesn't call itself.
        calls.close = [&writes, system = calls.close, fault = failing.close](int fd) {
            return writes++ == 0 ? system(fd) : fault(fd);
        };
        const ScopedFileSystemCalls faults(calls);
        EXPECT_THROW(userFileWrite::createNewFile({root.path(), "qrstill"}, name, 3, bytesOf("content")),
                     FileSystemError);
        // Neither the half-written "still" nor the temporary file may remain.
        EXPECT_TRUE(filesIn(root.path()).isEmpty());
    }
}

TEST(UserFileWrite, RewriteNeverBringsBackAVanishedFileAndSkipsWithoutExchange)
{
    QTemporaryDir root;
    const QString path = root.path() + "/still";
    const userFileWrite::TempPlace temp{root.path(), "qrstill"};
    userFileWrite::replaceFile(path, bytesOf("old"));
    EXPECT_EQ(userFileWrite::rewriteExisting(temp, path, bytesOf("new")), userFileWrite::Rewrite::replaced);
    EXPECT_EQ(readText(path), "new");
    // Hard links work in these rounds, yet the answer is still notSupported: a link can't stand in
    // for an exchange with an existing file. The content stays "new" both times.
    for (const int error : {EINVAL, EOPNOTSUPP}) {
        const ScopedFileSystemCalls calls(test::withoutRenameFlags(error, 0));
        EXPECT_EQ(userFileWrite::rewriteExisting(temp, path, bytesOf("newer")), userFileWrite::Rewrite::notSupported);
        EXPECT_EQ(readText(path), "new");
    }
    // With the target gone, the rewrite has to report it and create nothing, neither the file nor
    // a lasting temporary.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(userFileWrite::rewriteExisting(temp, path, bytesOf("newer")), userFileWrite::Rewrite::vanished);
    EXPECT_TRUE(filesIn(root.path()).isEmpty());
}

TEST(UserFileWrite, FilesFollowTheUmask)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows keeps no owner, group and other bits: a file's mode is 0666 or, read-only, 0444";
#endif
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const ScopedUmask umask(mask);
        QTemporaryDir root;
        const QString replaced = root.path() + "/config.json";
        userFileWrite::replaceFile(replaced, bytesOf("x"));
        const QString created = userFileWrite::createNewFile(
            {root.path(), "qrstill"}, [&](int) { return root.path() + "/new"; }, 1, bytesOf("x"));
        // New files start from 0666 less the mask: 022 gives 0644, 077 gives 0600 and 002 gives
        // 0664.
        EXPECT_EQ(modeOf(replaced), 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(modeOf(created), 0666 & ~mask) << std::oct << mask;
        // A file replaced keeps what its owner set.
        ASSERT_EQ(::chmod(QFile::encodeName(replaced).constData(), 0600), 0);
        // The kept 0600 differs from the fresh modes 0644 and 0664, so masks 022 and 002 prove
        // that the old mode is carried over; under 077 both are 0600.
        userFileWrite::replaceFile(replaced, bytesOf("y"));
        EXPECT_EQ(modeOf(replaced), 0600);
    }
}

TEST(UserFileWrite, StaleTemporaryFilesOfAnEarlierRunAreRemoved)
{
    namespace fs = std::filesystem;
    QTemporaryDir root;
    const fs::path folder = root.path().toStdString();
    // The time is set after the file is closed, so creating it can't overwrite the wanted date. A
    // failed ASSERT in here leaves the lambda only, not the test.
    const auto make = [&](const char* name, fs::file_time_type time) {
        QFile file(root.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        fs::last_write_time(folder / name, time);
    };
    const fs::file_time_type start = userFileWrite::programStart();
    const fs::file_time_type before = start - std::chrono::hours(1);
    make(".qrstill-aB3xY9.part", before);                          // a killed run's
    // Has the right prefix and a valid suffix; its time after the start is all that protects it.
    make(".qrstill-Zz0000.part", start + std::chrono::seconds(1)); // this run's, being written
    make("20250404_101530.qrstill.gz", before);
    make(".other-aB3xY9.part", before);
    // Not the writer's pattern: the suffix is not six letters or digits.
    make(".qrstill-aB3xY.part", before);
    // Six characters, but the underscore is neither letter nor digit. These names are as old as
    // the removed file, so only the pattern saves them.
    make(".qrstill-aB3_Y9.part", before);
    make(".qrstill-notes.part", before);
    EXPECT_EQ(userFileWrite::removeStaleTempFiles({root.path(), "qrstill"}, start), 1);
    EXPECT_EQ(filesIn(root.path()),
              QStringList({".other-aB3xY9.part", ".qrstill-Zz0000.part", ".qrstill-aB3_Y9.part", ".qrstill-aB3xY.part",
                           ".qrstill-notes.part", "20250404_101530.qrstill.gz"}));
}

TEST(UserFileWrite, WhatAKilledWriteLeavesIsFoundByTheWritersPlace)
{
    QTemporaryDir root;
    const QString path = root.path() + "/config.json";
    const QStringList replaced =
        test::leaveAKilledWrite(root.path(), [&] { userFileWrite::replaceFile(path, bytesOf("{}")); });
    ASSERT_EQ(replaced.size(), 1);
    // replacePlace() has to give the same folder and prefix that replaceFile() used for its
    // temporary, or this finds nothing.
    EXPECT_EQ(userFileWrite::removeStaleTempFiles(userFileWrite::replacePlace(path), userFileWrite::programStart()), 1);

    const QStringList created = test::leaveAKilledWrite(root.path(), [&] {
        userFileWrite::createNewFile(
            {root.path(), "cube"}, [&](int) { return root.path() + "/a.cube"; }, 1, bytesOf("x"));
    });
    ASSERT_EQ(created.size(), 1);
    // A prefix test finds the temporaries of writers named after their files.
    EXPECT_EQ(userFileWrite::removeStaleTempFiles(
                  root.path(), [](std::string_view prefix) { return prefix.ends_with(".json"); },
                  userFileWrite::programStart()),
              0);
    // The sweep by ".json" left this file alone, since the prefix "cube" doesn't end that way;
    // naming its own prefix removes it.
    EXPECT_EQ(userFileWrite::removeStaleTempFiles({root.path(), "cube"}, userFileWrite::programStart()), 1);
    EXPECT_TRUE(filesIn(root.path()).isEmpty());
}

} // namespace
} // namespace qrw
