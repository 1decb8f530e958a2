/*
 * Checks what the capture service does when captures, renders, look changes and stops overlap. The
 * tests replace parts of the live CaptureApi with lambdas that share atomic flags and
 * mutex-guarded lists with the test body. A flag holds the worker inside a capture or a render
 * while the test acts on the service from the UI thread, and then lets it go. Callbacks arrive
 * while `pumpUntil` runs, and the order of events is read from the log or from the recorded lists.
 * Guard objects set the flag as they are destroyed, because a failed ASSERT leaves the test at
 * once.
 */
#include "live_road_fixture.h"
#include "log_recorder.h"
#include "native_buffer_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace qrw::test {
namespace {

// A render that waits inside the renderer until the test lets it go: a
// slow first render, or one that never ends, on any machine.
struct RenderGate {
    // Set on the worker's thread and polled by the test; once true, the worker is known to be
    // inside the render and not merely about to start it.
    std::atomic<bool> entered{false};
    // Set from the test and never cleared, so once the gate is open every later render passes as
    // well.
    std::atomic<bool> open{false};
    // Only the first render waits; later ones pass at once.
    std::atomic<bool> firstOnly{false};
    std::atomic<int> renders{0};

    // The gate is shared because the render lambda and the test both hold it: a worker that is
    // still waiting keeps it alive even after the test's own pointer has gone.
    static std::shared_ptr<RenderGate> make(bool firstOnly)
    {
        auto gate = std::make_shared<RenderGate>();
        gate->firstOnly = firstOnly;
        return gate;
    }
};

// Opens the gate when the test leaves, so no worker outlives it inside a render.
struct GateOpener {
    std::shared_ptr<RenderGate> gate;
    // Locals of the test body are destroyed before the fixture, so the gate is open by the time
    // the service is torn down.
    ~GateOpener() { gate->open = true; }
};

CaptureApi gatedRender(const std::shared_ptr<RenderGate>& gate)
{
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.renderLive = [gate](const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers, qrw_rocl_colorspace_e,
                            MaskParams, PeakingParams, ZebraParams) {
        // The increment is atomic and gives back the old value, so exactly one render sees 0 and
        // counts as the first.
        const bool first = gate->renders++ == 0;
        // With `firstOnly` only render 0 enters the wait; without it every render does, though one
        // that comes after the opening leaves the loop at once.
        if (first || !gate->firstOnly) {
            gate->entered = true;
            while (!gate->open) {
                std::this_thread::sleep_for(1ms);
            }
        }
        return qrw_rocl_res_ok;
    };
    return api;
}

// Lets a held capture go when the test leaves, so no worker outlives it.
struct GuardRelease {
    std::shared_ptr<std::atomic<bool>> release;
    // Setting the flag a second time does no harm, so a test may also release the capture itself.
    ~GuardRelease() { release->store(true); }
};

// Position of the first entry with this text from `from` on; the end when there is none.
std::vector<std::string>::const_iterator find(const std::vector<std::string>& lines, const std::string& text,
                                              std::vector<std::string>::const_iterator from)
{
    // `rfind` with position 0 can match only at the start of the line, so this compares a prefix:
    // "Started Video Isolate" also finds a line that goes on after those words.
    return std::find_if(from, lines.end(), [&text](const std::string& line) { return line.rfind(text, 0) == 0; });
}

bool logged(const LogRecorder& log, LogServices category, const std::string& text)
{
    const auto lines = log.messages(category);
    return find(lines, text, lines.begin()) != lines.end();
}

TEST_F(LiveRoadTest, AnOpeningWaitsForTheRenderInProgressBeforeItsWorkerStarts)
{
    LogRecorder log;
    discover({"Bars 576p50", "Alpha 720p50"});
    // Only the first worker's render is held; the second worker must get through its renders for
    // the second opening to be of use.
    const auto gate = RenderGate::make(true);
    GateOpener openAtEnd{gate};
    m_service->setCaptureApi(gatedRender(gate));
    SourceOpener opener(*m_service, [] { return SourceOpener::Mask{}; });
    int opened = 0;
    opener.openSource(false, static_cast<int>(*indexOf("Bars 576p50")), std::nullopt, std::nullopt,
                      [&opened] { ++opened; });
    ASSERT_TRUE(pumpUntil([&] { return opened == 1 && gate->entered; }));
    // The second opening stops the first worker while it is inside its first render.
    opener.openSource(false, static_cast<int>(*indexOf("Alpha 720p50")), std::nullopt, std::nullopt,
                      [&opened] { ++opened; });
    // The gate may open only after the second opening has begun. Otherwise the first render could
    // end early, and the opening would have nothing to wait for.
    ASSERT_TRUE(pumpUntil([&] {
        const auto main = log.messages(LogServices::main);
        return std::count_if(main.begin(), main.end(),
                             [](const std::string& l) { return l.rfind("Opening NDI Source ", 0) == 0; })
               == 2;
    }));
    gate->open = true;
    ASSERT_TRUE(pumpUntil([&opened] { return opened == 2; }));

    const auto ndi = log.messages(LogServices::ndi);
    const auto firstStart = find(ndi, "Started Video Isolate", ndi.begin());
    ASSERT_NE(firstStart, ndi.end());
    // The search starts one past the first hit; from the hit itself it would find the same line
    // again.
    const auto secondStart = find(ndi, "Started Video Isolate", firstStart + 1);
    ASSERT_NE(secondStart, ndi.end());
    EXPECT_NE(find(ndi, "Ended Video Isolate", firstStart), secondStart);
    EXPECT_NE(find(ndi, "Ended Metadata Isolate", firstStart), secondStart);
    // This line is logged when the wait runs out. Its absence shows that the worker ended by
    // itself once the gate was open.
    EXPECT_EQ(find(ndi, "NDI capture isolate did not end in time!", ndi.begin()), ndi.end());
    EXPECT_THAT(captureSourceName(*currentSourceProvider().read()), ::testing::HasSubstr("Alpha 720p50"));
    // Alpha is 1280 wide and Bars 720, so this width can only come from a frame of the second
    // worker.
    ASSERT_TRUE(pumpUntil([] { return sourceStatsProvider().read().width == 1280.0; }));
}

TEST_F(LiveRoadTest, StopEndsTheVideoAndTheMetadataWorkerTogether)
{
    discover({"Bars 576p50"});
    // A video capture that does not return until the test says so.
    auto release = std::make_shared<std::atomic<bool>>(false);
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    // Blocks inside the capture, where the worker cannot notice a stop. After the release it
    // returns no frame, so the worker comes back to its loop and can end.
    api.captureVideo = [release](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t*, std::uint32_t) {
        while (!release->load()) {
            std::this_thread::sleep_for(1ms);
        }
        return static_cast<std::uint32_t>(NDIlib_frame_type_none);
    };
    m_service->setCaptureApi(api);
    open("Bars 576p50");
    m_service->startMetadataWorker(m_service->sourceAt(*indexOf("Bars 576p50")), {});
    ASSERT_TRUE(pumpUntil([this] { return m_service->hasMetadataWorkerPort(); }));

    // Created only now, with both workers running, so the entries looked at below belong to the
    // stop and not to the start.
    LogRecorder log;
    bool stopped = false;
    m_service->stopCapture([&stopped] { stopped = true; });
    // The metadata worker ends while the video worker is still being waited for.
    ASSERT_TRUE(pumpUntil([&log] { return logged(log, LogServices::ndi, "Ended Metadata Isolate"); }));
    // One ended worker is not enough: the callback has to wait until the video worker, still held
    // in its capture, has ended too.
    EXPECT_FALSE(stopped);
    release->store(true);
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    const auto ndi = log.messages(LogServices::ndi);
    const auto metadataEnd = find(ndi, "Ended Metadata Isolate", ndi.begin());
    // The search begins at the metadata worker's line, so it succeeds only if the video worker's
    // end was logged after it.
    EXPECT_NE(find(ndi, "Ended Video Isolate", metadataEnd), ndi.end());
    EXPECT_EQ(find(ndi, "NDI capture isolate did not end in time!", ndi.begin()), ndi.end());
    EXPECT_FALSE(m_service->isVideoWorkerRunning());
    EXPECT_FALSE(m_service->isMetadataWorkerRunning());
}

struct StrandedCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool renderEndsInTime;
};

