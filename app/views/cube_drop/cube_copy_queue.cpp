/*
 * Runs one background copy job at a time and starts the next from the finished one's callback.
 */
#include "cube_copy_queue.h"

#include "app_logger.h"
#include "cube_file_import.h"
#include "one_shot_job.h"

namespace qrw {

void CubeCopyQueue::add(QStringList files, QString folder)
{
    m_waiting.emplace_back(std::move(files), std::move(folder));
    startNext();
}

void CubeCopyQueue::startNext()
{
    if (m_running || m_waiting.empty()) {
        return;
    }
    auto [files, folder] = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running = true;
    runOneShotJob<CubeCopyResult>(
        this, [files = std::move(files), folder = std::move(folder)] { return copyCubeFiles(files, folder); },
        [this](CubeCopyResult result) {
            // Cleared before the signal, so a slot that calls add() can start the next job; the
            // startNext() below then finds m_running set and returns.
            m_running = false;
            if (result.error) {
                logError(*result.error, LogServices::gfx);
            }
            emit copied(result.written);
            startNext();
        });
}

} // namespace qrw
