#pragma once

#include "still_tile.h"
#include "stills_list_state.h"

#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace qrw {

// The stills of the selected folder as a horizontal row of tiles with an
// always visible scrollbar; "No Frames" when the folder holds none. As a
// scrolling list builds its rows, only the tiles in view and a margin on
// either side stand, and only their files are read: a tile shows a
// progress ring until its still is read. UI thread.
class StillsList : public QWidget {
    Q_OBJECT
public:
    // Beyond the view on either side, tiles stand and are read ahead.
    static constexpr int kReadAheadPixels = 250;

    StillsList(StillsListState& list, StillTile::Actions actions, QWidget* parent = nullptr);

    // The tiles of stills read that stand, in list order.
    std::vector<StillTile*> tiles() const;
    // How many places stand (tiles and those still being read).
    std::size_t standing() const { return m_places.size(); }
    // A place in view waits for its still.
    bool showsProgress() const;
    bool showsEmpty() const;
    QScrollArea& scrollArea() { return *m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relist(const StillsListValue& value);
    void place();
    void showRead(const StillRead& read);
    QWidget* makePlace(const QString& path);

    StillsListState& m_list;
    StillTile::Actions m_actions;
    QStackedLayout* m_stack;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_row;
    std::vector<QString> m_files;
    // By index in m_files: the tile, or a ring while its still is read.
    std::map<std::size_t, QWidget*> m_places;
    StateWatch m_watch;
    StateWatch m_readWatch;
};

} // namespace qrw