// GoogleTest finds this by argument lookup and prints the name of a case; without it, a failure
// would show the raw bytes of the struct.
void PrintTo(const StrandedCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisposeDuringARenderTest : public LiveRoadTest, public ::testing::WithParamInterface<StrandedCase> {};

TEST_P(DisposeDuringARenderTest, WaitsForTheRenderThenReleasesOrEndsTheProcess)
{
    const StrandedCase& c = GetParam();
    discover({"Bars 576p50"});
    // Every render waits here, so the worker cannot leave its render before the test opens the
    // gate.
    const auto gate = RenderGate::make(false);
    GateOpener openAtEnd{gate};
    m_service->setCaptureApi(gatedRender(gate));
    // The stop gives up at once; the wait for the render is long only where it is meant to end.
    m_service->setStopBounds({10ms, 2, c.renderEndsInTime ? 60s : 20ms});
    int stranded = 0;
    // Counts the calls where the process would otherwise be ended, so that the test survives to
    // look at what was kept.
    m_service->setStrandedWorkerHandler([&stranded] { ++stranded; });
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([&gate] { return gate->entered.load(); }));

    LogRecorder log;
    bool disposed = false;
    m_service->dispose([&disposed] { disposed = true; });
    const std::string waiting = "A stopped NDI worker is still inside a render; waiting up to ";
    if (c.renderEndsInTime) {
        // The gate stays shut until this line is logged. By then the ordinary stop has given up,
        // so it is the further wait that sees the render end.
        ASSERT_TRUE(pumpUntil([&] { return logged(log, LogServices::ndi, waiting); }));
        gate->open = true;
        ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
        EXPECT_EQ(stranded, 0);
        EXPECT_EQ(m_service->receiver(), nullptr);
    } else {
        ASSERT_TRUE(pumpUntil([&stranded] { return stranded == 1; }));
        // A stranded worker means that disposal has not finished, so its callback must not report
        // that it has.
        EXPECT_FALSE(disposed);
        // Nothing the stranded thread may use is destroyed.
        EXPECT_NE(m_service->receiver(), nullptr);
        EXPECT_NE(m_service->finder(), nullptr);
    }
    const auto ndi = log.messages(LogServices::ndi);
    const auto kill = find(ndi, "NDI capture isolate did not end in time! Terminating forcefully.", ndi.begin());
    ASSERT_NE(kill, ndi.end()) << ::testing::PrintToString(ndi);
    // Each search starts at the line found before it, so the three lines must appear in this
    // order: the stop gives up, the wait begins, the outcome follows.
    const auto wait = find(ndi, waiting, kill);
    ASSERT_NE(wait, ndi.end());
    const std::string outcome = c.renderEndsInTime
                                    ? "The stopped NDI worker has ended; releasing the receiver and the runtime."
                                    : "An NDI worker is still inside a render; ending the process without the "
                                      "driver's teardown.";
    EXPECT_NE(find(ndi, outcome, wait), ndi.end());
}

