#include "program_build_lock.h"

#include "temp_working_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qrw::renderer {
namespace {

namespace fs = std::filesystem;
using testing::TempWorkingFolder;

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

#if defined(_WIN32)
// Windows locks a file range per handle: another handle of the file, as
// another process has, cannot take the range until the holder lets go.
TEST(ProgramBuildLock, AnotherHandleOfTheFileWaitsUntilTheHolderLetsGo)
{
    TempWorkingFolder folder;
    const fs::path lockFile = fs::current_path() / "build.lock";
    const auto tryLock = [&] {
        HANDLE other = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(other, INVALID_HANDLE_VALUE);
        OVERLAPPED firstByte{};
        const bool locked =
            ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &firstByte) != FALSE;
        ::CloseHandle(other);
        return locked;
    };
    {
        const ProgramBuildLock lock(lockFile);
        ASSERT_TRUE(lock.holdsFileLock());
        EXPECT_FALSE(tryLock());
    }
    EXPECT_TRUE(tryLock());
}
#else
// The child holds the lock until told to go, and leaves a mark just before it
// lets go: a parent that gets the lock without the mark got in too early.
TEST(ProgramBuildLock, AnotherProcessWaitsUntilTheHolderLetsGo)
{
    TempWorkingFolder folder;
    const fs::path lockFile = fs::current_path() / "build.lock";
    const fs::path mark = fs::current_path() / "released";
    int held[2];
    int go[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(go), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 1;
        {
            const ProgramBuildLock lock(lockFile);
            char byte = lock.holdsFileLock() ? 'y' : 'n';
            if (::write(held[1], &byte, 1) == 1 && ::read(go[0], &byte, 1) == 1) {
                std::ofstream(mark) << "x";
                status = 0;
            }
        }
        ::_exit(status);
    }

    char answer = 0;
    ASSERT_EQ(::read(held[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    bool markSeen = false;
    bool fileLock = false;
    std::thread waiter([&] {
        const ProgramBuildLock lock(lockFile);
        fileLock = lock.holdsFileLock();
        markSeen = fs::exists(mark);
    });
    const char byte = 'g';
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    waiter.join();
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fileLock);
    EXPECT_TRUE(markSeen);
    for (int fd : {held[0], held[1], go[0], go[1]}) {
        ::close(fd);
    }

    struct stat info {};
    ASSERT_EQ(::stat(lockFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

// Someone else's link or folder at the lock's name: nothing is created,
// written or locked through it, and the build still goes ahead.
TEST(ProgramBuildLock, WhatIsNotAPlainFileOfOursIsLeftAlone)
{
    TempWorkingFolder folder;
    const fs::path here = fs::current_path();
    struct Case {
        const char* name;
        void (*place)(const fs::path& lockFile, const fs::path& target);
        bool targetExists;
        bool link;
    };
    const Case cases[] = {
        {"link to a file",
         [](const fs::path& lockFile, const fs::path& target) {
             std::ofstream(target) << "keep";
             fs::create_symlink(target, lockFile);
         },
         true, true},
        {"link to nothing",
         [](const fs::path& lockFile, const fs::path& target) { fs::create_symlink(target, lockFile); }, false, true},
        {"folder", [](const fs::path& lockFile, const fs::path&) { fs::create_directory(lockFile); }, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
#if defined(_WIN32)
        // Making a link takes a privilege on Windows that a test cannot count on.
        if (c.link) {
            continue;
        }
#endif
        SCOPED_TRACE(c.name);
        const fs::path lockFile = here / ("lock" + std::to_string(index));
        const fs::path target = here / ("target" + std::to_string(index));
        ++index;
        c.place(lockFile, target);
        {
            const ProgramBuildLock lock(lockFile);
            EXPECT_FALSE(lock.holdsFileLock());
        }
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(readText(target), "keep");
        }
    }
}

} // namespace
} // namespace qrw::renderer
