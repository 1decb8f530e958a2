#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ndi_api.h"
#include "source_profile.h"

namespace qrw::ndi::test {

// Starts the runtime for each test and shuts it down afterwards; the
// shutdown aborts if a test left a handle or frame behind.
class NdiRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api().initialize()); }
    void TearDown() override { api().destroy(); }

    static const NdiApi& api() { return NdiApi::instance(); }

    static NDIlib_recv_instance_t createReceiver(const char* name)
    {
        NDIlib_recv_create_v3_t settings{};
        settings.color_format = NDIlib_recv_color_format_UYVY_BGRA;
        settings.bandwidth = NDIlib_recv_bandwidth_highest;
        settings.allow_video_fields = false;
        settings.p_ndi_recv_name = name;
        return api().recvCreateV3(&settings);
    }

    static std::string urlOf(const SourceProfile& profile)
    {
        return std::string(profile.address) + ":" + std::to_string(profile.port);
    }

    // Connects by URL, so sources of the later wave need no discovery.
    static void connectTo(NDIlib_recv_instance_t receiver, const SourceProfile& profile)
    {
        const std::string url = urlOf(profile);
        const NDIlib_source_t source{nullptr, url.c_str()};
        api().recvConnect(receiver, &source);
    }

    // Captures until a video frame arrives; false if none came in time.
    static bool captureVideo(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t& frame,
                             std::chrono::milliseconds within = std::chrono::milliseconds(3000))
    {
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            if (api().recvCaptureV3(receiver, &frame, nullptr, nullptr, 200) == NDIlib_frame_type_video) {
                return true;
            }
        }
        return false;
    }
};

} // namespace qrw::ndi::test
