// Windows takes the user's folders from the profile, where the HOME that a
// test program is given does not reach: a program linked with this keeps its
// documents and application folders under that home instead (QRW_TEST_HOME,
// laid out as the XDG folders of a Linux home), never in the profile that
// the programs of a run share.

#include "known_folders.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class TestHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // With its drive, which a later change of the working folder would change.
        const QString home = QFileInfo(QStringLiteral(QRW_TEST_HOME)).absoluteFilePath();
        m_places.emplace(qrw::knownFolders::Places{home + "/Documents", home + "/.config/Quarvo",
                                                   home + "/.local/share/Quarvo"});
    }
    void TearDown() override { m_places.reset(); }

private:
    std::optional<qrw::knownFolders::ScopedPlaces> m_places;
};

[[maybe_unused]] ::testing::Environment* const kTestHome = ::testing::AddGlobalTestEnvironment(new TestHome);

} // namespace
