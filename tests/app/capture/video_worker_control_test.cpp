/*
 * Checks the parts around the video worker that need no video source: controls applied to its
 * state, ownership of a frame's images, the window of waiting frames, the statistics, and the
 * helpers for timecodes and metadata text. Many tests walk a table of inputs and expected results.
 * The statistics take their clock as a function, so a test moves a variable instead of waiting.
 * Two things are shared with the whole process: the buffer pool, whose count is compared with its
 * value at the start, and the TZ variable, which is put back at the end.
 */
#include "frame_statistics.h"
#include "frame_window.h"
#include "message_queue.h"
#include "metadata_worker.h"
#include "native_buffer.h"
#include "native_buffer_pool.h"
#include "ndi_timecode.h"
#include "support/environment.h"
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

// One control and its effect, written as a change to a copy of the initial state. The whole render
// part is then compared, so a control that also touches a setting outside its own fails.
struct ControlCase {
    const char* name;
    VideoControl control;
    std::function<void(VideoWorkerState&)> expect; // applied to the initial state to give the expected one
};

TEST(VideoWorkerControl, EachControlChangesItsPartOfTheState)
{
    const std::vector<ControlCase> cases = {
        {"mask", MaskChange{{20, 10, 50, 50}, true},
         [](VideoWorkerState& s) {
             s.render.maskRect = {20, 10, 50, 50};
             s.render.maskActive = true;
         }},
        {"peaking complete", PeakingChange{true, 0.5, 0xFFFF0000u, qrw_rocl_edgedet_laplacian, 2.0},
         [](VideoWorkerState& s) {
             s.render.peakingEnabled = true;
             s.render.peakingThreshold = 0.5;
             s.render.peakingColor = 0xFFFF0000u;
             s.render.edgeDetectionMethod = qrw_rocl_edgedet_laplacian;
             s.render.peakingGain = 2.0;
         }},
        {"peaking with empty fields keeps them", PeakingChange{true, {}, {}, {}, {}},
         [](VideoWorkerState& s) { s.render.peakingEnabled = true; }},
        {"zebra", ZebraChange{true, 0.9},
         [](VideoWorkerState& s) {
             s.render.zebraEnabled = true;
             s.render.zebraThreshold = 0.9;
         }},
        {"end", EndCapture{}, [](VideoWorkerState& s) { s.ended = true; }},
        {"pause", PauseCapture{}, [](VideoWorkerState& s) { s.paused = true; }},
        {"scope set", ScopeTypesChange{{ScopeTypes::luma, ScopeTypes::yuvParade}},
         [](VideoWorkerState& s) {
             s.render.scopeTypes = {ScopeTypes::luma, ScopeTypes::yuvParade};
         }},
        {"square scope", SquareScopeChange{SquareScopeTypes::diamond},
         [](VideoWorkerState& s) { s.render.squareScopeType = SquareScopeTypes::diamond; }},
        {"colour space", ColorSpaceChange{qrw_rocl_colorspace_bt709},
         [](VideoWorkerState& s) { s.render.colorSpace = qrw_rocl_colorspace_bt709; }},
    };
    for (const ControlCase& c : cases) {
        VideoWorkerState initial;
        // Starting with one scope shows that a scope change replaces the set: after luma and
        // yuvParade are sent, rgbParade must be gone.
        initial.render.scopeTypes = {ScopeTypes::rgbParade};
        VideoWorkerState expected = initial;
        c.expect(expected);
        // Directly and as the message the inbox takes.
        for (const bool asMessage : {false, true}) {
            // Each route starts from its own copy, so the second is not judged on what the first
            // has left behind.
            VideoWorkerState actual = initial;
            if (asMessage) {
                videoWorkerControl(actual, videoControlMessage(c.control));
            } else {
                videoWorkerControl(actual, c.control);
            }
            EXPECT_EQ(actual.render, expected.render) << c.name;
            EXPECT_EQ(actual.ended, expected.ended) << c.name;
            EXPECT_EQ(actual.paused, expected.paused) << c.name;
        }
    }
}

TEST(VideoWorkerControl, ResumeAfterPauseAndARawFrameRequestKeepsItsPort)
{
    VideoWorkerState state;
    videoWorkerControl(state, PauseCapture{});
    videoWorkerControl(state, ResumeCapture{});
    EXPECT_FALSE(state.paused);
    MessageQueue replies;
    // The request sets a flag and also stores the port for the reply, which must compare equal to
    // the one that was sent.
    videoWorkerControl(state, RawFrameRequest{replies.sendPort()});
    EXPECT_TRUE(state.rawFrameRequested);
    ASSERT_TRUE(state.rawFrameReplyPort);
    EXPECT_EQ(*state.rawFrameReplyPort, replies.sendPort());
}

