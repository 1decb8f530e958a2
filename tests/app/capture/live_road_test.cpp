/*
 * Drives the capture service from end to end: each test discovers named test sources, opens one,
 * waits with pumpUntil until a counter or callback shows progress, and then checks slots,
 * statistics and log lines. Where a live source cannot produce the needed case, the test replaces
 * single functions of a CaptureApi and hands it to the service before the worker that shall use it
 * is opened. Counters shared with those functions are atomics or sit under a mutex, held by shared
 * pointers, because the worker calls them while the test waits. Most results are compared after a
 * stop, when the counts no longer move.
 */
#include "live_road_fixture.h"
#include "log_recorder.h"
#include "render_images.h"
#include "signal_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace qrw::test {
namespace {

using ::testing::HasSubstr;

// The picture of "Bars 1080p59.94": seven 75 % bars across the top, white,
// yellow, cyan, green, magenta, red, blue.
void expectBars1080(const SlotRecorder::Entry* picture)
{
    // A fatal assertion in a helper returns from the helper alone, so a missing picture spares the
    // pixel reads below but does not end the calling test.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 1920);
    EXPECT_EQ(picture->height, 1080);
    // The value 191 is 75 % of 255, which is 191.25, rounded down.
    const std::array<std::array<int, 3>, 7> bars = {
        {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}}};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // This is the middle of bar i, as each bar is 1920 / 7 pixels wide: bar 0 is read at x =
        // 137 and bar 6 at 13 * 1920 / 14 = 1782. Sampling the middle keeps clear of the blended
        // edges between bars.
        const std::size_t x = (2 * i + 1) * 1920 / 14;
        // Row 100 lies well inside the top bars. The rows are tightly packed at four bytes per
        // pixel, and the loop below compares the three colour bytes and leaves the fourth out.
        const std::uint8_t* pixel = picture->buffer + (100 * 1920 + x) * 4;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(pixel[c], bars[i][c], 3) << "bar " << i << " channel " << c;
        }
    }
}

// Counts lines by prefix, since a log line may go on with details the tests do not fix. rfind with
// position 0 can match at the start of the line only.
std::ptrdiff_t linesStartingWith(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const std::string& line) { return line.rfind(text, 0) == 0; });
}

TEST_F(LiveRoadTest, BarsReachTheSlotsWithOnlyTheShownImages)
{
    discover({"Bars 1080p59.94"});
    open("Bars 1080p59.94");
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 5; }));
    // The worker is stopped before the slots are read, so the picture and the scopes are not
    // replaced between the checks.
    stopVideo();

    expectBars1080(m_slots.slot(0));
    // Luma waveform and chromaticity only, besides picture and false colour.
    for (const int slot : {2, 4, 16}) {
        EXPECT_NE(m_slots.slot(slot), nullptr) << slot;
    }
    for (const int slot : {6, 8, 10, 12, 14, 18}) {
        EXPECT_EQ(m_slots.slot(slot), nullptr) << slot;
    }
    EXPECT_EQ(m_slots.slot(4)->width, 580);
    EXPECT_EQ(m_slots.slot(16)->width, 256);
    EXPECT_NEAR(m_last.frameRate, 59.94, 0.01);
    EXPECT_EQ(m_last.width, 1920.0);
    EXPECT_GT(m_last.latency.count(), 0);
}

