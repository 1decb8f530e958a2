/*
 * Measures live frames in two ways. FrameStatistics takes a latency per frame, derives the rate
 * from the gap to the frame before, averages latencies through the sample ring and then calls its
 * listeners. ShownFrameRate keeps the times of recent paints and works out its rate when asked.
 */
#include "frame_statistics.h"

#include "video_worker.h"

#include <algorithm>

namespace qrw {

void SampleRing::add(double value)
{
    m_items[m_index] = value;
    // After slot 249 the index returns to 0, where the oldest value is overwritten next.
    m_index = (m_index + 1) % kCapacity;
}

std::size_t SampleRing::filled() const
{
    std::size_t count = 0;
    for (const auto& item : m_items) {
        count += item.has_value() ? 1 : 0;
    }
    return count;
}

double SampleRing::mean() const
{
    double sum = 0;
    std::size_t count = 0;
    for (const auto& item : m_items) {
        if (item) {
            sum += *item;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

FrameStatistics::FrameStatistics(Clock now) : m_now(now ? std::move(now) : Clock(epochMicros)) {}

void FrameStatistics::addFrame(std::chrono::microseconds latency)
{
    m_lastLatency = latency;
    const std::int64_t now = m_now();
    // After a reset the last time is 0, so with the epoch clock the first frame's rate comes out
    // near 0.
    m_fps = 1'000'000.0 / static_cast<double>(now - m_lastFrameTime);
    m_lastFrameTime = now;
    // A source's first frame waits for the kernels to build; in the mean it
    // would stand for hundreds of frames that render in a few milliseconds.
    if (m_frameCount > 0) {
        m_latencies.add(static_cast<double>(latency.count()));
    }
    ++m_frameCount;
    if (m_frameCount % 10 == 0) {
        // At frame 10 this averages nine latencies, as the first was left out; until then the mean
        // reads 0.
        m_meanLatency = m_latencies.mean();
    }
    m_listeners.callAll();
}

void FrameStatistics::reset()
{
    m_latencies = SampleRing{};
    m_meanLatency = 0;
    m_lastFrameTime = 0;
    m_fps = 0;
    m_lastLatency = std::chrono::microseconds{0};
    m_frameCount = 0;
    m_listeners.callAll();
}

ShownFrameRate::ShownFrameRate(Clock now) : m_now(now ? std::move(now) : Clock(epochMicros)) {}

void ShownFrameRate::forgetBefore(std::int64_t now) const
{
    // Times are appended in order, so expired ones sit at the front; one exactly a window old goes
    // too.
    while (!m_paints.empty() && m_paints.front() <= now - kWindowMicros) {
        m_paints.pop_front();
    }
}

void ShownFrameRate::framePainted()
{
    const std::int64_t now = m_now();
    forgetBefore(now);
    m_paints.push_back(now);
    ++m_paintCount;
}

double ShownFrameRate::fps() const
{
    const std::int64_t now = m_now();
    forgetBefore(now);
    if (m_paints.size() < 2) {
        return 0.0;
    }
    const auto count = static_cast<double>(m_paints.size());
    const auto span = static_cast<double>(m_paints.back() - m_paints.front());
    const auto sinceFirst = static_cast<double>(now - m_paints.front());
    if (span <= 0) {
        return 0.0;
    }
    // Paints at 0, 100 and 200 ms give 2 intervals over 0.2 s, so 10. Read at 600 ms, the second
    // term is 3 over 0.6 s, so 5 wins.
    return std::min((count - 1) * 1'000'000.0 / span, count * 1'000'000.0 / sinceFirst);
}

} // namespace qrw
