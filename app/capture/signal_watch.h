#pragma once

#include "state_holder.h"

#include <chrono>
#include <functional>

namespace qrw {

// Whether the picture and the scopes show the running source's current
// frame. They keep the last frame when the source stops or falls silent;
// anything but `live` marks that frame as old.
enum class SignalState { live, noSignal, stopped };

// Follows the shown frames and the source's stops and tells the signal
// state holder. A source counts as silent once no frame has been shown for
// twice its frame interval, and never sooner than kMinimumWait, so the
// jitter of a busy machine does not flash the mark. The one timer it uses is
// given to it, so tests fire it instead of waiting. UI thread.
class SignalWatch {
public:
    static constexpr std::chrono::milliseconds kMinimumWait{500};

    // `start` (re)arms the one-shot timer that must call expire() after the
    // delay; `stop` cancels it.
    struct Timer {
        std::function<void(std::chrono::milliseconds)> start;
        std::function<void()> stop;
    };

    SignalWatch(StateHolder<SignalState>& holder, Timer timer);

    // The wait after a frame of `frameRate` frames per second (0 or less:
    // unknown) before the source counts as silent.
    static std::chrono::milliseconds silenceAfter(double frameRate);

    void frameShown(double frameRate);
    // A new source was opened: what is shown is not its frame yet.
    void sourceOpened();
    void sourceStopped();
    // The timer's end.
    void expire();

    void setTimer(Timer timer);

private:
    void set(SignalState state);

    StateHolder<SignalState>& m_holder;
    Timer m_timer;
};

// The application's signal state: live until a source stops or falls silent
// (before the first frame there is nothing to mark).
StateHolder<SignalState>& signalStateProvider();
// The application's watch of it, on a Qt timer of the UI thread.
SignalWatch& signalWatch();

// Marks what the picture and the scopes show as the frame of a source that
// has stopped, until a new frame is shown. UI thread.
void markSourceStopped();

} // namespace qrw
