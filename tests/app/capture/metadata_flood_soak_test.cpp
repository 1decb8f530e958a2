// A sender that floods the receiver with metadata for half a minute while the
// UI thread spends a while on each message it shows: the process's memory
// levels off, because only the newest few messages wait for the UI thread.

#include "live_road_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace qrw::test {
namespace {

TEST_F(LiveRoadTest, AMetadataFloodLeavesMemoryLevel)
{
    discover({"Bars 576p50"});
    const NdiSource source = m_service->sourceAt(*indexOf("Bars 576p50"));
    auto captured = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto text = std::make_shared<std::string>("<ndi_tally on_program=\"true\" on_preview=\"false\"/>");
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureMetadata = [captured, text](NDIlib_recv_instance_t, NDIlib_metadata_frame_t* frame, std::uint32_t) {
        ++*captured;
        *frame = NDIlib_metadata_frame_t{};
        frame->length = static_cast<int>(text->size());
        frame->p_data = text->data();
        frame->timecode = static_cast<std::int64_t>(captured->load());
        return static_cast<std::uint32_t>(NDIlib_frame_type_metadata);
    };
    api.freeMetadata = [](NDIlib_recv_instance_t, const NDIlib_metadata_frame_t*) {};
    m_service->setCaptureApi(api);
    std::uint64_t shown = 0;
    m_service->startMetadataWorker(source, [&shown](const NdiMetadataMessage&) {
        // A view slower than the sender.
        std::this_thread::sleep_for(2ms);
        ++shown;
    });

    constexpr int kSamples = 6;
    constexpr auto kInterval = 5s;
    std::vector<double> resident;
    for (int i = 0; i < kSamples; ++i) {
        pumpUntil([] { return false; }, kInterval);
        resident.push_back(residentMiB());
    }
    bool stopped = false;
    m_service->stopMetadataWorker([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));

    ASSERT_GT(captured->load(), 100'000u) << "the sender flooded";
    EXPECT_LT(shown * 10, captured->load()) << "the view fell far behind";
    // After the first sample the flood adds no memory worth naming.
    const double settled = resident[1];
    const double highest = *std::max_element(resident.begin() + 1, resident.end());
    EXPECT_LT(highest - settled, 16.0) << "MiB: " << resident.front() << " .. " << resident.back();
}

} // namespace
} // namespace qrw::test