// The inbox takes messages of any kind: only a control changes the state.
TEST(VideoWorkerControl, MessagesThatAreNoControlAreIgnored)
{
    // Looks like a mask change spelled out as a map. A plain map is not a control, whatever its
    // keys are.
    Map mask;
    mask.emplace("mLeft", WorkerMessage::real(20.0));
    mask.emplace("mActive", WorkerMessage::boolean(true));
    const std::vector<std::pair<const char*, WorkerMessage>> cases = {
        {"text", WorkerMessage::text("end")},
        {"map", WorkerMessage::map(std::move(mask))},
        {"null", WorkerMessage()},
        {"another object", WorkerMessage::object(MaskChange{{1, 2, 3, 4}, true})},
        {"a control's set", WorkerMessage::set({WorkerMessage::enumValue("ScopeTypes", 0)})},
    };
    // A bare MaskChange is ignored although it is a control's own type: a sender has to wrap it
    // with videoControlMessage. The start state holds a scope, so a message that emptied the set
    // would show.
    for (const auto& [name, message] : cases) {
        VideoWorkerState state;
        state.render.scopeTypes = {ScopeTypes::rgbParade};
        const VideoWorkerState before = state;
        videoWorkerControl(state, message);
        EXPECT_EQ(state.render, before.render) << name;
        EXPECT_FALSE(state.ended) << name;
    }
    VideoWorkerState state;
    // The exception to the rule above: EndCapture is accepted as a bare object, without
    // videoControlMessage.
    videoWorkerControl(state, WorkerMessage::object(EndCapture{}));
    EXPECT_TRUE(state.ended) << "the end every receiving worker takes";
}

TEST(VideoWorkerControl, ColourSpaceOutsideTheEnumRaises)
{
    VideoWorkerState state;
    // A value outside the enum raises and is not passed over in silence, as a message that is no
    // control is.
    EXPECT_THROW(videoWorkerControl(state, ColorSpaceChange{static_cast<qrw_rocl_colorspace_e>(5)}),
                 std::invalid_argument);
}

// A frame's images belong to its message: however the message ends, they are freed once.
TEST(VideoFrameResult, ItsImagesAreFreedWithItsLastMessage)
{
    NativeBufferPool& pool = NativeBufferPool::shared();
    // The pool is shared by the process, so only the difference from this count says something
    // about the test.
    const std::size_t before = pool.outstandingCount();
    const auto message = [] {
        VideoFrameResult frame;
        frame.buffers[0].reset(allocateNativeBuffer(64));
        frame.buffers[5].reset(allocateNativeBuffer(32));
        return WorkerMessage::object(std::move(frame));
    };
    {
        const WorkerMessage dropped = message();
        // Copying a message shares its frame: two buffers are outstanding, not four, and they go
        // when the second of the two messages is destroyed.
        const WorkerMessage copy = dropped;
        EXPECT_EQ(pool.outstandingCount(), before + 2);
    }
    EXPECT_EQ(pool.outstandingCount(), before) << "dropped unread";

    std::uint8_t* handedOn = nullptr;
    {
        const WorkerMessage taken = message();
        VideoFrameResult* frame = taken.objectOf<VideoFrameResult>();
        ASSERT_NE(frame, nullptr);
        // release() takes the first image out of the frame, so the message frees only the other
        // one. Whoever takes an image this way has to give it back with releaseNativeBuffer.
        handedOn = frame->buffers[0].release();
    }
    EXPECT_EQ(pool.outstandingCount(), before + 1) << "only the image handed on outlives the message";
    releaseNativeBuffer(handedOn);
    EXPECT_EQ(pool.outstandingCount(), before);
}

