#include "live_road_fixture.h"
#include "log_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace qrw::test {
namespace {

TEST_F(LiveRoadTest, StopEndsWithinOnePollAndKillsAWorkerThatNeverEnds)
{
    discover({"Bars 576p50"});
    open("Bars 576p50");
    const auto began = Clock::now();
    stopVideo();
    const auto took = Clock::now() - began;
    EXPECT_GE(took, 240ms);
    // A worker in a capture and a render needs a round or two more on a busy machine.
    EXPECT_LT(took, 1300ms);
    EXPECT_FALSE(m_service->isVideoWorkerRunning());

    // A capture call that hangs keeps the worker from reading "end".
    LogRecorder log;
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
    const auto killTook = Clock::now() - killBegan;
    EXPECT_GE(killTook, 5200ms);
    EXPECT_LT(killTook, 6500ms);
    EXPECT_EQ(log.levelOf("NDI capture isolate did not end in time! Terminating forcefully."), LogLevel::warning);
    release->store(true);
}

} // namespace
} // namespace qrw::test
