#pragma once

#include "selected_still_state.h"
#include "state_holder.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace qrw {

class IconButton;
class StillThumbnail;

// One still of the list: its thumbnail, selected (accent background, clear
// and export buttons) while the selection holds this very entry and the
// overlay is on. A tap selects the still. UI thread.
class StillTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const StillEntryPtr&)> select;
        std::function<void()> clear;
        std::function<void()> exportStill;
    };

    static constexpr int kPadding = 2;

    StillTile(StillEntryPtr entry, Actions actions, QWidget* parent = nullptr);
    ~StillTile() override;

    const StillEntryPtr& entry() const { return m_entry; }
    bool isSelectedLook() const { return m_selected; }
    StillThumbnail& thumbnail() { return *m_thumbnail; }
    IconButton& clearButton() { return *m_clear; }
    IconButton& exportButton() { return *m_export; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    StillEntryPtr m_entry;
    Actions m_actions;
    StillThumbnail* m_thumbnail;
    IconButton* m_clear;
    IconButton* m_export;
    bool m_selected = false;
    bool m_hovered = false;
    StateWatch m_selectionWatch;
    std::optional<std::uint64_t> m_overlayListener;
};

} // namespace qrw
