#include "native_buffer_pool.h"

#include <in_place_alignment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace qrw {
namespace {

constexpr std::size_t kPicture = 1920 * 1080 * 4;
constexpr std::size_t kWaveform = 580 * 256 * 4;

TEST(NativeBufferPool, HandsOutAReleasedBufferOnlyForItsOwnSize)
{
    NativeBufferPool pool;
    std::uint8_t* picture = pool.acquire(kPicture);
    ASSERT_NE(picture, nullptr);
    pool.release(picture);
    std::uint8_t* waveform = pool.acquire(kWaveform);
    EXPECT_NE(waveform, picture) << "a spare must not serve another size";
    EXPECT_EQ(pool.acquire(kPicture), picture) << "the spare of the same size is reused";
    EXPECT_EQ(pool.spareCount(), 0u);
    EXPECT_EQ(pool.outstandingCount(), 2u);
    pool.release(picture);
    pool.release(waveform);
}

// A CPU device renders into memory on this alignment in place; memory off it costs a copy.
TEST(NativeBufferPool, HandsOutMemoryOnTheInPlaceAlignment)
{
    NativeBufferPool pool;
    std::vector<std::uint8_t*> out;
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{100}, kWaveform, kPicture + 3, kPicture}) {
        std::uint8_t* buffer = pool.acquire(bytes);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % inPlaceAlignment, 0u) << bytes << " bytes";
        out.push_back(buffer);
    }
    for (std::uint8_t* buffer : out) {
        pool.release(buffer);
    }
    // A spare handed out again is the same memory, so it keeps the alignment.
    std::uint8_t* again = pool.acquire(kPicture);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % inPlaceAlignment, 0u);
    pool.release(again);
}

TEST(NativeBufferPool, NeverHandsOutABufferThatIsStillOut)
{
    NativeBufferPool pool;
    std::set<std::uint8_t*> out;
    // Frames of a road: each takes three buffers, and the oldest frame's go back.
    std::vector<std::vector<std::uint8_t*>> frames;
    for (int frame = 0; frame < 40; ++frame) {
        std::vector<std::uint8_t*> buffers;
        for (const std::size_t bytes : {kPicture, kPicture, kWaveform}) {
            std::uint8_t* buffer = pool.acquire(bytes);
            ASSERT_TRUE(out.insert(buffer).second) << "frame " << frame << " got a buffer still out";
            buffers.push_back(buffer);
        }
        frames.push_back(buffers);
        if (frames.size() > 3) {
            for (std::uint8_t* buffer : frames.front()) {
                out.erase(buffer);
                pool.release(buffer);
            }
            frames.erase(frames.begin());
        }
    }
    EXPECT_EQ(pool.outstandingCount(), out.size());
    for (const auto& buffers : frames) {
        for (std::uint8_t* buffer : buffers) {
            pool.release(buffer);
        }
    }
}

TEST(NativeBufferPool, KeepsFewSparesAndDropsIdleOnes)
{
    struct Case {
        const char* what;
        int released;      // buffers of kPicture given back together
        int laterRequests; // then this many requests of kWaveform, each given back
        std::size_t pictureSpares;
    };
    const Case cases[] = {
        {"a burst is capped", 12, 0,
         std::min(NativeBufferPool::kMaxSparePerSize, NativeBufferPool::kSpareFramesOfLargest)},
        {"spares survive a short gap", 3, static_cast<int>(NativeBufferPool::kIdleRequests) - 1, 3},
        {"idle spares go back to the system", 3, static_cast<int>(NativeBufferPool::kIdleRequests) + 1, 0},
    };
    for (const Case& c : cases) {
        NativeBufferPool pool;
        std::vector<std::uint8_t*> buffers;
        for (int i = 0; i < c.released; ++i) {
            buffers.push_back(pool.acquire(kPicture));
        }
        for (std::uint8_t* buffer : buffers) {
            pool.release(buffer);
        }
        for (int i = 0; i < c.laterRequests; ++i) {
            pool.release(pool.acquire(kWaveform));
        }
        const std::size_t waveformSpares = c.laterRequests > 0 ? 1 : 0;
        EXPECT_EQ(pool.spareCount(), c.pictureSpares + waveformSpares) << c.what;
        pool.trim();
        EXPECT_EQ(pool.spareCount(), 0u) << c.what;
    }
}

// Sources that change every fraction of a second: each brings sizes of its
// own, and what the last ones left behind must not add up.
TEST(NativeBufferPool, SparesFollowTheSizesStillAskedForAndStayWithinTheirBytes)
{
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{};
    NativeBufferPool pool([&now] { return now; });
    const auto roundTrip = [&pool](std::size_t bytes, int count) {
        std::vector<std::uint8_t*> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(pool.acquire(bytes));
        }
        for (std::uint8_t* buffer : out) {
            pool.release(buffer);
        }
    };
    constexpr std::size_t kUhd = 3840 * 2160 * 4;
    // Many sizes in quick succession, each leaving spares.
    for (std::size_t i = 0; i < 40; ++i) {
        roundTrip(kPicture + i * 4096, 4);
        now += 100ms;
        EXPECT_LE(pool.spareBytes(), NativeBufferPool::kSpareFramesOfLargest * (kPicture + i * 4096)) << i;
    }
    roundTrip(kUhd, 3);
    EXPECT_LE(pool.spareBytes(), NativeBufferPool::kSpareFramesOfLargest * kUhd);
    EXPECT_GE(pool.spareBytes(), 3 * kUhd) << "the size in use keeps its spares";

    // Only the small size is asked for now: once the large one is idle, its
    // spares go, and the bound follows the small size.
    now += NativeBufferPool::kIdleTime + 1ms;
    roundTrip(kWaveform, 2);
    EXPECT_EQ(pool.spareBytes(), 2 * kWaveform);

    // A buffer of an idle size that comes back late is not kept either.
    std::uint8_t* late = pool.acquire(kUhd);
    now += NativeBufferPool::kIdleTime + 1ms;
    pool.release(late);
    EXPECT_EQ(pool.spareBytes(), 0u) << "the waveform size went idle too";
    EXPECT_EQ(pool.outstandingCount(), 0u);
}

TEST(NativeBufferPool, ToleratesNullRepeatedAndForeignReleases)
{
    NativeBufferPool pool;
    pool.release(nullptr);
    std::uint8_t* buffer = pool.acquire(0);
    ASSERT_NE(buffer, nullptr) << "an empty request still gets a buffer";
    pool.release(buffer);
    pool.release(buffer); // already back: not kept twice, not freed
    EXPECT_EQ(pool.spareCount(), 1u);
    std::uint8_t* first = pool.acquire(1);
    std::uint8_t* second = pool.acquire(1);
    EXPECT_EQ(first, buffer);
    EXPECT_NE(second, buffer) << "a buffer released twice is handed out once";
    pool.release(first);
    pool.release(second);
    pool.trim();
    // Memory of plain malloc (a buffer from before the pool) is freed, not kept.
    pool.release(std::malloc(64));
    EXPECT_EQ(pool.spareCount(), 0u);
}

} // namespace
} // namespace qrw
