#pragma once

#include "handler_list.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace qrw {

// The last kCapacity values added; older ones are overwritten.
class SampleRing {
public:
    static constexpr std::size_t kCapacity = 250;

    void add(double value);
    // Sum of the filled slots divided by their number; 0 while empty.
    double mean() const;
    std::size_t filled() const;
    const std::array<std::optional<double>, kCapacity>& items() const { return m_items; }
    std::size_t index() const { return m_index; }

private:
    std::size_t m_index = 0;
    std::array<std::optional<double>, kCapacity> m_items{};
};

// Render latency and frame rate of the live frames of the running source:
// reset when a source opens and when all stop, so no figure of one source is
// read as one of the next. UI thread.
class FrameStatistics {
public:
    using Clock = std::function<std::int64_t()>;

    // `now` gives microseconds since the epoch; the system clock by default.
    explicit FrameStatistics(Clock now = {});

    // Records one frame and notifies. The mean is recomputed every tenth frame,
    // over the frames after the first one since the last reset.
    void addFrame(std::chrono::microseconds latency);
    // Back to the state before the first frame; notifies.
    void reset();

    const SampleRing& latencies() const { return m_latencies; }
    double meanLatency() const { return m_meanLatency; }
    std::int64_t lastFrameTime() const { return m_lastFrameTime; }
    double fps() const { return m_fps; }
    std::chrono::microseconds lastLatency() const { return m_lastLatency; }
    std::int64_t frameCount() const { return m_frameCount; }

    HandlerId listen(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void unlisten(HandlerId id) { m_listeners.remove(id); }

private:
    Clock m_now;
    SampleRing m_latencies;
    double m_meanLatency = 0;
    std::int64_t m_lastFrameTime = 0;
    double m_fps = 0;
    std::chrono::microseconds m_lastLatency{0};
    std::int64_t m_frameCount = 0;
    HandlerList<> m_listeners;
};

// The rate at which live frames reach the screen: the picture reports each
// paint that shows a live frame it had not painted before. Frames handed to
// the UI thread that no paint shows (the paint came late and a newer frame
// replaced them) do not count. UI thread.
class ShownFrameRate {
public:
    using Clock = FrameStatistics::Clock;
    // The paints of this last stretch of time make the rate.
    static constexpr std::int64_t kWindowMicros = 1'000'000;

    // `now` gives microseconds since the epoch; the system clock by default.
    explicit ShownFrameRate(Clock now = {});

    void framePainted();
    // Paints a second over the window: the mean interval between them, and
    // no more than their number over the time since the first, so a picture
    // that stops being painted falls towards 0. 0 with fewer than two paints.
    double fps() const;
    // Paints reported since the last reset.
    std::int64_t paintCount() const { return m_paintCount; }
    void reset()
    {
        m_paints.clear();
        m_paintCount = 0;
    }

private:
    void forgetBefore(std::int64_t now) const;

    Clock m_now;
    mutable std::deque<std::int64_t> m_paints;
    std::int64_t m_paintCount = 0;
};

} // namespace qrw
