/*
 * Checks that reading a file chosen by the user gives its bytes or a fitting error, and does not
 * hang or run on without end. A table covers files around the size limit, links, devices, folders
 * and missing names. FormatError stands for something that is there but not acceptable,
 * FileSystemError for what the system itself refused. A further test replaces one system call to
 * imitate a file that grows during the read.
 */
#include "app_errors.h"
#include "file_system_calls.h"
#include "support/symbolic_link.h"
#include "user_file_read.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace qrw {
namespace {

using ::testing::EndsWith;

// A failed assertion leaves only this helper, and the case then goes on with whatever is at the
// path.
void writeBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TEST(UserFileReader, ReadsOnlyRegularFilesWithinTheirBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    enum class Outcome { read, formatError, fileSystemError };
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        Outcome outcome;
        std::string text; // the bytes read, or the end of the error text
    };
    // The bound itself is allowed: 8 bytes are read, 9 are refused.
    const std::uint64_t bound = 8;
    const Case cases[] = {
        {"small file", [](const QString& p) { writeBytes(p, "{}"); }, Outcome::read, "{}"},
        {"empty file", [](const QString& p) { writeBytes(p, ""); }, Outcome::read, ""},
        {"at the bound", [](const QString& p) { writeBytes(p, "12345678"); }, Outcome::read, "12345678"},
#if !defined(_WIN32)
        // Windows: links and devices in FollowsALinkAndRefusesADevice; no FIFO lives in a folder there.
        {"link to a file",
         [&](const QString& p) {
             writeBytes(folder + "/target", "[1]");
             ASSERT_EQ(::symlink((folder + "/target").toUtf8().constData(), p.toUtf8().constData()), 0);
         },
         Outcome::read, "[1]"},
#endif
        {"one past the bound", [](const QString& p) { writeBytes(p, "123456789"); }, Outcome::formatError,
         " is larger than 8 bytes"},
#if !defined(_WIN32)
        // Opening a FIFO for reading would wait for a writer for good.
        {"FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(p.toUtf8().constData(), 0600), 0); }, Outcome::formatError,
         " is not a regular file"},
        // Reading it would never end.
        {"link to /dev/zero", [](const QString& p) { ASSERT_EQ(::symlink("/dev/zero", p.toUtf8().constData()), 0); },
         Outcome::formatError, " is not a regular file"},
#endif
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, Outcome::fileSystemError, "Is a directory"},
        {"missing", [](const QString&) {}, Outcome::fileSystemError, "No such file or directory"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case, so nothing made earlier is in the way and the folder needs no
        // clearing between cases.
        const QString path = folder + "/file" + QString::number(n++);
        c.make(path);
        try {
            const std::string bytes = UserFileReader::readAll(path, bound);
            // Each way out compares the outcome, so a case that succeeds where an error was
            // expected fails here, and one with the wrong kind of error fails in its handler.
            EXPECT_EQ(c.outcome, Outcome::read);
            EXPECT_EQ(bytes, c.text);
        } catch (const FormatError& e) {
            EXPECT_EQ(c.outcome, Outcome::formatError);
            EXPECT_EQ(std::string(e.what()), path.toStdString() + c.text);
        } catch (const FileSystemError& e) {
            EXPECT_EQ(c.outcome, Outcome::fileSystemError);
            // Only the end is compared, as it holds the system's reason; what stands before it is
            // left open.
            EXPECT_THAT(e.what(), EndsWith(c.text));
        }
    }
}

#if defined(_WIN32)
// A device opens by a name in any folder, and a link may lead to one; the
// reader takes neither for a file. A link to a file is followed.
TEST(UserFileReader, FollowsALinkAndRefusesADevice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.path() + "/NUL";
    try {
        UserFileReader::readAll(device, 8);
        ADD_FAILURE() << "read a device";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), QFile::encodeName(device).toStdString() + " is not a regular file");
    }

    writeBytes(dir.path() + "/target", "[1]");
    const QString toFile = dir.path() + "/link to a file";
    // Making a link may not be permitted to this user. The device check above needs no link, so it
    // has already run when the test is skipped here.
    if (const std::string why = test::makeSymbolicLink(dir.path() + "/target", toFile); !why.empty()) {
        GTEST_SKIP() << "no symbolic link: " << why;
    }
    EXPECT_EQ(UserFileReader::readAll(toFile, 8), "[1]");
    const QString toDevice = dir.path() + "/link to NUL";
    // An empty text means that the link was made; otherwise it holds the reason.
    ASSERT_EQ(test::makeSymbolicLink("\\\\.\\NUL", toDevice), "");
    EXPECT_THROW(UserFileReader::readAll(toDevice, 8), FormatError);
}
#endif

TEST(UserFileReader, AFileThatGrowsPastItsBoundIsCutOff)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/growing";
    writeBytes(path, std::string(64, 'x'));
    // The size seen at the open is small; the file has grown since.
    FileSystemCalls calls = FileSystemCalls::system();
    // The real call fills in everything, then the size is set to 4 while the file holds 64 bytes.
    // As 4 is within the bound of 16, a check of the reported size passes, and the refusal has to
    // come from counting the bytes while reading.
    calls.fstat = [](int fd, struct stat* info) {
        const int result = ::fstat(fd, info);
        info->st_size = 4;
        return result;
    };
    // Puts the changed calls in force for the rest of the test, so it must come after the file was
    // written and before it is read.
    const ScopedFileSystemCalls scoped(calls);
    try {
        UserFileReader::readAll(path, 16);
        ADD_FAILURE() << "read past its bound";
    } catch (const FormatError& e) {
        // The text is the same as for a file that is too large from the start, so callers need not
        // tell the two apart.
        EXPECT_EQ(std::string(e.what()), path.toStdString() + " is larger than 16 bytes");
    }
}

} // namespace
} // namespace qrw
