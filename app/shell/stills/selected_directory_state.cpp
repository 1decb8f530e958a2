/*
 * Moves the selection along with a new folder list; the first matching test decides, so one list
 * notifies at most once.
 */
#include "selected_directory_state.h"

#include <QFileInfo>
#include <QtDebug>

#include <algorithm>

namespace qrw {

void SelectedDirectoryState::follow(const StillFolderList& list)
{
    const Folder& selected = read();
    if (list.event && selected && isSameOrInside(list.event->changedFolder, *selected)) {
        qDebug("Selected directory was changed");
        set(*selected);
        return;
    }
    // Inside each other in both directions means the same folder, so a listed parent or child does
    // not match.
    if (selected && std::any_of(list.paths.begin(), list.paths.end(), [&selected](const QString& path) {
            return isSameOrInside(path, *selected) && isSameOrInside(*selected, path);
        })) {
        return;
    }
    // Guards against a listed folder that is gone.
    if (!list.paths.empty() && QFileInfo(list.paths.back()).isDir()) {
        set(list.paths.back());
        return;
    }
    if (selected) {
        set(std::nullopt);
    }
}

SelectedDirectoryState& refFrameSelectedDirectoryProvider()
{
    static SelectedDirectoryState state;
    return state;
}

} // namespace qrw
