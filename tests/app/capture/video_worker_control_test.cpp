#include "buffer_ledger.h"
#include "frame_statistics.h"
#include "metadata_worker.h"
#include "native_buffer.h"
#include "ndi_timecode.h"
#include "video_worker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using Map = WorkerMessage::Map;

WorkerMessage mapOf(std::initializer_list<std::pair<const std::string, WorkerMessage>> entries)
{
    Map map;
    for (const auto& [key, value] : entries) {
        map.emplace(key, value);
    }
    return WorkerMessage::map(std::move(map));
}

WorkerMessage real(double v)
{
    return WorkerMessage::real(v);
}

WorkerMessage peaking(WorkerMessage enabled, WorkerMessage threshold, WorkerMessage color, WorkerMessage method,
                      std::optional<WorkerMessage> gain)
{
    Map inner;
    inner.emplace("enabled", enabled);
    inner.emplace("threshold", threshold);
    inner.emplace("color", color);
    inner.emplace("edgeDetectionMethod", method);
    if (gain) {
        inner.emplace("gain", *gain);
    }
    return mapOf({{"peaking", WorkerMessage::map(std::move(inner))}});
}

struct ControlCase {
    const char* name;
    WorkerMessage message;
    std::function<void(VideoWorkerState&)> expect; // applied to the initial state to give the expected one
};

TEST(VideoWorkerControl, AcceptsExactShapesOnly)
{
    const auto edge = [](int i) { return WorkerMessage::enumValue(kEdgeDetectionEnum, i); };
    const std::vector<ControlCase> cases = {
        {"mask with doubles",
         mapOf({{"mTop", real(10.0)},
                {"mLeft", real(20.0)},
                {"mWidth", real(30.0)},
                {"mHeight", real(40.0)},
                {"mActive", WorkerMessage::boolean(true)}}),
         [](VideoWorkerState& s) {
             s.render.maskRect = {20, 10, 50, 50};
             s.render.maskActive = true;
         }},
        {"mask with an integer top",
         mapOf({{"mTop", WorkerMessage::integer(10)},
                {"mLeft", real(20.0)},
                {"mWidth", real(30.0)},
                {"mHeight", real(40.0)},
                {"mActive", WorkerMessage::boolean(true)}}),
         [](VideoWorkerState&) {}},
        {"mask without active",
         mapOf({{"mTop", real(10.0)}, {"mLeft", real(20.0)}, {"mWidth", real(30.0)}, {"mHeight", real(40.0)}}),
         [](VideoWorkerState&) {}},
        {"peaking complete",
         peaking(WorkerMessage::boolean(true), real(0.5), WorkerMessage::integer(0xFFFF0000), edge(1), real(2.0)),
         [](VideoWorkerState& s) {
             s.render.peakingEnabled = true;
             s.render.peakingThreshold = 0.5;
             s.render.peakingColor = 0xFFFF0000u;
             s.render.edgeDetectionMethod = qrw_rocl_edgedet_laplacian;
             s.render.peakingGain = 2.0;
         }},
        {"peaking without gain",
         peaking(WorkerMessage::boolean(true), real(0.5), WorkerMessage::integer(1), edge(1), std::nullopt),
         [](VideoWorkerState&) {}},
        {"peaking with null gain keeps it",
         peaking(WorkerMessage::boolean(true), WorkerMessage(), WorkerMessage(), WorkerMessage(), WorkerMessage()),
         [](VideoWorkerState& s) { s.render.peakingEnabled = true; }},
        {"peaking with an integer threshold",
         peaking(WorkerMessage::boolean(true), WorkerMessage::integer(1), WorkerMessage(), WorkerMessage(),
                 WorkerMessage()),
         [](VideoWorkerState&) {}},
        {"zebra with a double",
         mapOf({{"zebra", mapOf({{"enabled", WorkerMessage::boolean(true)}, {"threshold", real(0.9)}})}}),
         [](VideoWorkerState& s) {
             s.render.zebraEnabled = true;
             s.render.zebraThreshold = 0.9;
         }},
        {"zebra with an integer threshold",
         mapOf(
             {{"zebra", mapOf({{"enabled", WorkerMessage::boolean(true)}, {"threshold", WorkerMessage::integer(1)}})}}),
         [](VideoWorkerState&) {}},
        {"end", WorkerMessage::text("end"), [](VideoWorkerState& s) { s.ended = true; }},
        {"pause", WorkerMessage::text("pause"), [](VideoWorkerState& s) { s.paused = true; }},
        {"other text", WorkerMessage::text("stop"), [](VideoWorkerState&) {}},
        {"scope set",
         WorkerMessage::set(
             {WorkerMessage::enumValue(kScopeTypesEnum, 0), WorkerMessage::enumValue(kScopeTypesEnum, 3)}),
         [](VideoWorkerState& s) {
             s.render.scopeTypes = {ScopeTypes::luma, ScopeTypes::yuvParade};
         }},
        {"scope list is not a set", WorkerMessage::list({WorkerMessage::enumValue(kScopeTypesEnum, 0)}),
         [](VideoWorkerState&) {}},
        {"square scope", WorkerMessage::enumValue(kSquareScopeTypesEnum, 2),
         [](VideoWorkerState& s) { s.render.squareScopeType = SquareScopeTypes::diamond; }},
        {"colour space", mapOf({{"colorSpaceOverride", WorkerMessage::integer(2)}}),
         [](VideoWorkerState& s) { s.render.colorSpace = qrw_rocl_colorspace_bt709; }},
        {"colour space as a double", mapOf({{"colorSpaceOverride", real(2.0)}}), [](VideoWorkerState&) {}},
    };
    for (const ControlCase& c : cases) {
        VideoWorkerState initial;
        initial.render.scopeTypes = {ScopeTypes::rgbParade};
        VideoWorkerState actual = initial;
        videoWorkerControl(actual, c.message);
        VideoWorkerState expected = initial;
        c.expect(expected);
        EXPECT_EQ(actual.render, expected.render) << c.name;
        EXPECT_EQ(actual.ended, expected.ended) << c.name;
        EXPECT_EQ(actual.paused, expected.paused) << c.name;
    }
}

