// The facts this build embeds in the program, checked against what it staged.
#include "build_info.h"
#include "install_check.h"
#include "qt_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qrw {
namespace {

TEST(BuildInfo, factsOfThisBuild)
{
    test::testApp();
    EXPECT_EQ(appVersion(), "2.1.2-beta");
    EXPECT_TRUE(std::regex_match(std::string(sourceCommit()), std::regex("[0-9a-f]{40}")));
    const BuildInfo& info = BuildInfo::current();
    const std::string line = buildLine(info);
    EXPECT_EQ(line.rfind("AppVersion: 2.1.2-beta\n", 0), 0u);
    EXPECT_NE(line.find("GitCommit: " + std::string(sourceCommit()) + "\n"), std::string::npos);
    EXPECT_NE(line.find("BuildMode: release\n"), std::string::npos);
    // The renderer, its kernel source and the NDI runtime, each staged as the
    // digest says. The tests run in the installation folder.
    ASSERT_EQ(info.installFileDigests.size(), 3u) << installFileDigestsText(info.installFileDigests);
    for (const auto& [path, digest] : info.installFileDigests) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(std::regex_match(digest, std::regex("[0-9a-f]{32}")));
        const QString staged = QDir::currentPath() + "/" + QString::fromStdString(path);
        ASSERT_TRUE(QFile::exists(staged));
        EXPECT_EQ(fileMd5Hex(staged), digest);
    }
}

} // namespace
} // namespace qrw