// Both halves expect zero frames, which would also hold if nothing had run yet. Each therefore
// wraps the live capture call with a counter and waits until the worker has really asked, or
// really received, several times.
TEST_F(LiveRoadTest, UnsupportedFourccAndSilentSourcesSendNoFrames)
{
    LogRecorder log;
    const std::string unsupported = "I420 is not a format Quarvo can measure";
    const auto startingWith = [&log](const std::string& text) {
        const auto lines = log.messages(LogServices::ndi);
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string& line) { return line.rfind(text, 0) == 0; });
    };
    int errors = 0;
    const HandlerId counting = AppEvents::instance().errorLogged.subscribe([&errors](const NoArgs&) { ++errors; });
    discover({"I420 1080p25", "Metadata Only"});
    CaptureApi counted = CaptureApi::live(NdiLibrary::instance());
    auto refused = std::make_shared<std::atomic<int>>(0);
    // The init-capture copies the live function before the assignment replaces it. Calling
    // counted.captureVideo from inside the lambda would instead make the wrapper call itself.
    counted.captureVideo = [live = counted.captureVideo, refused](
                               NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame, std::uint32_t timeout) {
        const std::uint32_t type = live(receiver, frame, timeout);
        // The live call can also return without a video frame; those returns must not count as
        // refused frames.
        if (type == NDIlib_frame_type_video) {
            refused->fetch_add(1);
        }
        return type;
    };
    m_service->setCaptureApi(counted);
    // A source that sends only what cannot be shown is named once, in words,
    // and counts once, however many of its frames are refused.
    open("I420 1080p25");
    // Six frames are awaited so that an error raised per frame would show up as more than one.
    // This is an EXPECT because a fatal assertion would return past the unsubscribe below and
    // leave a handler that refers to a dead local.
    EXPECT_TRUE(pumpUntil([&] { return refused->load() >= 6 && errors >= 1; }));
    stopVideo();
    AppEvents::instance().errorLogged.unsubscribe(counting);
    EXPECT_EQ(m_frames, 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(startingWith(unsupported), 1);
    // The general wording must not appear beside the specific message, or the same refusal would
    // be reported twice.
    EXPECT_EQ(startingWith("unsupported pixel format"), 0);
    // However often the worker asks a silent source, no frame comes.
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    auto asked = std::make_shared<std::atomic<int>>(0);
    api.captureVideo = [live = api.captureVideo, asked](NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame,
                                                        std::uint32_t timeout) {
        const std::uint32_t type = live(receiver, frame, timeout);
        // Counted after the live call has returned, so a count of three means three finished
        // requests, not one that is still waiting.
        asked->fetch_add(1);
        return type;
    };
    m_service->setCaptureApi(api);
    open("Metadata Only");
    ASSERT_TRUE(pumpUntil([&asked] { return asked->load() >= 3; }));
    stopVideo();
    EXPECT_EQ(m_frames, 0);
}

// Covers the ways a request can end: served by the next frame, displaced by a newer request,
// dropped when the worker stops, and made when no worker runs. In each case the callback is called
// once, with an empty optional when there is no frame.
TEST_F(LiveRoadTest, SingleFrameRequests)
{
    discover({"Bars 576p50"});
    // The worker's next capture waits at a gate while the test sends its
    // requests, so both stand before the next frame however fast it comes.
    CaptureApi gated = CaptureApi::live(NdiLibrary::instance());
    // The gate starts open so that the first frame can pass and be rendered; it is closed only
    // after that.
    auto gate = std::make_shared<std::atomic<bool>>(true);
    auto waiting = std::make_shared<std::atomic<bool>>(false);
    gated.captureVideo = [live = gated.captureVideo, gate, waiting](NDIlib_recv_instance_t receiver,
                                                                  NDIlib_video_frame_v2_t* frame,
                                                                  std::uint32_t timeout) {
        // Bounded, so that a failed test does not hold the worker for good.
        for (int i = 0; i < 10'000 && !gate->load(); ++i) {
            // The flag tells the test that the worker stands at the gate and is not inside a live
            // capture call. At one millisecond or more per round, the 10,000 rounds hold a
            // forgotten worker for ten seconds or somewhat longer.
            waiting->store(true);
            std::this_thread::sleep_for(1ms);
        }
        waiting->store(false);
        return live(receiver, frame, timeout);
    };
    m_service->setCaptureApi(gated);
    open("Bars 576p50");
    // The first render builds the renderer's program; the requests come after it.
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 1; }));
    gate->store(false);
    // Closing the gate is not enough, because a capture that had already passed it could still
    // deliver a frame between the two requests. Only the waiting flag proves that none can.
    ASSERT_TRUE(pumpUntil([&waiting] { return waiting->load(); }));
    std::vector<std::optional<ReferenceFrame>> answers;
    const auto record = [&answers](std::optional<ReferenceFrame> frame) { answers.push_back(std::move(frame)); };
    // Two requests before the next frame: only the second is served, the first gives up.
    m_service->getSingleFrame(record);
    m_service->getSingleFrame(record);
    gate->store(true);
    ASSERT_TRUE(pumpUntil([&answers] { return answers.size() == 2; }, 5s));
    const auto served = std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); });
    // The two answers may come in either order, so the test counts those with a value and does not
    // rely on positions.
    EXPECT_EQ(served, 1);
    for (const auto& answer : answers) {
        if (answer) {
            EXPECT_EQ(answer->width, 720);
            EXPECT_EQ(answer->format, qrw_rocl_pixfmt_uyvy_422);
            // UYVY 4:2:2 takes two bytes per pixel, so the frame has 720 * 576 * 2 = 829,440 bytes
            // and no row padding.
            EXPECT_EQ(answer->bytes.size(), 720u * 576u * 2u);
        }
    }
    stopVideo();

    // A worker that captures nothing and then ends answers none.
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureVideo = [](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t*, std::uint32_t) {
        std::this_thread::sleep_for(20ms);
        return static_cast<std::uint32_t>(NDIlib_frame_type_none);
    };
    m_service->setCaptureApi(api);
    open("Bars 576p50");
    m_service->getSingleFrame(record);
    stopVideo();
    // The request was still open when the stop began. Its answer must be there as soon as
    // stopVideo returns, because nothing is pumped in between.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2]);
    m_service->getSingleFrame(record);
    // With no worker running the refusal comes from within the call itself, so the size is checked
    // at once without pumping.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_FALSE(answers[3]);
}

