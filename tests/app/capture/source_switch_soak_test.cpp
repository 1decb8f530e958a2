// Ten minutes of switching among the stand-in's sources every 0.4 s, each
// with frames of its own size: the process's memory levels off within
// 100 MB of what one steady 2160p source holds, because the buffer pool lets
// go of sizes nobody asks for any more and bounds its spares in bytes, and
// the C library gives freed frame-sized blocks back (large_blocks.h).

#include "live_road_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qrw::test {
namespace {

// The highest resident memory seen while the event loop runs for `span`.
double highestWhile(std::chrono::milliseconds span, const std::function<void()>& step = {},
                    std::chrono::milliseconds every = 400ms)
{
    double highest = residentMiB();
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        pumpUntil([] { return false; }, every);
        if (step) {
            step();
        }
        highest = std::max(highest, residentMiB());
    }
    return highest;
}

TEST_F(LiveRoadTest, SwitchingSourcesLevelsOffNearOneSteadyLargeSource)
{
    const std::vector<std::string> names = {"Bars 1080p59.94", "Bars 576p50",  "Alpha 720p50",
                                            "Bars 2160p29.97", "NV12 1080p30", "I420 1080p25"};
    discover(names);

    open("Bars 2160p29.97");
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 3; }));
    highestWhile(30s);
    const double steady = highestWhile(30s);
    stopVideo();

    std::size_t next = 0;
    const auto switchSource = [&] {
        stopVideo();
        open(names[next++ % names.size()]);
    };
    std::vector<double> minutes;
    for (int minute = 0; minute < 10; ++minute) {
        minutes.push_back(highestWhile(60s, switchSource));
    }
    stopVideo();
    EXPECT_GT(next, 600u) << "switched every 0.4 s or so";
    const double late = *std::max_element(minutes.begin() + 5, minutes.end());
    const double early = *std::max_element(minutes.begin(), minutes.begin() + 5);
    EXPECT_LT(late, steady + 100.0) << "MiB; one steady 2160p source: " << steady;
    EXPECT_LT(late, early + 32.0) << "MiB: the second five minutes grew past the first";
}

} // namespace
} // namespace qrw::test