TEST(FrameWindow, NewestFrameWinsAndCloseRefusesLaterFrames)
{
    FrameWindow window;
    std::vector<FrameWindow::Ticket> tickets;
    for (int i = 0; i < 4; ++i) {
        // enter() succeeds even when the window is full. The newest frame gets in and the oldest
        // waiting one loses its place, so a ticket is no promise that take() will succeed.
        const std::optional<FrameWindow::Ticket> ticket = window.enter();
        ASSERT_TRUE(ticket);
        tickets.push_back(*ticket);
    }
    EXPECT_EQ(window.framesWaiting(), FrameWindow::kMaxFramesInFlight);
    EXPECT_FALSE(window.take(tickets[0])) << "pushed out by the newer ones";
    // A timeout of zero makes this a plain question: is there room now? The window is full, so
    // there is none.
    EXPECT_FALSE(window.waitForRoom(std::chrono::milliseconds(0)));
    EXPECT_TRUE(window.hasNewer(tickets[2]));
    EXPECT_FALSE(window.hasNewer(tickets[3]));
    ASSERT_TRUE(window.take(tickets[3])); // frame 2 goes with it
    EXPECT_EQ(window.framesWaiting(), 0u);
    EXPECT_FALSE(window.take(tickets[2]));
    EXPECT_TRUE(window.waitForRoom(std::chrono::milliseconds(0)));

    const std::optional<FrameWindow::Ticket> dropped = window.enter();
    ASSERT_TRUE(dropped);
    // A dropped frame gives up its place without being taken, and its ticket is worthless
    // afterwards.
    window.drop(*dropped);
    EXPECT_FALSE(window.take(*dropped));
    ASSERT_TRUE(window.enter());
    // One frame is still waiting here. Closing discards it and refuses new ones, while waitForRoom
    // returns true, so a waiting worker can go on and notice the end.
    window.close();
    EXPECT_EQ(window.framesWaiting(), 0u);
    EXPECT_FALSE(window.enter());
    EXPECT_TRUE(window.waitForRoom(std::chrono::milliseconds(0))) << "a closed window holds no worker back";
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
    // The rate comes from the gap between the last two frames: 1,000,000 / 20,000 = 50. A gap of
    // zero therefore gives infinity, which readers of fps() must be ready for.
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
    // Set back after the twenty frames, so that only the notification of the reset is counted.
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
    // Nine more frames make ten, the point where the mean is worked out. It is 2,000 only because
    // the first is left out; with its 320,000 it would be 33,800.
    for (int i = 1; i < 10; ++i) {
        now += 40'000;
        stats.addFrame(std::chrono::microseconds(2'000));
    }
    EXPECT_EQ(stats.frameCount(), 10);
    EXPECT_DOUBLE_EQ(stats.meanLatency(), 2'000.0);
    EXPECT_DOUBLE_EQ(stats.fps(), 25.0);
}

TEST(ShownFrameRate, IsTheRateOfPaintsAndFallsWhenTheyStop)
{
    std::int64_t now = 5'000'000;
    ShownFrameRate rate([&now] { return now; });
    EXPECT_EQ(rate.fps(), 0.0);
    rate.framePainted();
    EXPECT_EQ(rate.fps(), 0.0) << "one paint is no rate";

    // 59.94 paints a second for two seconds: the rate of the last second.
    const auto paintFor = [&](double perSecond, double seconds) {
        const auto frames = static_cast<int>(perSecond * seconds);
        for (int i = 0; i < frames; ++i) {
            // Cut to whole microseconds: 59.94 a second gives steps of 16,683, a rate of 59.941
            // and well inside the tolerance.
            now += static_cast<std::int64_t>(1'000'000.0 / perSecond);
            rate.framePainted();
        }
    };
    paintFor(59.94, 2.0);
    EXPECT_NEAR(rate.fps(), 59.94, 0.05);
    // Half the frames handed on reach the screen: the rate says so.
    paintFor(25.0, 2.0);
    EXPECT_NEAR(rate.fps(), 25.0, 0.05);

    // No more paints: the rate falls with the time since the last, and is 0
    // once the window holds one paint or none.
    struct Quiet {
        std::int64_t afterMicros;
        double expected;
    };
    // The last paints are 40 ms apart. After 0.2 s, the 20 that are less than a second old began
    // 0.96 s ago, hence 20 / 0.96, about 20.8. After 0.6 s there are 10 over the same 0.96 s,
    // about 10.4. After a full second none is left.
    const std::int64_t lastPaint = now;
    for (const Quiet& q :
         {Quiet{0, 25.0}, Quiet{200'000, 20.0 / 0.96}, Quiet{600'000, 10.0 / 0.96}, Quiet{1'000'000, 0.0}}) {
        now = lastPaint + q.afterMicros;
        EXPECT_NEAR(rate.fps(), q.expected, 0.1) << q.afterMicros;
    }
    // The first paint, 119 from the first run (119.88 cut down) and 50 from the second make 170.
    // The count covers paints that have left the window too.
    EXPECT_EQ(rate.paintCount(), 1 + static_cast<int>(59.94 * 2.0) + 50);
    rate.reset();
    EXPECT_EQ(rate.fps(), 0.0);
    EXPECT_EQ(rate.paintCount(), 0);
}

TEST(NdiTimecode, LocalTimeWithMilliseconds)
{
    const char* previous = std::getenv("TZ");
    // Copied, because the pointer from getenv may no longer hold the old text once the variable is
    // changed.
    const std::string saved = previous != nullptr ? previous : "";
    // In a POSIX TZ string the sign is reversed: UTC-1 is one hour ahead of UTC, so timecode 0
    // reads 01:00. tzset makes the C library take up the change.
    test::setEnvironment("TZ", "UTC-1");
    tzset();
    // The unit is 100 ns: 12,345,670 is 1.234567 s, and the digits past the milliseconds are cut,
    // not rounded. The last case is 23:59:59.999 UTC, which passes midnight in local time and
    // starts again at 00.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "01:00:00.000"},
        {12'345'670, "01:00:01.234"},
        {(23LL * 3600 + 59 * 60 + 59) * 10'000'000LL + 9'990'000, "00:59:59.999"},
    };
    for (const auto& [value, text] : cases) {
        // EXPECT and not ASSERT, which would leave the test before the time zone is put back.
        EXPECT_EQ(NdiTimecode{value}.toString(), text) << value;
    }
    if (previous != nullptr) {
        test::setEnvironment("TZ", saved.c_str());
    } else {
        test::unsetEnvironment("TZ");
    }
    tzset();
}

TEST(MetadataText, Utf8Validation)
{
    // The explicit length keeps the zero byte in the string, and it is valid. Refused are a
    // sequence cut short (C3), an overlong form (C0 AF), an encoded surrogate (ED A0 80) and FF, a
    // byte that UTF-8 never uses.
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