// Feeds hand-made frames through the real worker to check three things together: row padding is
// removed before rendering, a failed render shows nothing, and every captured frame is given back
// whether or not its render succeeded.
TEST_F(LiveRoadTest, PaddedRowsAndFailedRendersWithAStandIn)
{
    LogRecorder log;
    discover({"Bars 576p50"});
    // Frames of 4 x 2 BGRA with 8 bytes of padding per row; the first render fails.
    auto frees = std::make_shared<std::atomic<int>>(0);
    auto renders = std::make_shared<std::atomic<int>>(0);
    auto packedOk = std::make_shared<std::atomic<bool>>(true);
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    // Each row takes 4 * 4 = 16 bytes of pixels plus 8 of padding, so 24 bytes, and two rows take
    // 48. The padding stays zero.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(2 * 24, 0);
    for (int y = 0; y < 2; ++y) {
        // Only pixel bytes are numbered: row 0 holds 0 to 15 at offsets 0 to 15, and row 1 holds
        // 16 to 31 at offsets 24 to 39. Packed together they read 0 to 31 without a gap.
        for (int i = 0; i < 16; ++i) {
            (*pixels)[static_cast<std::size_t>(y * 24 + i)] = static_cast<std::uint8_t>(y * 16 + i);
        }
    }
    api.captureVideo = [pixels](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t* frame, std::uint32_t) {
        std::this_thread::sleep_for(20ms);
        *frame = smallBgraFrame(pixels->data(), 24);
        return static_cast<std::uint32_t>(NDIlib_frame_type_video);
    };
    api.freeVideo = [frees](NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) { ++*frees; };
    api.renderLive = [renders, packedOk](const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e, DstPointers dst,
                                         qrw_rocl_colorspace_e, MaskParams, PeakingParams, ZebraParams) {
        for (std::size_t i = 0; i < 32; ++i) {
            // If the padding were still there, src[16] would be 0 from the first row's padding
            // instead of 16 from the second row. The result goes into a flag, which the test reads
            // after the stop.
            if (src[i] != i) {
                packedOk->store(false);
            }
        }
        std::memset(dst.img_rgba, 7, size.width * size.height * 4);
        // The counter is raised before the comparison, so render 1 fails and all later ones
        // succeed. The image has been written by then even for the failure, so a wrongly shown
        // frame would have content to show.
        return ++*renders == 1 ? qrw_rocl_res_cl_error : qrw_rocl_res_ok;
    };
    m_service->setCaptureApi(api);
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 2; }));
    stopVideo();
    EXPECT_TRUE(packedOk->load());
    // One free for each render, the failed one included; a missing free would leak a frame of the
    // receiver and a second one would release it twice.
    EXPECT_EQ(frees->load(), renders->load());
    const auto lines = log.messages(LogServices::ndi);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("failed to render: [qrw_rocl_result_e.qrw_rocl_res_cl_error]", 0)
                                       == 0;
                            }),
              1);
    // The failed render handed nothing over.
    EXPECT_EQ(m_slots.slot(0)->updates, m_frames);
}