TEST(VideoWorkerControl, ColourSpaceOutsideTheEnumRaises)
{
    VideoWorkerState state;
    EXPECT_THROW(videoWorkerControl(state, mapOf({{"colorSpaceOverride", WorkerMessage::integer(5)}})),
                 std::invalid_argument);
}

TEST(VideoFrameResult, RoundTripsAndRefusesWrongShapes)
{
    VideoFrameResult result;
    result.width = 1920;
    result.height = 1080;
    result.buffers[0] = reinterpret_cast<std::uint8_t*>(0x1000);
    result.frameRate = 50.0;
    result.fourCC = 0x59565955;
    const std::optional<VideoFrameResult> back = VideoFrameResult::fromMessage(result.toMessage());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->buffers[0], result.buffers[0]);
    EXPECT_EQ(back->frameRate, 50.0);
    EXPECT_FALSE(back->timecode);

    Map broken = result.toMessage().asMap();
    broken.insert_or_assign("width", real(1920.0));
    EXPECT_FALSE(VideoFrameResult::fromMessage(WorkerMessage::map(broken)));
}

TEST(BufferLedger, NewestFrameWinsAndCloseReleasesTheRest)
{
    // Leaks or double releases show under the sanitizer run.
    BufferLedger ledger;
    std::vector<BufferLedger::Frame> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back({allocateNativeBuffer(16), allocateNativeBuffer(8)});
        ASSERT_TRUE(ledger.addFrame(frames.back()));
    }
    EXPECT_EQ(ledger.framesWaiting(), BufferLedger::kMaxFramesInFlight);
    // Only the whole list of buffers names a frame.
    EXPECT_FALSE(ledger.takeFrame({frames[3][0]}));
    EXPECT_TRUE(ledger.hasNewerFrame(frames[2]));
    ASSERT_TRUE(ledger.takeFrame(frames[3])); // frame 2 goes with it
    EXPECT_EQ(ledger.framesWaiting(), 0u);
    for (std::uint8_t* buffer : frames[3]) {
        releaseNativeBuffer(buffer);
    }

    std::uint8_t* raw = allocateNativeBuffer(4);
    ASSERT_TRUE(ledger.addRaw(raw, SendPort()));
    ledger.close();
    EXPECT_EQ(ledger.rawWaiting(), 0u);
    EXPECT_FALSE(ledger.addFrame({allocateNativeBuffer(4)}));
}

