#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QScrollBar;

namespace qrw {

// The floating toolbar's strip over the top left corner of the main screen:
// the toolbar at its own size, scrolled sideways when the window is narrower
// than it, with the only scroll bar lying over the strip's top edge. UI thread.
class ToolbarStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int scrollBarHeight = 8;

    ToolbarStrip(QWidget* toolbar, QWidget* parent = nullptr);

    QWidget* toolbar() const { return m_toolbar; }
    QScrollBar& scrollBar() { return *m_bar; }
    // Takes the toolbar's size, no wider than maxWidth, at the top left corner.
    void fitInto(int maxWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_toolbar;
    QScrollArea* m_area;
    QScrollBar* m_bar;
    int m_maxWidth = 0;
};

} // namespace qrw