// A device that cannot run the waveform kernels: the renderer makes every
// other image and says so in its answer. Six frames: the first renders
// everything, the third fails outright, the others leave out the waveforms.
TEST_F(LiveRoadTest, FramesWithoutTheWaveformsTheDeviceCannotMakeAreShownAndCounted)
{
    LogRecorder log;
    discover({"Bars 1080p59.94"});
    constexpr int kFrames = 6;
    constexpr int kFailing = 3;
    struct Seen {
        std::mutex mutex;
        int captured = 0;
        int renders = 0;
        std::vector<std::uint8_t> firstLuma;
        std::vector<std::uint8_t> lastChroma;
    };
    auto seen = std::make_shared<Seen>();
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureVideo = [live = api.captureVideo, seen](NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame,
                                                       std::uint32_t timeout) {
        {
            // The lock covers only the check of the frame budget and ends with this block, before
            // the live call, which may wait for as long as its timeout.
            std::lock_guard lock(seen->mutex);
            if (seen->captured == kFrames) {
                std::this_thread::sleep_for(5ms);
                return static_cast<std::uint32_t>(NDIlib_frame_type_none);
            }
        }
        const std::uint32_t type = live(receiver, frame, timeout);
        // Only video uses up the budget, so a timeout or another frame type does not reduce the
        // number of renders below six.
        if (type == NDIlib_frame_type_video) {
            std::lock_guard lock(seen->mutex);
            ++seen->captured;
        }
        return type;
    };
    api.renderLive = [inner = api.renderLive, seen](const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format,
                                                    DstPointers dst, qrw_rocl_colorspace_e space, MaskParams mask,
                                                    PeakingParams peaking, ZebraParams zebra) {
        std::lock_guard lock(seen->mutex);
        const int render = ++seen->renders;
        // The pointers are cleared in a copy. The original dst stays whole, because the images are
        // read back through it after the render.
        DstPointers made = dst;
        if (render > 1) {
            for (const RenderImage& image : renderImages) {
                if (image.kind == RenderImageKind::waveform) {
                    // From the second render on, each waveform destination is null, so the real
                    // renderer leaves the waveform buffers alone while the other images are still
                    // made.
                    made.*image.member = nullptr;
                }
            }
        }
        const qrw_rocl_result_e result = inner(src, size, format, made, space, mask, peaking, zebra);
        // A genuine failure of the renderer is passed on unchanged and must not be hidden behind
        // the results chosen below.
        if (result != qrw_rocl_res_ok) {
            return result;
        }
        if (render == 1) {
            seen->firstLuma.assign(dst.wf_luma, dst.wf_luma + kWaveformImageBytes);
            return result;
        }
        // Overwritten by each render after the first, so at the end it holds the chroma scope of
        // frame 6, which is the one the slot must show.
        seen->lastChroma.assign(dst.sc_chroma, dst.sc_chroma + kSquareScopeImageBytes);
        // Render 3 answers with a plain error and is dropped. Renders 2, 4, 5 and 6 answer that
        // the waveforms are missing, which still counts as a frame to show.
        return render == kFailing ? qrw_rocl_res_cl_error : qrw_rocl_res_waveforms_not_supported;
    };
    m_service->setCaptureApi(api);
    open("Bars 1080p59.94");
    ASSERT_TRUE(pumpUntil([this] { return m_frames == kFrames - 1; }));
    stopVideo();

    EXPECT_EQ(seen->renders, kFrames);
    EXPECT_EQ(m_frames, kFrames - 1) << "the failed frame is not counted";
    expectBars1080(m_slots.slot(0));
    for (const int slot : {0, 2, 16}) {
        ASSERT_NE(m_slots.slot(slot), nullptr) << slot;
        // Of six renders only the third is lost, so picture, false colour and chroma scope are
        // each updated five times.
        EXPECT_EQ(m_slots.slot(slot)->updates, kFrames - 1) << slot;
    }
    const std::uint8_t* chroma = m_slots.slot(16)->buffer;
    EXPECT_TRUE(std::equal(seen->lastChroma.begin(), seen->lastChroma.end(), chroma)) << "the last frame's scope";
    // Two blank images would also be equal, so the scope must contain something for the comparison
    // above to mean anything.
    EXPECT_TRUE(std::any_of(chroma, chroma + kSquareScopeImageBytes, [](std::uint8_t b) { return b != 0; }));
    // The luma waveform keeps the image of the one frame that had it.
    const SlotRecorder::Entry* luma = m_slots.slot(4);
    ASSERT_NE(luma, nullptr);
    EXPECT_EQ(luma->updates, 1);
    EXPECT_TRUE(std::equal(seen->firstLuma.begin(), seen->firstLuma.end(), luma->buffer));

    // Four renders lacked the waveforms, yet the log names that once; the outright failure of
    // render 3 has its own line.
    const auto lines = log.messages(LogServices::ndi);
    EXPECT_EQ(linesStartingWith(lines, "failed to render the waveforms: "
                                       "[qrw_rocl_result_e.qrw_rocl_res_waveforms_not_supported]: this GPU cannot"),
              1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(linesStartingWith(lines, "failed to render: [qrw_rocl_result_e.qrw_rocl_res_cl_error]"), 1);
}

// Requests two openings back to back without waiting and reads the order of the steps from the
// log, since the final state alone would not show whether the first workers were stopped in time.
TEST_F(LiveRoadTest, OpeningsRunOneAfterTheOtherAndStopResets)
{
    LogRecorder log;
    discover({"Bars 576p50", "Alpha 720p50"});
    SourceOpener opener(*m_service, [] { return SourceOpener::Mask{{640, 360, 1280, 720}, true}; });
    int opened = 0;
    // The second opening starts only once the first has started its workers,
    // and stops them before it starts its own.
    opener.openSource(false, static_cast<int>(*indexOf("Bars 576p50")), std::nullopt, std::nullopt,
                      [&opened] { ++opened; });
    opener.openSource(false, static_cast<int>(*indexOf("Alpha 720p50")), std::nullopt, std::nullopt,
                      [&opened] { ++opened; });
    ASSERT_TRUE(pumpUntil([&opened] { return opened == 2; }));
    ASSERT_TRUE(currentSourceProvider().read());
    EXPECT_THAT(captureSourceName(*currentSourceProvider().read()), HasSubstr("Alpha 720p50"));
    // The source is set before its first frame has been measured, so the width has to be awaited;
    // 1280 can come only from the second source.
    ASSERT_TRUE(pumpUntil([] { return sourceStatsProvider().read().width == 1280.0; }));
    EXPECT_EQ(sourceStatsProvider().read().fourCC, static_cast<std::int64_t>(NDIlib_FourCC_video_type_BGRA));

    const auto main = log.messages(LogServices::main);
    EXPECT_EQ(std::count_if(main.begin(), main.end(),
                            [](const std::string& l) { return l.rfind("Opening NDI Source ", 0) == 0; }),
              2);
    const auto ndi = log.messages(LogServices::ndi);
    const auto firstStart = std::find(ndi.begin(), ndi.end(), "Started Video Isolate");
    const auto secondStart = std::find(firstStart + 1, ndi.end(), "Started Video Isolate");
    ASSERT_NE(secondStart, ndi.end());
    // The first workers were stopped before the second started: ended by
    // themselves or, on a machine too busy for the stop's bound, killed.
    const auto stoppedBetween = [&](const char* ended, const char* killed) {
        return std::find(firstStart, secondStart, ended) != secondStart
               || std::find(firstStart, secondStart, killed) != secondStart;
    };
    EXPECT_TRUE(
        stoppedBetween("Ended Video Isolate", "NDI capture isolate did not end in time! Terminating forcefully."));
    EXPECT_TRUE(
        stoppedBetween("Ended Metadata Isolate", "NDI metadata isolate did not end in time! Terminating forcefully."));

    bool stopped = false;
    opener.stopAllSources([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    EXPECT_FALSE(currentSourceProvider().read());
    EXPECT_EQ(sourceStatsProvider().read(), SourceStats{});
    EXPECT_FALSE(m_service->isVideoWorkerRunning());
    EXPECT_FALSE(m_service->isMetadataWorkerRunning());
    EXPECT_EQ(log.levelOf("All sources stopped."), LogLevel::success);
}

// "Metadata Only" sends no video: after the switch to it nothing of the bars
// before may stand in the title bar or the source table.
TEST_F(LiveRoadTest, OpeningOrStoppingResetsTheStatisticsOfTheSourceBefore)
{
    discover({"Bars 576p50", "Metadata Only"});
    SourceOpener opener(*m_service, [] { return SourceOpener::Mask{}; });
    FrameStatistics& frames = frameStatisticsProvider();
    const auto openAndWait = [&](const char* name) {
        bool opened = false;
        opener.openSource(false, static_cast<int>(*indexOf(name)), std::nullopt, std::nullopt,
                          [&opened] { opened = true; });
        return pumpUntil([&opened] { return opened; });
    };
    // All three figures must be away from their defaults before the switch, otherwise a reset that
    // never happened would pass unnoticed.
    const auto barsRunning = [&] {
        return sourceStatsProvider().read().width == 720.0 && frames.frameCount() >= 10 && frames.meanLatency() > 0;
    };
    ASSERT_TRUE(openAndWait("Bars 576p50"));
    ASSERT_TRUE(pumpUntil(barsRunning));

    // The reset comes before the new source is set, and both holders tell their watchers.
    std::vector<std::string> seen;
    StateWatch stats = sourceStatsProvider().watch(
        [&seen](const SourceStats& next) { seen.push_back(next == SourceStats{} ? "stats reset" : "stats"); });
    const HandlerId counted =
        frames.listen([&] { seen.push_back(frames.frameCount() == 0 ? "frames reset" : "frame"); });
    StateWatch source = currentSourceProvider().watch([&seen](const auto&) { seen.push_back("source"); });
    ASSERT_TRUE(openAndWait("Metadata Only"));
    const std::vector<std::string> expected{"stats reset", "frames reset", "source"};
    // std::search wants the three entries next to each other, so a frame that slipped in between
    // the resets and the new source would fail the test as well.
    const auto reset = std::search(seen.begin(), seen.end(), expected.begin(), expected.end());
    EXPECT_NE(reset, seen.end()) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::count(reset, seen.end(), "frame"), 0) << "a frame of the bars after the reset";
    EXPECT_EQ(sourceStatsProvider().read(), SourceStats{});
    EXPECT_EQ(frames.frameCount(), 0);
    EXPECT_EQ(frames.lastLatency().count(), 0);
    EXPECT_EQ(frames.meanLatency(), 0.0);
    EXPECT_EQ(frames.fps(), 0.0);
    // The listener refers to locals of this test, so it is removed while they still exist and
    // before further frames arrive.
    frames.unlisten(counted);

    // Stopping the bars resets the render figures as well as the source's.
    ASSERT_TRUE(openAndWait("Bars 576p50"));
    ASSERT_TRUE(pumpUntil(barsRunning));
    bool stopped = false;
    opener.stopAllSources([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    EXPECT_EQ(sourceStatsProvider().read(), SourceStats{});
    EXPECT_EQ(frames.frameCount(), 0);
    EXPECT_EQ(frames.lastLatency().count(), 0);
    EXPECT_EQ(frames.meanLatency(), 0.0);
}

TEST_F(LiveRoadTest, MetadataArrivesAndBadUtf8IsRefusedWithoutALeak)
{
    LogRecorder log;
    discover({"Bars 576p50"});
    const NdiSource source = m_service->sourceAt(*indexOf("Bars 576p50"));
    open("Bars 576p50");
    // The first render builds the renderer's kernels on the CPU device; a
    // worker stopped in the middle of that build would outlive the test.
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 1; }));
    std::vector<NdiMetadataMessage> received;
    m_service->startMetadataWorker(source, [&received](const NdiMetadataMessage& m) { received.push_back(m); });
    ASSERT_TRUE(pumpUntil([&received] { return !received.empty(); }, 5s));
    // The sender counts the terminating zero.
    ASSERT_FALSE(received[0].text.empty());
    EXPECT_EQ(received[0].text.back(), '\0');
    EXPECT_GT(received[0].timecode, 0);
    bool stopped = false;
    m_service->stopMetadataWorker([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    stopVideo();

    auto captured = std::make_shared<std::atomic<int>>(0);
    auto freed = std::make_shared<std::atomic<int>>(0);
    // The byte C3 opens a two-byte UTF-8 sequence, but the next byte, '<', is no continuation
    // byte, so the text is invalid. It is 8 bytes long, and the length passed below leaves out the
    // terminating zero.
    auto text = std::make_shared<std::string>("<a>\xC3</a>");
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureMetadata = [captured, text](NDIlib_recv_instance_t, NDIlib_metadata_frame_t* frame, std::uint32_t) {
        std::this_thread::sleep_for(10ms);
        ++*captured;
        *frame = NDIlib_metadata_frame_t{};
        frame->length = static_cast<int>(text->size());
        frame->p_data = text->data();
        return static_cast<std::uint32_t>(NDIlib_frame_type_metadata);
    };
    api.freeMetadata = [freed](NDIlib_recv_instance_t, const NDIlib_metadata_frame_t*) { ++*freed; };
    m_service->setCaptureApi(api);
    m_service->startMetadataWorker(source, {});
    // Reaching a third frame shows that the worker went on after refusing the first two.
    ASSERT_TRUE(pumpUntil([&captured] { return captured->load() >= 3; }, 5s));
    EXPECT_TRUE(m_service->isMetadataWorkerRunning()) << "a bad frame costs only that frame";
    stopped = false;
    m_service->stopMetadataWorker([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    // Compared after the stop, when neither counter can move: refused frames must be given back to
    // the receiver too.
    EXPECT_EQ(freed->load(), captured->load());
    const auto lines = log.messages(LogServices::ndi);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("metadata frame refused: its text is not valid UTF-8\n", 0) == 0;
    }));
}

TEST_F(LiveRoadTest, DiscoveryInTwoWavesAndARefusedSecondSearch)
{
    LogRecorder log;
    m_service->setSearchTime(3500ms);
    int changes = 0;
    bool ended = false;
    m_service->updateSources([&changes] { ++changes; }, [&ended] { ended = true; });
    bool refused = false;
    // The second search is asked for while the first still runs. It is turned away inside the
    // call: its end callback has run by the time the flag is checked, and its change callback must
    // stay silent.
    m_service->updateSources([] { FAIL() << "a refused search calls nothing"; }, [&refused] { refused = true; });
    EXPECT_TRUE(refused);
    ASSERT_TRUE(pumpUntil([&ended] { return ended; }));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(indexOf("Bars 2160p29.97"));
    const auto lines = log.messages(LogServices::ndi);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Found ", 0) == 0; }),
              2);
    EXPECT_EQ(lines.back(), "Ended Source Isolate");
    // The search's transaction carries the list it ended with; the refused one carries nothing.
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const NdiSource& source : m_service->sources()) {
        names.push_back(source.name());
    }
    std::vector<nlohmann::ordered_json> data;
    // The cast to a reference throws std::bad_cast if another kind of reporter is installed, so
    // the test cannot pass with nothing recorded.
    for (const TransactionRecord& record : dynamic_cast<RecordingCrashReporter&>(crashReporter()).transactions()) {
        if (record.name == "Enumerate NDI Sources") {
            data.push_back(record.root->data);
        }
    }
    ASSERT_GE(data.size(), 2u);
    // The refused search ended first and so stands before the running one. Counting from the back
    // ignores searches recorded earlier, for example by discover in other tests.
    EXPECT_EQ(data[data.size() - 2], nlohmann::ordered_json::object());
    EXPECT_EQ(data.back(), nlohmann::ordered_json({{"sources", {{"count", names.size()}, {"sources", names}}}}));
    EXPECT_EQ(data.back()["sources"]["count"], 7);
}

