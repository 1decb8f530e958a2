/*
 * Measures when the stages of a render complete and hands the times to the installed observer. The
 * constructor samples whether there is one; without it, watch() and finish() return at once.
 * Otherwise watch() registers a completion callback per event, the callbacks write into shared
 * state under its mutex, and finish() blocks until none is outstanding before it reports.
 */
#include "render_stage_clock.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qrw::renderer {

namespace {

std::mutex& observerMutex()
{
    static std::mutex mutex;
    return mutex;
}

RenderStageObserver& observerSlot()
{
    static RenderStageObserver observer;
    return observer;
}

// Returns a copy, so the observer is later called without observerMutex held.
RenderStageObserver currentObserver()
{
    std::lock_guard lock(observerMutex());
    return observerSlot();
}

} // namespace

struct RenderStageClock::Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::chrono::steady_clock::time_point start;
    RenderStageTimes times{};
    int outstanding = 0;
};

namespace {

// Each pending callback holds its own share of the state, which therefore outlives the clock if
// need be.
struct Callback {
    std::shared_ptr<RenderStageClock::Shared> shared;
    std::size_t stage;
};

} // namespace

void setRenderStageObserver(RenderStageObserver observer)
{
    std::lock_guard lock(observerMutex());
    observerSlot() = std::move(observer);
}

RenderStageClock::RenderStageClock()
{
    m_active = static_cast<bool>(currentObserver());
    if (m_active) {
        m_shared = std::make_shared<Shared>();
        m_start = std::chrono::steady_clock::now();
        m_shared->start = m_start;
    }
}

void RenderStageClock::watch(RenderStage stage, const std::vector<cl::Event>& events)
{
    if (!m_active) {
        return;
    }
    for (const cl::Event& event : events) {
        if (event() == nullptr) {
            continue;
        }
        auto* callback = new Callback{m_shared, static_cast<std::size_t>(stage)};
        {
            // Counted before registration, because the callback may run before clSetEventCallback
            // returns.
            std::lock_guard lock(m_shared->mutex);
            ++m_shared->outstanding;
        }
        const cl_int err = clSetEventCallback(
            event(), CL_COMPLETE,
            [](cl_event, cl_int, void* data) {
                // Declared before the lock, so the mutex is released before this share of the
                // state is dropped.
                std::unique_ptr<Callback> c(static_cast<Callback*>(data));
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c->shared->start)
                        .count();
                std::lock_guard lock(c->shared->mutex);
                // A stage with several events keeps the latest: 2.1 and 3.4 ms give 3.4 in either
                // order.
                c->shared->times[c->stage] = std::max(c->shared->times[c->stage], ms);
                --c->shared->outstanding;
                c->shared->done.notify_all();
            },
            callback);
        // A refused callback never runs, so its count is taken back here; otherwise finish() would
        // wait forever.
        if (err != CL_SUCCESS) {
            delete callback;
            std::lock_guard lock(m_shared->mutex);
            --m_shared->outstanding;
        }
    }
}

void RenderStageClock::finish()
{
    if (!m_active) {
        return;
    }
    RenderStageTimes times;
    {
        std::unique_lock lock(m_shared->mutex);
        // Taken before the wait below, so time spent waiting for callbacks is not counted.
        m_shared->times[static_cast<std::size_t>(RenderStage::finished)] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        m_shared->done.wait(lock, [this] { return m_shared->outstanding == 0; });
        times = m_shared->times;
    }
    if (const RenderStageObserver observer = currentObserver()) {
        observer(times);
    }
}

} // namespace qrw::renderer
