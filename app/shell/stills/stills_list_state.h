#pragma once

#include "selected_directory_state.h"
#include "selected_still_state.h"
#include "state_holder.h"
#include "still_file.h"

#include <QHash>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qrw {

// The files of the selected folder, in name order (isBeforeInNameOrder): a
// file read and found to be no still leaves it.
struct StillsListValue {
    std::vector<QString> files;
};

// One file of the list read: its entry.
struct StillRead {
    QString path;
    StillEntryPtr entry;
};

// How the list reads one file: its record and thumbnail, its frame read
// past. Runs in a one-shot worker.
using StillListingRead = std::function<StillDecodeResult(const QString& path)>;
StillDecodeResult readListedStill(const QString& path);

// The stills list. Listing a folder reads only its names; a file is read
// when the view asks for it (the tiles it shows and a margin), one file at a
// time, most wanted first, and each file once per list, so the cost follows
// what is shown, not what the folder holds. A file that is not a still is
// logged ("Failed to load reference frame from <path>") and leaves the list.
// Each time the selection is set the folder is listed again and its files
// read anew; a read of an earlier list is dropped. UI thread only.
class StillsListState {
public:
    explicit StillsListState(SelectedDirectoryState& selection, StillListingRead read = readListedStill);
    ~StillsListState();
    StillsListState(const StillsListState&) = delete;
    StillsListState& operator=(const StillsListState&) = delete;

    const StillsListValue& read() const { return m_value.read(); }
    [[nodiscard]] StateWatch watch(StateHolder<StillsListValue>::Watcher watcher)
    {
        return m_value.watch(std::move(watcher));
    }

    // The entry of `path` read for this list, or null while it is not.
    StillEntryPtr entry(const QString& path) const;

    // The files to read, most wanted first, in place of the earlier wish.
    void want(std::vector<QString> paths);

    // Told of each file read into the list.
    [[nodiscard]] StateWatch watchReads(std::function<void(const StillRead&)> watcher)
    {
        return m_reads.watch(std::move(watcher));
    }

    // Whether a read runs or waits.
    bool reading() const { return m_running || !m_wanted.empty(); }

    // Lists the selected folder again.
    void reload();

private:
    void readNext();
    void finished(std::uint64_t generation, const QString& path, StillDecodeResult result);

    SelectedDirectoryState& m_selection;
    StillListingRead m_read;
    StateHolder<StillsListValue> m_value;
    StateHolder<StillRead> m_reads;
    StateWatch m_watch;
    std::uint64_t m_generation = 0;
    QHash<QString, StillEntryPtr> m_entries;
    // Most wanted last: taken from the back.
    std::vector<QString> m_wanted;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qrw
