#pragma once

#include "key_caps.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace qrw {

class IconButton;

// The overview of every key of the shortcut table, one cell a row of the
// table in table order: its caps, its icon and its description. The cells
// fill a box half as wide as the window, three or two a row; where the
// window is too low for them, the box scrolls under the title. UI thread.
class KeyboardShortcutsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentPadding = 16;
    static constexpr int cellPadding = 8;
    static constexpr int iconSize = 25;
    static constexpr int descriptionLines = 4;

    // `close` closes the dialog (its close button).
    explicit KeyboardShortcutsDialog(std::function<void()> close, QWidget* parent = nullptr);

    const ShortcutGridLayout& gridLayout() const { return m_grid; }
    // The cells in table order.
    const std::vector<QWidget*>& cells() const { return m_cells; }
    IconButton& closeButton() { return *m_close; }
    // The view the cells scroll in.
    QScrollArea& cellsView() { return *m_scroll; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWindowWidth(int width);
    void placeCells();
    void placeChildren();
    int cellsHeight() const;
    int titleHeight() const;

    ShortcutGridLayout m_grid = shortcutGridLayout(0);
    QLabel* m_title;
    IconButton* m_close;
    QScrollArea* m_scroll;
    QWidget* m_box;
    std::vector<QWidget*> m_cells;
};

} // namespace qrw
