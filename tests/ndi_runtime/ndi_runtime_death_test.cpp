/*
 * Drives the NDI runtime into one API mistake after another and expects each to kill the process
 * with a matching line on stderr. A table pairs each misuse lambda with its expected message, and
 * a single test loops over the table with EXPECT_DEATH. The helpers connect a receiver to a known
 * source and pull a frame, so that a lambda can start from live handles. The misuse runs in a
 * child process, so whatever it leaves behind never reaches the runtime that the fixture shuts
 * down in the parent.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <functional>

#include "ndi_runtime_fixture.h"

namespace qrw::ndi::test {
namespace {

using NdiRuntimeDeathTest = NdiRuntimeTest;

struct MisuseCase {
    const char* what;
    // Takes the API as an argument because the fixture's api() is protected and the lambdas stand
    // outside the class.
    std::function<void(const NdiApi&)> misuse;
    const char* message; // GoogleTest's regular expression of the stderr line (no [] on Windows)
};

// Connects by URL, so no finder has to run first. The URL string and the source record die on
// return, so recvConnect must have finished with them by then. The caller owns the receiver.
NDIlib_recv_instance_t connectedReceiver(const NdiApi& api, const char* name)
{
    NDIlib_recv_create_v3_t settings{};
    settings.p_ndi_recv_name = name;
    NDIlib_recv_instance_t receiver = api.recvCreateV3(&settings);
    const SourceProfile& profile = *findSourceProfile("Bars 576p50");
    const std::string url = std::string(profile.address) + ":" + std::to_string(profile.port);
    const NDIlib_source_t source{nullptr, url.c_str()};
    api.recvConnect(receiver, &source);
    return receiver;
}

// Makes up to 20 captures of 200 ms, about four seconds at most; a status change uses up one of
// them. If no video comes, the record is returned all the same and the caller is not told.
NDIlib_video_frame_v2_t captured(const NdiApi& api, NDIlib_recv_instance_t receiver)
{
    NDIlib_video_frame_v2_t frame{};
    for (int i = 0; i < 20; ++i) {
        if (api.recvCaptureV3(receiver, &frame, nullptr, nullptr, 200) == NDIlib_frame_type_video)
            break;
    }
    return frame;
}

// Offers only the metadata slot, so no video frame is taken that would add to the outstanding
// items in the shutdown message.
NDIlib_metadata_frame_t capturedMetadata(const NdiApi& api, NDIlib_recv_instance_t receiver)
{
    NDIlib_metadata_frame_t frame{};
    for (int i = 0; i < 20; ++i) {
        if (api.recvCaptureV3(receiver, nullptr, nullptr, &frame, 200) == NDIlib_frame_type_metadata) {
            break;
        }
    }
    return frame;
}

const MisuseCase misuseCases[] = {
    {"video frame left at shutdown",
     [](const NdiApi& api) {
         // The name is read from offset 32 of a raw creation record.
         alignas(8) std::array<std::uint8_t, 40> record{};
         const char* name = "Raw Record Receiver";
         // Copies the pointer itself, not the text: on a 64-bit build it fills bytes 32 to 39, the
         // end of the record. A runtime that read the name elsewhere could not quote it in the
         // message.
         std::memcpy(record.data() + 32, &name, sizeof name);
         NDIlib_recv_instance_t receiver =
             api.recvCreateV3(reinterpret_cast<const NDIlib_recv_create_v3_t*>(record.data()));
         const SourceProfile& profile = *findSourceProfile("Bars 576p50");
         const std::string url = std::string(profile.address) + ":" + std::to_string(profile.port);
         const NDIlib_source_t source{nullptr, url.c_str()};
         api.recvConnect(receiver, &source);
         // The returned frame is dropped, so nothing can free it. The message must still name the
         // receiver although it is destroyed before the shutdown.
         captured(api, receiver);
         api.recvDestroy(receiver);
         api.destroy();
     },
     R"(NDIlib_destroy: still outstanding: 1 video frame\(s\) of receiver "Raw Record Receiver" not freed)"},
    {"metadata frame left at shutdown",
     [](const NdiApi& api) {
         NDIlib_recv_instance_t receiver = connectedReceiver(api, "Meta");
         capturedMetadata(api, receiver);
         api.recvDestroy(receiver);
         api.destroy();
     },
     R"(still outstanding: 1 metadata frame\(s\) of receiver "Meta" not freed)"},
    {"receiver and finder left at shutdown",
     [](const NdiApi& api) {
         connectedReceiver(api, "Forgotten");
         api.findCreate2(nullptr);
         api.destroy();
     },
     R"(still outstanding: 1 finder\(s\) not destroyed, receiver "Forgotten" not destroyed)"},
    {"video frame freed twice",
     [](const NdiApi& api) {
         NDIlib_recv_instance_t receiver = connectedReceiver(api, "Twice");
         const NDIlib_video_frame_v2_t frame = captured(api, receiver);
         api.recvFreeVideoV2(receiver, &frame);
         api.recvFreeVideoV2(receiver, &frame);
     },
     R"(NDIlib_recv_free_video_v2: data 0x\w+ is not an outstanding video frame)"},
    {"metadata freed as video",
     [](const NdiApi& api) {
         NDIlib_recv_instance_t receiver = connectedReceiver(api, "Mixed");
         const NDIlib_metadata_frame_t metadata = capturedMetadata(api, receiver);
         NDIlib_video_frame_v2_t video{};
         // Only the data pointer is carried over: it is a live buffer, but one handed out as
         // metadata.
         video.p_data = reinterpret_cast<std::uint8_t*>(metadata.p_data);
         api.recvFreeVideoV2(receiver, &video);
     },
     R"(NDIlib_recv_free_video_v2: data 0x\w+ is not an outstanding video frame)"},
    {"frame freed on another receiver",
     [](const NdiApi& api) {
         NDIlib_recv_instance_t receiver = connectedReceiver(api, "Owner");
         NDIlib_recv_instance_t other = connectedReceiver(api, "Other");
         const NDIlib_video_frame_v2_t frame = captured(api, receiver);
         api.recvFreeVideoV2(other, &frame);
     },
     R"(NDIlib_recv_free_video_v2: video frame 0x\w+ belongs to another receiver)"},
    {"capture after the receiver is destroyed",
     [](const NdiApi& api) {
         NDIlib_recv_instance_t receiver = connectedReceiver(api, "Gone");
         api.recvDestroy(receiver);
         NDIlib_video_frame_v2_t frame{};
         api.recvCaptureV3(receiver, &frame, nullptr, nullptr, 10);
     },
     R"(NDIlib_recv_capture_v3: receiver handle 0x\w+ was already destroyed)"},
    {"free after the receiver is destroyed",
     [](const NdiApi& api) {
         NDIlib_recv_instance_t receiver = connectedReceiver(api, "Gone");
         const NDIlib_video_frame_v2_t frame = captured(api, receiver);
         // Destroyed while its frame is still out. The message expected is about the handle, so
         // that check has to come before the one on the frame.
         api.recvDestroy(receiver);
         api.recvFreeVideoV2(receiver, &frame);
     },
     R"(NDIlib_recv_free_video_v2: receiver handle 0x\w+ was already destroyed)"},
    {"wait after the finder is destroyed",
     [](const NdiApi& api) {
         NDIlib_find_instance_t finder = api.findCreate2(nullptr);
         api.findDestroy(finder);
         api.findWaitForSources(finder, 10);
     },
     R"(NDIlib_find_wait_for_sources: finder handle 0x\w+ was already destroyed)"},
    {"finder destroyed twice",
     [](const NdiApi& api) {
         NDIlib_find_instance_t finder = api.findCreate2(nullptr);
         api.findDestroy(finder);
         api.findDestroy(finder);
     },
     R"(NDIlib_find_destroy: finder handle 0x\w+ was already destroyed)"},
    {"receiver handle that was never created",
     [](const NdiApi& api) {
         int notAHandle = 0;
         api.recvConnect(&notAHandle, nullptr);
     },
     R"(NDIlib_recv_connect: receiver handle 0x\w+ was never created)"},
    {"finder handle used as a receiver",
     [](const NdiApi& api) {
         NDIlib_find_instance_t finder = api.findCreate2(nullptr);
         // Both handle types convert without a cast, so the compiler accepts the swap. The pattern
         // stops after "was" and so leaves the stated reason open.
         api.recvDestroy(finder);
     },
     R"(NDIlib_recv_destroy: receiver handle 0x\w+ was)"},
};

TEST_F(NdiRuntimeDeathTest, misuseAbortsNamingTheFault)
{
    // In this style the child runs the test program afresh up to the chosen death statement, SetUp
    // included, instead of continuing from a fork that would lack the runtime's other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const MisuseCase& c : misuseCases) {
        EXPECT_DEATH(c.misuse(api()), c.message) << c.what;
    }
}

} // namespace
} // namespace qrw::ndi::test
