#include "stills_list_state.h"

#include "app_logger.h"
#include "one_shot_job.h"
#include "still_file.h"
#include "still_folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace qrw {

void loadReferenceFrameFile(const QString& path, std::function<void(StillEntryPtr)> done)
{
    runOneShotJob<StillDecodeResult>(
        applicationContext(), [path] { return decodeReferenceFrameFile(path, StillReader::FrameBytes::checkOnly); },
        [path, done = std::move(done)](StillDecodeResult result) {
            if (!result.frame) {
                const std::string message = "Failed to load reference frame from " + path.toStdString();
                if (result.error) {
                    const std::runtime_error error(*result.error);
                    logError(message, LogServices::main, &error);
                } else {
                    logError(message);
                }
                done(nullptr);
                return;
            }
            done(std::make_shared<const StillEntry>(StillEntry{std::move(*result.frame), path}));
        });
}

StillsListState::StillsListState(SelectedDirectoryState& selection)
    : m_selection(selection), m_watch(selection.watch([this](const SelectedDirectoryState::Folder&) { reload(); }))
{
    reload();
}

StillsListState::~StillsListState()
{
    *m_alive = false;
}

void StillsListState::reload()
{
    const std::uint64_t generation = ++m_generation;
    const SelectedDirectoryState::Folder& folder = m_selection.read();
    if (!folder || !QFileInfo(*folder).isDir()) {
        m_value.replace({false, {}});
        return;
    }
    auto files = std::make_shared<std::vector<QString>>();
    const QDir dir(*folder);
    // Name order is capture order; the file system's own order may be any.
    QStringList names = dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    std::sort(names.begin(), names.end(), isBeforeInNameOrder);
    for (const QString& name : names) {
        files->push_back(dir.filePath(name));
    }
    m_value.replace({true, {}});
    loadNext(generation, std::move(files), 0, std::make_shared<std::vector<StillEntryPtr>>());
}

void StillsListState::loadNext(std::uint64_t generation, std::shared_ptr<std::vector<QString>> files, std::size_t next,
                               std::shared_ptr<std::vector<StillEntryPtr>> entries)
{
    if (generation != m_generation) {
        return;
    }
    if (next == files->size()) {
        m_value.replace({false, *entries});
        return;
    }
    const QString path = (*files)[next];
    loadReferenceFrameFile(
        path, [this, alive = std::weak_ptr<bool>(m_alive), generation, files, next, entries](StillEntryPtr entry) {
            const auto token = alive.lock();
            if (!token || !*token) {
                return;
            }
            if (entry) {
                entries->push_back(std::move(entry));
                // Tiles show as their stills come in.
                if (generation == m_generation && next + 1 < files->size()) {
                    m_value.replace({true, *entries});
                }
            }
            loadNext(generation, files, next + 1, entries);
        });
}

} // namespace qrw
