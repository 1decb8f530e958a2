// The runtime when memory runs out inside it: each C call answers as a
// failing runtime does (no frame) instead of letting the exception out,
// and frames come again once memory is back.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ndi_runtime_fixture.h"

namespace {

// Requests of this size and more fail while set; the runtime's frame
// buffers are of that size, the test's own allocations are smaller.
std::atomic<std::size_t> failFrom{SIZE_MAX};
// Requests of a frame's size (2 MB and more) so far.
std::atomic<int> frameSizedRequests{0};

void* allocate(std::size_t bytes)
{
    if (bytes >= (2u << 20))
        frameSizedRequests.fetch_add(1, std::memory_order_relaxed);
    if (bytes >= failFrom.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}

} // namespace

// The replacements pair malloc with free; the compiler sees only the names.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t bytes)
{
    return allocate(bytes);
}
void* operator new[](std::size_t bytes)
{
    return allocate(bytes);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace qrw::ndi::test {
namespace {

using NdiRuntimeAllocation = NdiRuntimeTest;

TEST_F(NdiRuntimeAllocation, aFailedFrameAllocationIsNoFrameAndCaptureGoesOn)
{
    const SourceProfile* big = nullptr;
    for (const SourceProfile& profile : sourceCatalogue()) {
        if (profile.sendsVideo && profile.width >= 1920 && big == nullptr)
            big = &profile;
    }
    ASSERT_NE(big, nullptr);
    NDIlib_recv_instance_t receiver = createReceiver("Out Of Memory");
    connectTo(receiver, *big);
    // Held while memory fails, so the next frame cannot take its memory.
    NDIlib_video_frame_v2_t held{};
    ASSERT_TRUE(captureVideo(receiver, held));
    NDIlib_video_frame_v2_t frame{};

    failFrom.store(2u << 20);
    int none = 0;
    for (int i = 0; i < 20; ++i) {
        frame = NDIlib_video_frame_v2_t{};
        const std::uint32_t type = api().recvCaptureV3(receiver, &frame, nullptr, nullptr, 100);
        ASSERT_NE(type, static_cast<std::uint32_t>(NDIlib_frame_type_video)) << "a frame without its memory";
        if (type == NDIlib_frame_type_none) {
            ++none;
            EXPECT_EQ(frame.p_data, nullptr);
        }
    }
    EXPECT_GT(none, 0);

    failFrom.store(SIZE_MAX);
    api().recvFreeVideoV2(receiver, &held);
    ASSERT_TRUE(captureVideo(receiver, frame));
    EXPECT_EQ(frame.xres, big->width);
    api().recvFreeVideoV2(receiver, &frame);
    api().recvDestroy(receiver);
}

// A frame's memory fresh from the system would fault its pages in on the
// capturing thread every frame: the receiver hands a freed frame's memory to
// its next frame of that size.
TEST_F(NdiRuntimeAllocation, framesOfOneSizeReuseTheMemoryOfTheFreedFrame)
{
    const SourceProfile* big = nullptr;
    for (const SourceProfile& profile : sourceCatalogue()) {
        if (profile.sendsVideo && profile.width >= 1920 && big == nullptr)
            big = &profile;
    }
    ASSERT_NE(big, nullptr);
    NDIlib_recv_instance_t receiver = createReceiver("Reuse");
    connectTo(receiver, *big);
    NDIlib_video_frame_v2_t frame{};
    ASSERT_TRUE(captureVideo(receiver, frame)); // the source's still picture is drawn too
    api().recvFreeVideoV2(receiver, &frame);
    const int before = frameSizedRequests.load();
    for (int i = 0; i < 4; ++i) {
        frame = NDIlib_video_frame_v2_t{};
        ASSERT_TRUE(captureVideo(receiver, frame));
        EXPECT_EQ(frame.xres, big->width);
        api().recvFreeVideoV2(receiver, &frame);
    }
    EXPECT_EQ(frameSizedRequests.load() - before, 0);
    api().recvDestroy(receiver);
}

} // namespace
} // namespace qrw::ndi::test