INSTANTIATE_TEST_SUITE_P(Renders, DisposeDuringARenderTest,
                         ::testing::Values(StrandedCase{"EndsWithinTheFurtherBound", true},
                                           StrandedCase{"OutlastsTheFurtherBound", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveRoadTest, AMaskChangedDuringASwitchReachesTheNewWorker)
{
    discover({"Bars 576p50", "Alpha 720p50"});
    // The width tells the sources apart, 720 for Bars and 1280 for Alpha, so each mask can be
    // matched to the worker that used it.
    struct Render {
        std::uint32_t width;
        MaskParams mask;
    };
    auto renders = std::make_shared<std::vector<Render>>();
    auto mutex = std::make_shared<std::mutex>();
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.renderLive = [renders, mutex](const std::uint8_t*, FrameSize size, qrw_rocl_pixfmt_e, DstPointers,
                                      qrw_rocl_colorspace_e, MaskParams mask, PeakingParams, ZebraParams) {
        std::lock_guard lock(*mutex);
        renders->push_back({size.width, mask});
        return qrw_rocl_res_ok;
    };
    m_service->setCaptureApi(api);
    SourceOpener::Mask mask{{0, 0, 720, 576}, false};
    // The opener asks for the mask through this callback, which refers to the local. A later
    // assignment is therefore seen by any call made after it, and `mask` must outlive the opener.
    SourceOpener opener(*m_service, [&mask] { return mask; });
    int opened = 0;
    opener.openSource(false, static_cast<int>(*indexOf("Bars 576p50")), std::nullopt, std::nullopt,
                      [&opened] { ++opened; });
    // Takes the mutex itself, so it must not be called while the test holds the lock; std::mutex
    // cannot be locked twice by one thread.
    const auto rendered = [&](std::uint32_t width) {
        std::lock_guard lock(*mutex);
        return std::find_if(renders->begin(), renders->end(), [width](const Render& r) { return r.width == width; })
               != renders->end();
    };
    ASSERT_TRUE(pumpUntil([&] { return opened == 1 && rendered(720); }));

    opener.openSource(false, static_cast<int>(*indexOf("Alpha 720p50")), std::nullopt, std::nullopt,
                      [&opened] { ++opened; });
    // The user drags the mask while the old workers are still being stopped.
    ASSERT_EQ(opened, 1);
    mask = SourceOpener::Mask{{100, 50, 300, 250}, true};
    ASSERT_TRUE(pumpUntil([&] { return opened == 2 && rendered(1280); }));
    std::lock_guard lock(*mutex);
    // The earliest render at the new width is the one that counts. Picking a later one would hide
    // a first frame drawn with the old mask.
    const auto first = std::find_if(renders->begin(), renders->end(), [](const Render& r) { return r.width == 1280; });
    EXPECT_EQ(first->mask.active, 1);
    EXPECT_EQ(first->mask.left, 100);
    EXPECT_EQ(first->mask.top, 50);
    // The mask is given by its edges and rendered by its size: from 100 to 300 is 200 wide, and
    // from 50 to 250 is 200 high.
    EXPECT_EQ(first->mask.width, 200);
    EXPECT_EQ(first->mask.height, 200);
}

// A key that changes the render (the mask, a waveform kind) while the worker
// waits for the next frame: that frame already shows the change.
TEST_F(LiveRoadTest, AChangeSentWhileTheCaptureWaitsAppliesToTheFrameItReturns)
{
    discover({"Bars 576p50"});
    auto captures = std::make_shared<std::atomic<int>>(0);
    auto waiting = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(4 * 2 * 4, 0x40);
    auto masks = std::make_shared<std::vector<std::uint8_t>>();
    auto mutex = std::make_shared<std::mutex>();
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    // Frame 0 at once; frame 1 once the test lets it go; then silence.
    api.captureVideo = [captures, waiting, release, pixels](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t* frame,
                                                            std::uint32_t) {
        // Counts only frames that were handed over, since it is raised after the wait: 0 gives the
        // first frame at once, 1 holds the second, and from 2 on nothing comes.
        const int n = captures->load();
        if (n == 1) {
            waiting->store(true);
            while (!release->load()) {
                std::this_thread::sleep_for(1ms);
            }
        } else if (n > 1) {
            std::this_thread::sleep_for(5ms);
            return static_cast<std::uint32_t>(NDIlib_frame_type_none);
        }
        ++*captures;
        *frame = smallBgraFrame(pixels->data(), 16);
        return static_cast<std::uint32_t>(NDIlib_frame_type_video);
    };
    api.freeVideo = [](NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) {};
    api.renderLive = [masks, mutex](const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers,
                                    qrw_rocl_colorspace_e, MaskParams mask, PeakingParams, ZebraParams) {
        std::lock_guard lock(*mutex);
        masks->push_back(mask.active);
        return qrw_rocl_res_ok;
    };
    m_service->setCaptureApi(api);
    // If an ASSERT below fails, this still lets the capture return, so the worker can end.
    GuardRelease opener{release};
    m_service->startVideoWorker(
        m_service->sourceAt(*indexOf("Bars 576p50")), [](const LiveFrame&) {}, defaultRender());
    // Both are needed before the change is sent: the port that carries it, and a worker that is
    // already inside its second capture.
    ASSERT_TRUE(pumpUntil([&] { return m_service->hasVideoWorkerPort() && waiting->load(); }));
    // Sent before the release, so the message is already waiting when the capture returns its
    // frame.
    m_service->sendMask(MaskRect{0, 0, 2, 2}, true);
    release->store(true);
    const auto rendered = [&] {
        std::lock_guard lock(*mutex);
        return masks->size();
    };
    ASSERT_TRUE(pumpUntil([&] { return rendered() == 2; }));
    stopVideo();
    std::lock_guard lock(*mutex);
    // Two entries only: frame 0 without the mask and frame 1 with it. A change drawn on frame 0
    // first would add a third, and one applied too late would leave the last entry at 0.
    EXPECT_EQ(*masks, (std::vector<std::uint8_t>{0, 1}));
}

// What a stand-in render saw of one call.
struct SeenRender {
    // Kept only to be compared with the address of the source's pixels, never to be read through.
    const std::uint8_t* source = nullptr;
    DstPointers dst{};
    qrw_rocl_colorspace_e colorSpace = qrw_rocl_colorspace_none;
    MaskParams mask{};
    PeakingParams peaking{};
    ZebraParams zebra{};
};

// A source that sends one 4 x 2 frame and then nothing; `hold`, when set,
// keeps the second capture waiting until it is let go. Renders and frees
// are recorded in the order they happen.
struct OneFrameSource {
    std::shared_ptr<std::vector<std::uint8_t>> pixels = std::make_shared<std::vector<std::uint8_t>>(4 * 2 * 4, 0x40);
    std::shared_ptr<std::atomic<int>> captures = std::make_shared<std::atomic<int>>(0);
    // Set when the second capture begins; by then the worker has finished with the first frame and
    // come back for another.
    std::shared_ptr<std::atomic<bool>> waiting = std::make_shared<std::atomic<bool>>(false);
    // True from the start, so nothing is held unless a test sets it to false before the worker
    // runs.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    // Renders and, as a null entry, the frees, in order.
    std::shared_ptr<std::vector<std::optional<SeenRender>>> events =
        std::make_shared<std::vector<std::optional<SeenRender>>>();

    CaptureApi api() const
    {
        CaptureApi api = CaptureApi::live(NdiLibrary::instance());
        // Copying the struct copies its shared pointers and not what they point to. The lambdas
        // and the test therefore see the same state, and the lambdas stay valid after the struct
        // has gone.
        api.captureVideo = [source = *this](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t* frame, std::uint32_t) {
            // Raised at every call, also when no frame is given, so exactly one call gets 0 and
            // one gets 1, even across several workers.
            const int n = (*source.captures)++;
            if (n == 0) {
                *frame = smallBgraFrame(source.pixels->data(), 16);
                return static_cast<std::uint32_t>(NDIlib_frame_type_video);
            }
            if (n == 1) {
                source.waiting->store(true);
                while (!source.release->load()) {
                    std::this_thread::sleep_for(1ms);
                }
            }
            std::this_thread::sleep_for(2ms);
            return static_cast<std::uint32_t>(NDIlib_frame_type_none);
        };
        api.freeVideo = [source = *this](NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) {
            std::lock_guard lock(*source.mutex);
            source.events->push_back(std::nullopt);
        };
        api.renderLive = [source = *this](const std::uint8_t* src, FrameSize, qrw_rocl_pixfmt_e, DstPointers dst,
                                          qrw_rocl_colorspace_e colorSpace, MaskParams mask, PeakingParams peaking,
                                          ZebraParams zebra) {
            std::lock_guard lock(*source.mutex);
            source.events->push_back(SeenRender{src, dst, colorSpace, mask, peaking, zebra});
            return qrw_rocl_res_ok;
        };
        return api;
    }

    // Returns a copy made under the lock, so the test can look through it while the worker goes on
    // recording.
    std::vector<std::optional<SeenRender>> seen() const
    {
        std::lock_guard lock(*mutex);
        return *events;
    }
};

struct LookCase {
    const char* name;
    VideoControl control;
    // Looks only at the field its own case changes, because the changes are sent one after another
    // to the same worker and the earlier ones stay in force.
    std::function<bool(const SeenRender&)> drawn;
};

// A key that changes the look while the source sends nothing more: the
// last frame is drawn again with it, reaches the slots, and is not counted
// as a frame of the source.
TEST_F(LiveRoadTest, ALookChangedWhileNoFrameComesIsDrawnOnTheLastFrameAndNotCounted)
{
    discover({"Bars 576p50"});
    // A waveform or scope that is not chosen has a null destination, so those cases check that the
    // former kind has gone as well as that the new one is there.
    const std::vector<LookCase> cases = {
        {"mask", MaskChange{{0, 0, 2, 2}, true}, [](const SeenRender& r) { return r.mask.active == 1; }},
        {"waveform kinds", ScopeTypesChange{{ScopeTypes::rgbParade}},
         [](const SeenRender& r) { return r.dst.wf_luma == nullptr && r.dst.wf_rgb_parade != nullptr; }},
        {"square scope", SquareScopeChange{SquareScopeTypes::vector},
         [](const SeenRender& r) { return r.dst.sc_chroma == nullptr && r.dst.sc_vector != nullptr; }},
        {"colour space", ColorSpaceChange{qrw_rocl_colorspace_bt709},
         [](const SeenRender& r) { return r.colorSpace == qrw_rocl_colorspace_bt709; }},
        {"peaking", PeakingChange{true, {}, {}, {}, {}}, [](const SeenRender& r) { return r.peaking.enabled == 1; }},
        {"zebra", ZebraChange{true, 0.5}, [](const SeenRender& r) { return r.zebra.enabled == 1; }},
    };
    OneFrameSource source;
    m_service->setCaptureApi(source.api());
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([this] { return m_frames == 1 && m_slots.slot(0) != nullptr; }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LookCase& c = cases[i];
        m_service->send(videoControlMessage(c.control));
        // The source's one frame made the first update and each case adds one: case 0 waits for 2
        // and case 5 for 7.
        const int shown = static_cast<int>(i) + 2;
        ASSERT_TRUE(pumpUntil([&] { return m_slots.slot(0)->updates == shown; })) << c.name;
        const auto seen = source.seen();
        // A free would also add an entry, so this count shows both that the look was drawn just
        // once and that the frame was not given back in between.
        ASSERT_EQ(seen.size(), i + 2) << c.name << ": one render for each look, the frame kept";
        ASSERT_TRUE(seen.back()) << c.name;
        // The redraw must read the pixels of the kept frame, which is why the worker may not free
        // it while it waits for the next one.
        EXPECT_EQ(seen.back()->source, source.pixels->data()) << c.name;
        EXPECT_TRUE(c.drawn(*seen.back())) << c.name;
        EXPECT_EQ(m_frames, 1) << c.name;
    }
    stopVideo();
    const auto seen = source.seen();
    // One render of the frame itself, six redraws and one free make eight entries.
    ASSERT_EQ(seen.size(), cases.size() + 2);
    EXPECT_FALSE(seen.back()) << "the frame is freed once, when the worker ends";
}

struct EndCase {
    const char* name;
    bool switchSource;
};

// A look changed just before a stop or a switch draws nothing more on the
// old source's frame.
TEST_F(LiveRoadTest, AStopOrASwitchDrawsTheOldSourcesFrameNoMore)
{
    discover({"Bars 576p50", "Alpha 720p50"});
    for (const EndCase c : {EndCase{"stop", false}, EndCase{"switch", true}}) {
        OneFrameSource source;
        // Holds the worker in its second capture, so that the mask and the stop or switch are both
        // waiting when it comes back.
        source.release->store(false);
        GuardRelease letGo{source.release};
        m_service->setCaptureApi(source.api());
        open("Bars 576p50");
        ASSERT_TRUE(pumpUntil([&] { return m_frames == 1 && source.waiting->load(); })) << c.name;
        // Taken before the mask is sent, so that any redraw of the old frame would show as one
        // more update.
        const int shown = m_slots.slot(0)->updates;
        m_service->sendMask(MaskRect{0, 0, 2, 2}, true);
        bool stopped = false;
        if (c.switchSource) {
            open("Alpha 720p50");
        } else {
            m_service->stopVideoWorker([&stopped] { stopped = true; });
        }
        // Released only after the stop or switch has been asked for; released earlier, the worker
        // could rightly draw the new mask first.
        source.release->store(true);
        // The old worker frees its frame as it leaves.
        ASSERT_TRUE(pumpUntil([&] {
            const auto seen = source.seen();
            return !seen.empty() && !seen.back();
        })) << c.name;
        if (!c.switchSource) {
            ASSERT_TRUE(pumpUntil([&stopped] { return stopped; })) << c.name;
        }
        const auto seen = source.seen();
        // In the switch case the new worker shares this source, but its captures count from 2 on
        // and give no frame, so it adds no entry of its own.
        ASSERT_EQ(seen.size(), 2u) << c.name << ": the first render and the free, nothing between";
        EXPECT_EQ(seen[0]->mask.active, 0) << c.name;
        EXPECT_EQ(m_slots.slot(0)->updates, shown) << c.name;
        if (c.switchSource) {
            // The switch leaves the new worker running, so it is stopped before the source goes
            // out of scope.
            stopVideo();
        }
    }
}

TEST_F(LiveRoadTest, AWorkerAheadOfTheUiWaitsAndEveryFrameReachesTheStatistics)
{
    discover({"Bars 576p50"});
    constexpr std::int64_t kFrames = 50;
    // Captures (worker) and reports (UI thread) in the order they happened.
    struct Event {
        bool capture;
        std::int64_t frame;
    };
    auto events = std::make_shared<std::vector<Event>>();
    auto eventsMutex = std::make_shared<std::mutex>();
    // Serves as the limit and as the number of the next frame, so the timestamps run from 0 to 49.
    auto sent = std::make_shared<std::atomic<std::int64_t>>(0);
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(4 * 2 * 4, 0x40);
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    // Fifty frames as fast as the worker takes them, then silence.
    api.captureVideo = [sent, pixels, events, eventsMutex](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t* frame,
                                                           std::uint32_t) {
        if (sent->load() == kFrames) {
            std::this_thread::sleep_for(5ms);
            return static_cast<std::uint32_t>(NDIlib_frame_type_none);
        }
        *frame = smallBgraFrame(pixels->data(), 16);
        frame->timestamp = (*sent)++;
        std::lock_guard lock(*eventsMutex);
        // Recorded before the capture returns, so the entry of a frame's capture always stands
        // before the entry of its report.
        events->push_back({true, frame->timestamp});
        return static_cast<std::uint32_t>(NDIlib_frame_type_video);
    };
    api.freeVideo = [](NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) {};
    api.renderLive = [](const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers, qrw_rocl_colorspace_e,
                        MaskParams, PeakingParams, ZebraParams) { return qrw_rocl_res_ok; };
    m_service->setCaptureApi(api);
    std::vector<std::int64_t> reported;
    m_service->startVideoWorker(
        m_service->sourceAt(*indexOf("Bars 576p50")),
        [&](const LiveFrame& frame) {
            // Needs no lock, because the reports and the checks on this list both run on the UI
            // thread.
            reported.push_back(frame.timestamp);
            {
                // The lock ends before the sleep below. Held through it, the mutex itself would
                // slow the worker down and could bring about the very order this test is meant to
                // prove.
                std::lock_guard lock(*eventsMutex);
                events->push_back({false, frame.timestamp});
            }
            // A UI thread slower than the source.
            std::this_thread::sleep_for(2ms);
        },
        defaultRender());
    // The newest frame always arrives; by then every earlier one has been reported.
    ASSERT_TRUE(pumpUntil([&reported] { return !reported.empty() && reported.back() == kFrames - 1; }));
    // Together with the loop below, this shows that no frame was dropped, repeated or reported out
    // of turn.
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(kFrames));
    for (std::int64_t i = 0; i < kFrames; ++i) {
        EXPECT_EQ(reported[static_cast<std::size_t>(i)], i);
    }
    stopVideo();

    // The worker captures a frame only once the UI thread has taken all but
    // one of those it sent, so frame k follows the report of frame k - 3 (the
    // UI took k - 2 after it had reported k - 3): no frame waits behind a
    // growing queue, and none is rendered only to be dropped.
    std::lock_guard lock(*eventsMutex);
    // No report has been seen yet; frame numbers start at 0, so -1 lies below them all.
    std::int64_t reportedUpTo = -1;
    for (const Event& event : *events) {
        if (!event.capture) {
            reportedUpTo = event.frame;
        } else if (event.frame >= 3) {
            EXPECT_GE(reportedUpTo, event.frame - 3) << "frame " << event.frame << " captured too early";
        }
    }
}

// Images and raw copies the UI thread never took are freed when the worker
// goes: whether they wait in the ports or are still in the worker's hands.
TEST_F(LiveRoadTest, FramesTheUiNeverTookAreFreedWhenTheWorkerIsKilled)
{
    discover({"Bars 576p50"});
    // Frames come only as the test lets them.
    auto allowed = std::make_shared<std::atomic<int>>(1);
    auto renders = std::make_shared<std::atomic<int>>(0);
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(4 * 2 * 4, 0x40);
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureVideo = [allowed, pixels](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t* frame, std::uint32_t) {
        // The check and the decrement are two steps, which holds because only the worker takes
        // from the count and the test refills it once it is back at 0.
        if (allowed->load() == 0) {
            std::this_thread::sleep_for(2ms);
            return static_cast<std::uint32_t>(NDIlib_frame_type_none);
        }
        --*allowed;
        *frame = NDIlib_video_frame_v2_t{};
        frame->xres = 4;
        frame->yres = 2;
        frame->FourCC = NDIlib_FourCC_video_type_BGRA;
        frame->p_data = pixels->data();
        frame->line_stride_in_bytes = 16;
        return static_cast<std::uint32_t>(NDIlib_frame_type_video);
    };
    api.freeVideo = [](NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) {};
    api.renderLive = [renders](const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers, qrw_rocl_colorspace_e,
                               MaskParams, PeakingParams, ZebraParams) {
        ++*renders;
        return qrw_rocl_res_ok;
    };
    m_service->setCaptureApi(api);
    NativeBufferPool& pool = NativeBufferPool::shared();
    // The pool is shared by the whole process, so the counts below are taken relative to what was
    // already out.
    const std::size_t before = pool.outstandingCount();
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([this] { return m_frames == 1; }));
    // Counts the live slots that hold an image: these buffers are in use by the UI and must
    // survive the end of the worker.
    const auto held = static_cast<std::size_t>(std::count_if(kLiveSlots.begin(), kLiveSlots.end(), [this](int slot) {
        return m_slots.slot(slot) != nullptr && m_slots.slot(slot)->buffer != nullptr;
    }));
    ASSERT_EQ(held, 4u) << "picture, false colour, luma waveform, chromaticity";

    std::vector<std::optional<ReferenceFrame>> answers;
    // The request travels to the worker, which makes the raw copy along with the next frame it
    // captures.
    m_service->getSingleFrame([&answers](std::optional<ReferenceFrame> frame) { answers.push_back(std::move(frame)); });
    // Two more frames, the first with the raw copy, while the UI thread takes nothing.
    *allowed = 2;
    const auto deadline = Clock::now() + 30s;
    // Sleeps and does not pump, since pumping would take the very frames that are meant to stay
    // behind. The deadline keeps a worker that never renders from hanging the test.
    while (renders->load() < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(renders->load(), 3);
    // Four images in the slots, four for each of the two waiting frames and one raw copy make at
    // least 13 buffers more than before.
    EXPECT_GE(pool.outstandingCount(), before + held + 2 * held + 1);

    m_service->killVideoWorker();
    // Checked without pumping: killing the worker itself has to answer the open request, as nobody
    // else will.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]) << "the request ends with its worker";
    bool disposed = false;
    m_service->dispose([&disposed] { disposed = true; });
    ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
    // Of the 13 buffers the four in the slots remain; the eight images and the raw copy that were
    // never taken must be back.
    EXPECT_EQ(pool.outstandingCount(), before + held) << "only the images the slots hold are left";
    // The two frames that were never taken must not be reported late, while the service is being
    // disposed of.
    EXPECT_EQ(m_frames, 1);
}

} // namespace
} // namespace qrw::test
