#include "thumbnail_team.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qrw::renderer {

namespace {

struct Task {
    const std::function<void()>* work;
    bool done = false;
};

} // namespace

struct ThumbnailTeam::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task*> queue;
};

ThumbnailTeam& ThumbnailTeam::shared()
{
    // Never destroyed: the thread waits for work until the process ends, and
    // no exit-time teardown has to stop it while a caller may still wait.
    static ThumbnailTeam* team = new ThumbnailTeam();
    return *team;
}

ThumbnailTeam::ThumbnailTeam() : m_state(new State)
{
    std::thread([state = m_state] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->changed.wait(lock, [state] { return !state->queue.empty(); });
            Task* task = state->queue.front();
            state->queue.pop_front();
            lock.unlock();
            (*task->work)();
            lock.lock();
            task->done = true;
            state->changed.notify_all();
        }
    }).detach();
}

void ThumbnailTeam::run(const std::function<void()>& work)
{
    Task task{&work};
    std::unique_lock lock(m_state->mutex);
    m_state->queue.push_back(&task);
    m_state->changed.notify_all();
    m_state->changed.wait(lock, [&task] { return task.done; });
}

} // namespace qrw::renderer