// A search that would outlast every wait: dispose ends it, and destroys the
// finder only once its thread has ended (a worker still running after the
// bound would leave the finder in place).
TEST_F(LiveRoadTest, DisposeDuringASearchWaitsForTheWorker)
{
    m_service->setSearchTime(std::chrono::hours(24));
    // The last bound is raised to 60 s so that dispose is not cut short on a slow machine and
    // really sees the thread end.
    m_service->setStopBounds({NdiService::kStopPollInterval, NdiService::kStopPollRounds, 60s});
    int lists = 0;
    bool ended = false;
    m_service->updateSources([&lists] { ++lists; }, [&ended] { ended = true; });
    // One reported list proves that the search is under way, so dispose meets a busy worker and
    // not one that is still starting.
    ASSERT_TRUE(pumpUntil([&lists] { return lists >= 1; }));
    bool disposed = false;
    m_service->dispose([&disposed] { disposed = true; });
    ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(m_service->isDiscoveryRunning());
    EXPECT_EQ(m_service->finder(), nullptr);
}

} // namespace
} // namespace qrw::test

namespace qrw::test {
namespace {

// The mark over the picture and the scopes, through the stand-in sources:
// it comes at once with a stop and a switch, stays while a source gives no
// frame it can show (a refused format, metadata only), comes when a source
// pauses and goes with the next frame. The silence timer is the test's.
TEST_F(LiveRoadTest, ASwitchClearsTheImagesAndTheTimecodeOfTheSourceBefore)
{
    discover({"Bars 576p50", "I420 1080p25", "Metadata Only"});
    SourceOpener opener(*m_service, [] { return SourceOpener::Mask{}; });
    // What the picture and the scopes would still show when the clear comes.
    struct Cleared {
        bool workerRunning;
        std::optional<NdiTimecode> timecode;
    };
    std::vector<Cleared> clears;
    // The state is recorded at the moment of the clear, because afterwards the new worker is
    // already running and the order could no longer be told.
    opener.setClearLiveImages([&] {
        clears.push_back({m_service->isVideoWorkerRunning(), timecodeProvider().read()});
    });
    const auto openAndWait = [&](const char* name) {
        bool opened = false;
        opener.openSource(false, static_cast<int>(*indexOf(name)), std::nullopt, std::nullopt,
                          [&opened] { opened = true; });
        return pumpUntil([&opened] { return opened; });
    };
    for (const char* next : {"I420 1080p25", "Metadata Only"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(openAndWait("Bars 576p50"));
        ASSERT_TRUE(pumpUntil([] { return timecodeProvider().read().has_value(); }));
        // Opening the bars clears the images as well; those entries are dropped so that exactly
        // one remains for the switch under test.
        clears.clear();
        ASSERT_TRUE(openAndWait(next));
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_FALSE(clears[0].workerRunning) << "cleared once the old worker had ended, before the new one";
        EXPECT_FALSE(clears[0].timecode) << "the timecode went with the images";
        EXPECT_FALSE(timecodeProvider().read());
        EXPECT_EQ(signalStateProvider().read(), SignalState::noSignal);
    }
    stopVideo();
    // The signal state is not part of the fixture, so the test puts it back to live by hand.
    signalStateProvider().replace(SignalState::live);
}

TEST_F(LiveRoadTest, StaleMarkFollowsStopsRefusedFormatsAndPauses)
{
    LogRecorder log;
    discover({"Bars 576p50", "I420 1080p25", "Metadata Only"});
    // Stands for the timer: it holds the delay while one is running and is empty once it is
    // cancelled. No real time passes, and the test fires the expiry itself.
    auto armed = std::make_shared<std::optional<std::chrono::milliseconds>>();
    signalWatch().setTimer({[armed](std::chrono::milliseconds delay) { *armed = delay; }, [armed] { armed->reset(); }});
    StateHolder<SignalState>& signal = signalStateProvider();
    int metadata = 0;
    SourceOpener opener(
        *m_service, [] { return SourceOpener::Mask{}; }, [&metadata](const NdiMetadataMessage&) { ++metadata; });
    const auto openAndWait = [&](const char* name) {
        bool opened = false;
        opener.openSource(false, static_cast<int>(*indexOf(name)), std::nullopt, std::nullopt,
                          [&opened] { opened = true; });
        return pumpUntil([&opened] { return opened; });
    };
    const auto isLive = [&signal] { return signal.read() == SignalState::live; };

    ASSERT_TRUE(openAndWait("Bars 576p50"));
    ASSERT_TRUE(pumpUntil(isLive));
    EXPECT_EQ(*armed, SignalWatch::kMinimumWait) << "50 fps waits the shortest time";
    bool stopped = false;
    opener.stopAllSources([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    EXPECT_EQ(signal.read(), SignalState::stopped);
    EXPECT_FALSE(*armed);

    int errors = 0;
    const HandlerId counting = AppEvents::instance().errorLogged.subscribe([&errors](const NoArgs&) { ++errors; });
    ASSERT_TRUE(openAndWait("Bars 576p50"));
    ASSERT_TRUE(pumpUntil(isLive));
    ASSERT_TRUE(openAndWait("I420 1080p25"));
    EXPECT_EQ(signal.read(), SignalState::noSignal) << "the bars' frame is marked from the switch on";
    // The logged error is the sign that a frame did arrive and was refused. Without this wait the
    // next check might run before any frame had come.
    ASSERT_TRUE(pumpUntil([&errors] { return errors >= 1; })) << "no refused frame";
    EXPECT_EQ(signal.read(), SignalState::noSignal);
    AppEvents::instance().errorLogged.unsubscribe(counting);

    ASSERT_TRUE(openAndWait("Bars 576p50"));
    ASSERT_TRUE(pumpUntil(isLive));
    ASSERT_TRUE(openAndWait("Metadata Only"));
    EXPECT_EQ(signal.read(), SignalState::noSignal);
    ASSERT_TRUE(pumpUntil([&metadata] { return metadata >= 1; }));
    EXPECT_EQ(signal.read(), SignalState::noSignal) << "metadata is no frame";

    // The bars through a receiver that answers "no frame" while paused.
    auto paused = std::make_shared<std::atomic<bool>>(false);
    auto given = std::make_shared<std::atomic<std::int64_t>>(0);
    auto idle = std::make_shared<std::atomic<int>>(0);
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureVideo = [live = api.captureVideo, paused, given,
                        idle](NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame, std::uint32_t timeout) {
        if (paused->load()) {
            std::this_thread::sleep_for(20ms);
            // Raised only on a paused return. One worker makes these calls in turn, so a raised
            // count means that the last live call has finished and its frame is already in the
            // given count.
            ++*idle;
            return static_cast<std::uint32_t>(NDIlib_frame_type_none);
        }
        const std::uint32_t type = live(receiver, frame, timeout);
        if (type == static_cast<std::uint32_t>(NDIlib_frame_type_video)) {
            ++*given;
        }
        return type;
    };
    m_service->setCaptureApi(api);
    ASSERT_TRUE(openAndWait("Bars 576p50"));
    ASSERT_TRUE(pumpUntil(isLive));
    paused->store(true);
    // Every frame given before the pause has been shown: none is on its way.
    ASSERT_TRUE(pumpUntil([&] { return *idle >= 2 && frameStatisticsProvider().frameCount() == given->load(); }));
    EXPECT_EQ(signal.read(), SignalState::live);
    // A pause alone must change nothing: the state is still live and the timer set by the last
    // frame is still running, ready to expire.
    ASSERT_TRUE(*armed) << "no silence timer running";
    signalWatch().expire();
    EXPECT_EQ(signal.read(), SignalState::noSignal);
    paused->store(false);
    ASSERT_TRUE(pumpUntil(isLive)) << "the mark stays after the pause";

    stopped = false;
    opener.stopAllSources([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    EXPECT_EQ(signal.read(), SignalState::stopped);
    // The watch is reached from outside the fixture too, so the test's timer is taken out and the
    // state set back before the next test.
    signalWatch().setTimer({});
    signal.replace(SignalState::live);
}

} // namespace
} // namespace qrw::test