TEST(FrameStatistics, MeanEveryTenthFrameOverTheRing)
{
    std::int64_t now = 1'000'000;
    FrameStatistics stats([&now] { return now; });
    struct Step {
        int frames;
        double mean;
    };
    // Latency of frame n is n microseconds; the first frame stays out of the mean.
    const std::vector<Step> steps = {{9, 0.0}, {10, 6.0}, {19, 6.0}, {20, 11.0}, {260, (11.0 + 260.0) / 2.0}};
    int added = 0;
    for (const Step& step : steps) {
        while (added < step.frames) {
            ++added;
            now += 20'000;
            stats.addFrame(std::chrono::microseconds(added));
        }
        EXPECT_DOUBLE_EQ(stats.meanLatency(), step.mean) << step.frames;
    }
    EXPECT_DOUBLE_EQ(stats.fps(), 50.0);
    EXPECT_EQ(stats.latencies().filled(), SampleRing::kCapacity);
    stats.addFrame(std::chrono::microseconds(1)); // same microsecond
    EXPECT_TRUE(std::isinf(stats.fps()));
}

// A new source starts from nothing: its mean holds none of the last one's frames.
TEST(FrameStatistics, ResetForgetsTheLastSourceAndNotifies)
{
    std::int64_t now = 1'000'000;
    FrameStatistics stats([&now] { return now; });
    int told = 0;
    stats.listen([&told] { ++told; });
    for (int i = 0; i < 20; ++i) {
        now += 20'000;
        stats.addFrame(std::chrono::microseconds(50'000));
    }
    told = 0;
    stats.reset();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(stats.frameCount(), 0);
    EXPECT_EQ(stats.lastLatency().count(), 0);
    EXPECT_EQ(stats.meanLatency(), 0.0);
    EXPECT_EQ(stats.fps(), 0.0);
    EXPECT_EQ(stats.lastFrameTime(), 0);
    EXPECT_EQ(stats.latencies().filled(), 0u);
    // The new source's first frame waits for the kernels' build: it shows as
    // the last latency and counts as a frame, but stays out of the mean.
    now += 40'000;
    stats.addFrame(std::chrono::microseconds(320'000));
    EXPECT_EQ(stats.lastLatency().count(), 320'000);
    EXPECT_EQ(stats.latencies().filled(), 0u);
    for (int i = 1; i < 10; ++i) {
        now += 40'000;
        stats.addFrame(std::chrono::microseconds(2'000));
    }
    EXPECT_EQ(stats.frameCount(), 10);
    EXPECT_DOUBLE_EQ(stats.meanLatency(), 2'000.0);
    EXPECT_DOUBLE_EQ(stats.fps(), 25.0);
}

TEST(NdiTimecode, LocalTimeWithMilliseconds)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TZ", "UTC-1", 1);
    tzset();
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "01:00:00.000"},
        {12'345'670, "01:00:01.234"},
        {(23LL * 3600 + 59 * 60 + 59) * 10'000'000LL + 9'990'000, "00:59:59.999"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NdiTimecode{value}.toString(), text) << value;
    }
    if (previous != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(MetadataText, Utf8Validation)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"<a/>", true},      {std::string("x\0", 2), true}, {"\xC3\xA9", true}, {"\xC3", false},
        {"\xC0\xAF", false}, {"\xED\xA0\x80", false},       {"\xFF", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidUtf8(text), valid) << text;
    }
}

} // namespace
} // namespace qrw
