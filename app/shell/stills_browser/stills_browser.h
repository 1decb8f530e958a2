#pragma once

#include <QWidget>
#include "handler_list.h"
#include "still_folders.h"
#include "still_tile.h"
#include "stills_list_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace qrw {

class ClosablePanel;
class DirectorySelector;
class StillsList;

// The stills strip under the picture: the folder selector and the stills of
// the selected folder. It watches the stills root and lets the selection
// follow each new folder list, and while it stands it re-renders the selected
// still whenever the render parameters change. Escape and its close button
// close the strip (the content sits in a ClosablePanel). UI thread.
class StillsBrowser : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The stills root, or why it could not be made.
        StillsRoot root;
        SelectedDirectoryState* selection = nullptr;
        std::function<void()> onClose;
        StillTile::Actions tileActions;
        std::function<void()> onRenderParametersChanged;
    };

    // The application's root, selection, strip switch and still actions.
    static Services standardServices();

    explicit StillsBrowser(Services services, QWidget* parent = nullptr);
    ~StillsBrowser() override;

    DirectorySelector& directorySelector() { return *m_selector; }
    StillsList& stillsList() { return *m_list; }
    StillsListState& listState() { return *m_listState; }
    ClosablePanel& panel() { return *m_panel; }

private:
    Services m_services;
    std::unique_ptr<StillsListState> m_listState;
    DirectorySelector* m_selector = nullptr;
    StillsList* m_list = nullptr;
    ClosablePanel* m_panel = nullptr;
    std::unique_ptr<StillFolderWatch> m_watch;
    std::optional<HandlerId> m_renderSubscription;
};

} // namespace qrw
