/*
 * Lists the selected folder's file names at once and reads the files themselves later, one at a
 * time, in workers. A wish fills a queue, readNext starts the first file in it still worth
 * reading, and finished stores the entry or drops the file, then calls readNext again. A
 * generation number tells a late result that its list has been replaced, and a shared flag tells
 * it that the object is gone.
 */
#include "stills_list_state.h"

#include "app_logger.h"
#include "one_shot_job.h"
#include "still_folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace qrw {

StillDecodeResult readListedStill(const QString& path)
{
    return decodeReferenceFrameFile(path, StillReader::FrameBytes::skip);
}

StillsListState::StillsListState(SelectedDirectoryState& selection, StillListingRead read)
    : m_selection(selection),
      m_read(std::move(read)),
      m_watch(selection.watch([this](const SelectedDirectoryState::Folder&) { reload(); }))
{
    // Lists the folder that is selected already; the watch covers the later changes.
    reload();
}

// A read may still be running. Its completion finds the flag false or gone and leaves this object
// alone.
StillsListState::~StillsListState()
{
    *m_alive = false;
}

StillEntryPtr StillsListState::entry(const QString& path) const
{
    return m_entries.value(path);
}

void StillsListState::want(std::vector<QString> paths)
{
    // Reversed so that the next file can be popped cheaply from the back: a wish of a, b, c is
    // stored as c, b, a and read as a, b, c.
    std::reverse(paths.begin(), paths.end());
    m_wanted = std::move(paths);
    readNext();
}

void StillsListState::reload()
{
    // Marks a read under way as belonging to an earlier list. `m_running` stays set, so no second
    // read starts beside it.
    ++m_generation;
    m_entries.clear();
    m_wanted.clear();
    const SelectedDirectoryState::Folder& folder = m_selection.read();
    if (!folder || !QFileInfo(*folder).isDir()) {
        m_value.replace({});
        return;
    }
    const QDir dir(*folder);
    // Name order is capture order; the file system's own order may be any.
    QStringList names = dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    std::sort(names.begin(), names.end(), isBeforeInNameOrder);
    StillsListValue value;
    value.files.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        value.files.push_back(dir.filePath(name));
    }
    // Replaced last, so that whoever is told of the new list finds the old entries and wishes
    // already cleared.
    m_value.replace(std::move(value));
}

void StillsListState::readNext()
{
    if (m_running) {
        return;
    }
    while (!m_wanted.empty()) {
        const QString path = std::move(m_wanted.back());
        m_wanted.pop_back();
        const std::vector<QString>& files = read().files;
        // Skips a file that is read already or has left the list, so a wish of a, b with a already
        // read starts b.
        if (m_entries.contains(path) || std::find(files.begin(), files.end(), path) == files.end()) {
            continue;
        }
        m_running = true;
        const std::uint64_t generation = m_generation;
        // The worker gets copies of the reader and the path and never touches this object; only
        // the completion does.
        runOneShotJob<StillDecodeResult>(
            applicationContext(), [read = m_read, path] { return read(path); },
            [this, alive = std::weak_ptr<bool>(m_alive), generation, path](StillDecodeResult result) {
                const auto token = alive.lock();
                if (token && *token) {
                    finished(generation, path, std::move(result));
                }
            });
        return;
    }
}

void StillsListState::finished(std::uint64_t generation, const QString& path, StillDecodeResult result)
{
    // Cleared before the generation check, because a dropped read must free the slot too, or no
    // file would be read after a reload.
    m_running = false;
    if (generation == m_generation) {
        if (result.frame) {
            auto entry = std::make_shared<const StillEntry>(StillEntry{std::move(*result.frame), path});
            // Stored before the watchers are told, so that entry() already answers for this path
            // when they ask.
            m_entries.insert(path, entry);
            m_reads.replace({path, std::move(entry)});
        } else {
            const std::string message = "Failed to load reference frame from " + path.toStdString();
            if (result.error) {
                const std::runtime_error error(*result.error);
                logError(message, LogServices::main, &error);
            } else {
                logError(message);
            }
            // Once out of the list, the file is passed over by readNext, so a later wish for it
            // does not read it again.
            StillsListValue value = read();
            value.files.erase(std::remove(value.files.begin(), value.files.end(), path), value.files.end());
            m_value.replace(std::move(value));
        }
    }
    // Goes on with the wish as it stands now. If a watcher above has already started a read, this
    // call returns at once.
    readNext();
}

} // namespace qrw
