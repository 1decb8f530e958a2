#pragma once

#include "state_holder.h"
#include "still_folders.h"

#include <QString>

#include <optional>

namespace qrw {

// The stills folder the user selected in the browser, or none (none at
// start). The capture reads it; every set notifies, also with the same path,
// so what watches it (the stills list) reloads. UI thread only.
class SelectedDirectoryState {
public:
    using Folder = std::optional<QString>;

    const Folder& read() const { return m_holder.read(); }
    void set(Folder folder) { m_holder.replace(std::move(folder)); }
    [[nodiscard]] StateWatch watch(StateHolder<Folder>::Watcher watcher) { return m_holder.watch(std::move(watcher)); }

    // Follows a new folder list: a change inside the selected folder selects
    // it again (its list reloads); a selected folder still listed stays;
    // otherwise the last listed folder, or none.
    void follow(const StillFolderList& list);

private:
    StateHolder<Folder> m_holder{std::nullopt};
};

// The application's selected stills folder.
SelectedDirectoryState& refFrameSelectedDirectoryProvider();

} // namespace qrw
