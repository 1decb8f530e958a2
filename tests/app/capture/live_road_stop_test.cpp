#include "live_road_fixture.h"
#include "log_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qrw::test {
namespace {

// A stop asks the worker to end and looks once every interval whether it
// has; a worker that never reads "end" is killed once the rounds are spent.
TEST_F(LiveRoadTest, StopEndsWithinOnePollAndKillsAWorkerThatNeverEnds)
{
    LogRecorder log;
    const std::string killed = "NDI capture isolate did not end in time! Terminating forcefully.";
    const auto count = [&log](const std::string& text) {
        const auto lines = log.messages(LogServices::ndi);
        return std::count(lines.begin(), lines.end(), text);
    };
    // Rounds enough for any machine: a worker that reads "end" ends by itself.
    m_service->setStopBounds({10ms, 6000, NdiService::kRenderEndTimeout});
    discover({"Bars 576p50"});
    open("Bars 576p50");
    stopVideo();
    EXPECT_FALSE(m_service->isVideoWorkerRunning());
    EXPECT_EQ(count("Ended Video Isolate"), 1);
    EXPECT_EQ(count(killed), 0);

    // A capture call that hangs keeps the worker from reading "end".
    constexpr NdiService::StopBounds kBounds{20ms, 5, NdiService::kRenderEndTimeout};
    m_service->setStopBounds(kBounds);
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    auto release = std::make_shared<std::atomic<bool>>(false);
    api.captureVideo = [release](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t*, std::uint32_t) {
        while (!release->load()) {
            std::this_thread::sleep_for(5ms);
        }
        return static_cast<std::uint32_t>(NDIlib_frame_type_none);
    };
    m_service->setCaptureApi(api);
    open("Bars 576p50");
    const auto killBegan = Clock::now();
    stopVideo();
    // Every round waits its interval first, however fast the machine.
    EXPECT_GE(Clock::now() - killBegan, kBounds.pollRounds * kBounds.pollInterval);
    EXPECT_FALSE(m_service->isVideoWorkerRunning());
    EXPECT_EQ(count("Ended Video Isolate"), 1);
    EXPECT_EQ(count(killed), 1);
    EXPECT_EQ(log.levelOf(killed), LogLevel::warning);
    release->store(true);
}

} // namespace
} // namespace qrw::test
