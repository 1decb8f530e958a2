#pragma once

#include "selected_directory_state.h"
#include "selected_still_state.h"
#include "state_holder.h"

#include <QObject>

#include <memory>
#include <vector>

namespace qrw {

// The stills of the selected folder; while loading, those read so far.
struct StillsListValue {
    bool loading = false;
    std::vector<StillEntryPtr> entries;
};

// Reads a still file's record and thumbnail (its frame checked, not kept) in
// a one-shot worker; a file that is not a still is logged ("Failed to load
// reference frame from <path>") and answered none.
void loadReferenceFrameFile(const QString& path, std::function<void(StillEntryPtr)> done);

// The stills list: every file of the selected folder read one after the
// other, in name order (isBeforeInNameOrder), each time the selection is set, and published as
// each one is read. A reload that
// starts while one runs supersedes it: only the newest list is shown. UI
// thread only.
class StillsListState {
public:
    explicit StillsListState(SelectedDirectoryState& selection);
    ~StillsListState();
    StillsListState(const StillsListState&) = delete;
    StillsListState& operator=(const StillsListState&) = delete;

    const StillsListValue& read() const { return m_value.read(); }
    [[nodiscard]] StateWatch watch(StateHolder<StillsListValue>::Watcher watcher)
    {
        return m_value.watch(std::move(watcher));
    }

    // Starts loading the selected folder.
    void reload();

private:
    void loadNext(std::uint64_t generation, std::shared_ptr<std::vector<QString>> files, std::size_t next,
                  std::shared_ptr<std::vector<StillEntryPtr>> entries);

    SelectedDirectoryState& m_selection;
    StateHolder<StillsListValue> m_value;
    StateWatch m_watch;
    std::uint64_t m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qrw
