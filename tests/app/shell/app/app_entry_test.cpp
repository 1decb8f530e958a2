/*
 * Runs the application's start with a failure built in and checks what the user and the log get
 * from it. Each case prepares an installation folder and its file digests, then calls runApp with
 * a box function that records instead of showing and a service start that may throw. The start
 * must return 1, make the folder the working folder, show one box and write a fatal log entry.
 */
#include "app_entry.h"
#include "app_logger.h"
#include "install_check.h"
#include "app/core/views/widget_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace qrw {
namespace {

using ::testing::HasSubstr;

struct FailedStartCase {
    const char* name;
    // Install files written next to the test program before the start.
    std::vector<std::string> presentFiles;
    const char* serviceError; // null: the services start
    std::string boxText;
    // Only one case uses the program's own folder, so cases running at the same
    // time never share their install files.
    bool programFolder = false;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const FailedStartCase& c, std::ostream* out)
{
    *out << c.name;
}

// The order matters: the digests are built in it, and the expected box text names the missing
// files in it.
const std::vector<std::string> kInstallFiles = {"bin/libquarvo_renderer_opencl.so",
                                                "bin/qrw_renderer_opencl_program.cl", "bin/libndi.so.5"};

class FailedAppStartTest : public ::testing::TestWithParam<FailedStartCase> {};

// Each case runs in a process of its own: a start runs once.
TEST_P(FailedAppStartTest, LogsShowsTheBoxAndEndsWithAnError)
{
    const FailedStartCase& c = GetParam();
    QApplication& app = test::widgetApp();
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    const QString folder =
        c.programFolder ? QCoreApplication::applicationDirPath() : QDir(install.path()).canonicalPath();
    InstallFileDigests digests;
    for (const std::string& path : kInstallFiles) {
        const QString file = folder + "/" + QString::fromStdString(path);
        // The program's folder outlasts a run, so a file left from before would hide that it is
        // missing.
        QFile::remove(file);
        bool present = std::find(c.presentFiles.begin(), c.presentFiles.end(), path) != c.presentFiles.end();
        std::string digest(32, '0');
        if (present) {
            // Opening a QFile for writing creates no folders, so bin must exist first.
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(path));
            // Closing flushes the bytes; the digest is read back from the file on disk.
            out.close();
            digest = fileMd5Hex(file);
        }
        digests.emplace_back(path, digest);
    }
    // Started from elsewhere: the installation folder still becomes the working folder.
    QDir::setCurrent(QDir::tempPath());

    std::vector<std::pair<std::string, int>> boxes;
    bool servicesStarted = false;
    AppEntryOptions options;
    options.showBox = [&boxes](const std::string& text, int style) { boxes.emplace_back(text, style); };
    options.digests = digests;
    // With the program's own folder the option stays unset, and runApp has to arrive at that
    // folder by itself.
    if (!c.programFolder) {
        options.installFolder = folder;
    }
    options.startCaptureServices = [&servicesStarted, &c] {
        servicesStarted = true;
        if (c.serviceError != nullptr) {
            throw std::runtime_error(c.serviceError);
        }
    };

    EXPECT_EQ(runApp(app, options), 1);
    EXPECT_EQ(QDir::currentPath(), folder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, c.boxText);
    EXPECT_EQ(boxes[0].second, kStartFailureBoxStyle);
    // Missing files must end the start before the services are tried; a service error can only
    // come from services that were called.
    EXPECT_EQ(servicesStarted, c.serviceError != nullptr);

    // The fatal entry reached the log file.
    const QString logPath = AppLogger::instance().logFilePath();
    ASSERT_FALSE(logPath.isEmpty());
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string lines = log.readAll().toStdString();
    EXPECT_THAT(lines, HasSubstr("FATAL"));
    EXPECT_THAT(lines, HasSubstr(c.serviceError != nullptr ? c.serviceError : "corrupted or missing"));
}

// The case name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Starts, FailedAppStartTest,
                         ::testing::Values(FailedStartCase{"InstallFilesMissing",
                                                           {"bin/libquarvo_renderer_opencl.so"},
                                                           nullptr,
                                                           startFailureText({"bin/qrw_renderer_opencl_program.cl",
                                                                             "bin/libndi.so.5"}),
                                                           true},
                                           FailedStartCase{"ServicesFail", kInstallFiles, "Could not initialize NDI",
                                                           startErrorText("Could not initialize NDI")}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qrw
