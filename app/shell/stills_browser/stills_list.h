#pragma once

#include "still_tile.h"
#include "stills_list_state.h"

#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QHBoxLayout;

namespace qrw {

class ProgressRing;

// The stills of the selected folder as a horizontal row of tiles with an
// always visible scrollbar, growing as the stills load; a progress ring until
// the first one is read, "No Frames" when it is empty. UI thread.
class StillsList : public QWidget {
    Q_OBJECT
public:
    StillsList(StillsListState& list, StillTile::Actions actions, QWidget* parent = nullptr);

    const std::vector<StillTile*>& tiles() const { return m_tiles; }
    bool showsProgress() const;
    bool showsEmpty() const;
    QScrollArea& scrollArea() { return *m_scroll; }

private:
    void rebuild(const StillsListValue& value);

    StillsListState& m_list;
    StillTile::Actions m_actions;
    QStackedLayout* m_stack;
    ProgressRing* m_progress;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    // In list order; the layout's items.
    std::vector<StillTile*> m_tiles;
    StateWatch m_watch;
};

} // namespace qrw
