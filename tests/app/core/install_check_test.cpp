/*
 * Checks the comparison of installed files with the digests a build carries. The fixture lays out
 * three small files in a temporary folder and computes their digests; a case then damages files or
 * digests, and verifyInstallFiles answers through its return value, the log and the box callback.
 * The callback records its calls in a list instead of showing a box. The last test covers the
 * parser that turns JSON texts into digests and a toolkit version.
 */
#include "app_errors.h"
#include "app_logger.h"
#include "build_info.h"
#include "install_check.h"
#include "qt_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrw {
namespace {

// Members are public: the damage of each case works on the fixture.
class InstallCheckTest : public ::testing::Test {
public:
    // The digests are taken from the same contents that were just written, so the folder starts
    // out intact. Their order is also the order in which failed files are named.
    InstallCheckTest()
    {
        QDir().mkpath(folder.path() + "/bin");
        put("bin/libquarvo_renderer_opencl.so", "renderer");
        put("bin/qrw_renderer_opencl_program.cl", "kernel");
        put("bin/libndi.so.5", "ndi");
        digests = {{"bin/libquarvo_renderer_opencl.so", md5Of("renderer")},
                   {"bin/qrw_renderer_opencl_program.cl", md5Of("kernel")},
                   {"bin/libndi.so.5", md5Of("ndi")}};
    }

    // Opening with WriteOnly empties an existing file, so this also serves to damage or restore
    // one. The folder must already exist. A failed ASSERT leaves only this function, not the
    // calling test.
    void put(const std::string& path, const std::string& content)
    {
        QFile file(folder.path() + "/" + QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
    }

    // Hashes through fileMd5Hex itself, so digests made here say nothing about the algorithm;
    // md5IsLowerCaseHex pins that with known values. The probe lies outside bin and is overwritten
    // on each call.
    std::string md5Of(const std::string& content)
    {
        put("probe", content);
        return fileMd5Hex(folder.path() + "/probe");
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& e : logger.entries()) {
            out.push_back(e->message);
        }
        return out;
    }

    // Members are built in this order: events has to exist before the logger that is given it.
    QTemporaryDir folder;
    AppEvents events;
    AppLogger logger{events, "build line\n"};
    InstallFileDigests digests;
    std::vector<std::pair<std::string, int>> boxes;
    StartFailureBox box = [this](const std::string& text, int style) { boxes.emplace_back(text, style); };
};

TEST_F(InstallCheckTest, md5IsLowerCaseHex)
{
    EXPECT_EQ(md5Of(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Of("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(InstallCheckTest, verdictsAndFailureText)
{
    struct Case {
        const char* name;
        std::function<void(InstallCheckTest&)> damage;
        std::vector<std::string> failed; // empty: the check passes
    };
    const std::vector<Case> cases = {
        {"all present and unchanged", [](InstallCheckTest&) {}, {}},
        {"kernel missing and runtime changed",
         [](InstallCheckTest& t) {
             QFile::remove(t.folder.path() + "/bin/qrw_renderer_opencl_program.cl");
             t.put("bin/libndi.so.5", "ndi, patched");
         },
         {"bin/qrw_renderer_opencl_program.cl", "bin/libndi.so.5"}},
        {"upper-case digest never matches",
         [](InstallCheckTest& t) {
             // Digests are compared as text, so the same hexadecimal value in capitals counts as a
             // mismatch.
             for (auto& c : t.digests[0].second) {
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
         },
         {"bin/libquarvo_renderer_opencl.so"}},
    };
    // The cases share one logger whose entries pile up, so only the last entry is looked at.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallCheckTest& t = *this;
        const InstallFileDigests original = digests;
        c.damage(t);
        boxes.clear();
        const bool passed = verifyInstallFiles(logger, digests, folder.path(), box);
        EXPECT_EQ(passed, c.failed.empty());
        EXPECT_EQ(logger.entries().back()->level, passed ? LogLevel::success : LogLevel::fatal);
        if (passed) {
            EXPECT_EQ(logger.entries().back()->message, "File integrity check passed.");
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].second, 16);
            EXPECT_EQ(boxes[0].first, startFailureText(c.failed));
            // Only the beginning is compared, which lets the log entry go on after the text shown
            // in the box.
            EXPECT_EQ(logger.entries().back()->message.rfind(startFailureText(c.failed), 0), 0u);
        }
        // Restore for the next case.
        digests = original;
        // No case touches the renderer file, so it is not rewritten; a new case that damages it
        // must restore it here.
        put("bin/qrw_renderer_opencl_program.cl", "kernel");
        put("bin/libndi.so.5", "ndi");
    }
    EXPECT_EQ(startFailureText({"bin/a", "bin/b"}), "The following files are corrupted or missing:\nbin/a\nbin/b\n"
                                                    "Please UNINSTALL and then reinstall the application.\n"
                                                    "Reinstalling without uninstalling first may not fix the issue.");
}

TEST_F(InstallCheckTest, noDigestsIsAFailureWithoutABox)
{
    // With nothing to compare against, the check fails but logs only a warning.
    EXPECT_FALSE(verifyInstallFiles(logger, {}, folder.path(), box));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"build line\n", "Checking file integrity...", "No file hashes found."}));
    EXPECT_EQ(logger.entries().back()->level, LogLevel::warning);
}

TEST_F(InstallCheckTest, unreadableFileIsNotCaught)
{
    // A folder at the file's path exists but cannot be read as a file. That raises an error
    // instead of adding the path to the corrupted files.
    QDir().mkpath(folder.path() + "/bin/libndi.so.5.dir");
    digests = {{"bin/libndi.so.5.dir", md5Of("ndi")}};
    EXPECT_THROW(verifyInstallFiles(logger, digests, folder.path(), box), FileSystemError);
}

TEST(BuildInfo, parsesItsEmbeddedTexts)
{
    const BuildInfo info = BuildInfo::parse(R"({"bin/b":"22","bin/a":"11"})", R"({"toolkitVersion":"6.4.2"})");
    EXPECT_EQ(info.installFileDigests, (InstallFileDigests{{"bin/b", "22"}, {"bin/a", "11"}})) << "in map order";
    EXPECT_EQ(installFileDigestsText(info.installFileDigests), "{bin/b: 22, bin/a: 11}");
    EXPECT_EQ(info.toolkitVersion, "6.4.2");
    // The exception is caught by hand because its text is checked too; the failure line runs only
    // when parse accepts the number.
    try {
        BuildInfo::parse(R"({"bin/a":5})", "{}");
        ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "Value is not a string: 5");
    }
}

} // namespace
} // namespace qrw
