#include "qrw_renderer_opencl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::size_t threadCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

// Resident memory in KiB.
long residentKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

// One capture's CPU work: its 160 x 90 thumbnail and its full-size export.
void capture(const Bytes& frame)
{
    Bytes thumbnail(160 * 90 * 4);
    Bytes full(static_cast<std::size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(RenderThumbnail(frame.data(), FrameSize{kWidth, kHeight}, thumbnail.data(), FrameSize{160, 90},
                              qrw_rocl_pixfmt_uyvy_422, 0),
              qrw_rocl_res_ok);
    ASSERT_EQ(RenderThumbnail(frame.data(), FrameSize{kWidth, kHeight}, full.data(), FrameSize{kWidth, kHeight},
                              qrw_rocl_pixfmt_uyvy_422, 0),
              qrw_rocl_res_ok);
}

// 100 captures from eight long-lived worker threads, as the application's
// pool runs them: the threads of the process stay at the workers plus one
// team, and memory levels off.
TEST(ThumbnailSoak, HundredCapturesFromAPoolKeepOneTeam)
{
    const Bytes frame(static_cast<std::size_t>(kWidth) * kHeight * 2, 0x80);
    capture(frame); // the team exists from here on
    const std::size_t baseline = threadCount();

    constexpr int kWorkers = 8;
    constexpr int kCaptures = 100;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::latch allDone(kCaptures);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<long> residentAtTwenty{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = next++; i < kCaptures; i = next++) {
                capture(frame);
                if (++finished == 20) {
                    residentAtTwenty = residentKib();
                }
                allDone.count_down();
            }
            // Stay alive, as pool threads do, until the count is taken.
            released.wait();
        });
    }
    allDone.wait();
    const std::size_t during = threadCount();
    const long residentAtHundred = residentKib();
    release.set_value();
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_LE(during, baseline + kWorkers) << "a team per calling thread";
    EXPECT_LE(residentAtHundred, residentAtTwenty + 64 * 1024) << "KiB after 20 and after 100 captures";
}

} // namespace
