/*
 * Drives a SignalWatch through frames, silence, stops and source changes and checks the
 * SignalState it leaves in a StateHolder. No real time passes: a fake timer only remembers the
 * delay it was armed with, and the test calls expire() where a real timer would fire. A separate
 * table checks how the delay follows from the frame rate.
 */
#include "signal_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using namespace std::chrono_literals;

// The one-shot timer, fired by the test.
struct FakeTimer {
    std::optional<std::chrono::milliseconds> armed;

    // Both callbacks keep a pointer to this object, so it must stay in place and outlive the watch
    // that holds them.
    SignalWatch::Timer calls()
    {
        return {[this](std::chrono::milliseconds delay) { armed = delay; }, [this] { armed.reset(); }};
    }
};

TEST(SignalWatch, SilenceIsTwoFrameIntervalsButNeverUnderHalfASecond)
{
    struct Case {
        double frameRate;
        std::chrono::milliseconds wait;
    };
    // Two intervals are 2000 / rate milliseconds, rounded: 3 fps gives 666.7, so 667. At 25 fps
    // the 80 ms are raised to 500, and 4 fps lands exactly on that limit.
    const Case cases[] = {
        {59.94, 500ms},
        {25, 500ms},
        {4, 500ms},
        {3, 667ms},
        {2, 1000ms},
        {1, 2000ms},
        {0.5, 4000ms},
        // A rate the source did not give: the shortest wait.
        {0, 500ms},
        {-25, 500ms},
        {std::numeric_limits<double>::quiet_NaN(), 500ms},
        {std::numeric_limits<double>::infinity(), 500ms},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignalWatch::silenceAfter(c.frameRate), c.wait) << c.frameRate;
    }
}

const char* nameOf(SignalState state)
{
    switch (state) {
    case SignalState::live:
        return "live";
    case SignalState::noSignal:
        return "no signal";
    case SignalState::stopped:
        return "stopped";
    }
    return "?";
}

TEST(SignalWatch, MarkComesWithAStopOrSilenceAndGoesWithTheNextFrame)
{
    // Starts as live, so the first frame is no change and watchers are not told of it.
    StateHolder<SignalState> holder{SignalState::live};
    FakeTimer timer;
    SignalWatch watch(holder, timer.calls());
    std::vector<std::string> told;
    StateWatch telling = holder.watch([&told](const SignalState& state) { told.emplace_back(nameOf(state)); });

    struct Step {
        const char* event;
        std::function<void()> run;
        SignalState state;
        std::optional<std::chrono::milliseconds> armed;
    };
    const auto expire = [&] {
        ASSERT_TRUE(timer.armed) << "the timer fired without being armed";
        // A one-shot timer is no longer armed once it has fired, so the fake is cleared before the
        // watch hears of it. The late timer step calls the watch directly instead, because the
        // stop has already disarmed the timer and the assertion here would fail.
        timer.armed.reset();
        watch.expire();
    };
    // The steps share one watch and each starts from the state the previous one left, so their
    // order matters. Of the nine, the first two frames and the late timer change nothing, which
    // leaves six notices.
    const std::vector<Step> steps = {
        {"frame at 50 fps", [&] { watch.frameShown(50); }, SignalState::live, 500ms},
        {"next frame re-arms", [&] { watch.frameShown(50); }, SignalState::live, 500ms},
        {"silence", expire, SignalState::noSignal, std::nullopt},
        {"frame again", [&] { watch.frameShown(1); }, SignalState::live, 2000ms},
        {"stop", [&] { watch.sourceStopped(); }, SignalState::stopped, std::nullopt},
        // A timer that fired just before it was stopped leaves the stop's label.
        {"late timer", [&] { watch.expire(); }, SignalState::stopped, std::nullopt},
        {"another source opened", [&] { watch.sourceOpened(); }, SignalState::noSignal, std::nullopt},
        {"its first frame", [&] { watch.frameShown(25); }, SignalState::live, 500ms},
        {"switch to a source without video", [&] { watch.sourceOpened(); }, SignalState::noSignal, std::nullopt},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(holder.read(), step.state) << step.event;
        EXPECT_EQ(timer.armed, step.armed) << step.event;
    }
    // Watchers hear of changes only, not of every frame.
    EXPECT_EQ(told, (std::vector<std::string>{"no signal", "live", "stopped", "no signal", "live", "no signal"}));
}

} // namespace
} // namespace qrw
