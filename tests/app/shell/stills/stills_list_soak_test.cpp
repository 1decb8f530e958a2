// A folder of 5,000 ordinary 1080p stills (each with its stored thumbnail)
// listed as the browser lists it: memory grows by what the list shows, not
// by the frames. Slow: every still is read once.

#include "still_road_fixture.h"

#include "selected_directory_state.h"
#include "still_file.h"
#include "stills_list_state.h"
#include "support/resident_memory.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace qrw::test {
namespace {

TEST(StillsListSoak, FiveThousandFullHdStillsCostTheirThumbnailsNotTheirFrames)
{
    constexpr int kStills = 5000;
    constexpr int kEarly = 1000;
    constexpr std::size_t kMB = 1 << 20;
    // The thumbnail (57,600 bytes) and the entry around it.
    constexpr std::size_t kPerStill = 80 * 1024;
    constexpr std::size_t kAboveEmpty = 400 * kMB;

    test::testApplication<QApplication>();
    QTemporaryDir documents;
    ReferenceFrame frame = twoColourUyvy(1920, 1080);
    frame.thumbnail = std::vector<std::uint8_t>(ReferenceFrame::kThumbnailBytes, 0x40);
    const QString first = writeReferenceFrameFile(documents.path(), QString("Soak"), frame);
    frame = {};
    const QString folder = QFileInfo(first).path();
    // The same still under many names: the disk holds one.
    for (int i = 1; i < kStills; ++i) {
        std::filesystem::create_hard_link(first.toStdString(),
                                          (folder + QStringLiteral("/still_%1.qrstill.gz").arg(i)).toStdString());
    }

    SelectedDirectoryState selection;
    StillsListState list(selection);
    const std::size_t empty = residentBytes();

    std::size_t early = 0;
    std::size_t peak = empty;
    std::size_t read = 0;
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> firstTile;
    const StateWatch watch = list.watchReads([&](const StillRead&) {
        peak = std::max(peak, residentBytes());
        if (!firstTile) {
            firstTile = std::chrono::steady_clock::now() - started;
        }
        if (++read == kEarly) {
            early = residentBytes();
        }
    });
    selection.set(folder);
    ASSERT_EQ(list.read().files.size(), static_cast<std::size_t>(kStills));
    // Every still read, as a view scrolled from end to end asks.
    list.want(list.read().files);
    ASSERT_TRUE(waitFor([&] { return !list.reading(); }, 30min));
    ASSERT_EQ(read, static_cast<std::size_t>(kStills));
    const std::size_t last = residentBytes();

    std::printf("first tile after %lld ms; resident above the empty list: %zu MB at %d stills, %zu MB at %d, "
                "peak %zu MB\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(*firstTile).count()),
                (early - empty) / kMB, kEarly, (last - empty) / kMB, kStills, (peak - empty) / kMB);
    EXPECT_LE(peak - empty, kAboveEmpty);
    EXPECT_LE(last - early, (kStills - kEarly) * kPerStill);
}

} // namespace
} // namespace qrw::test
