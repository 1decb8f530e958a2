#pragma once

#include "panel_decoration.h"

#include <QWidget>

#include <functional>

namespace qrw {

class IconButton;

// The shared side panel: a decorated box around a child with a close button.
// Escape closes it while the focus is inside it; it takes the focus when shown
// and again when clicked anywhere, and shows a thin blue border while it has
// the focus. The close button gives the focus away after closing. UI thread.
class ClosablePanel : public QWidget {
    Q_OBJECT
public:
    ClosablePanel(std::function<void()> onClose, QWidget* child, Qt::Alignment closeButtonAlignment,
                  QWidget* parent = nullptr);
    ~ClosablePanel() override;

    // Whether the focus is in the panel.
    bool hasPanelFocus() const { return m_hasFocus; }
    PanelDecoration decoration() const;
    IconButton& closeButton() { return *m_closeButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followFocus(QWidget* now);
    void placeCloseButton();
    void watchClicks(QObject* object);

    std::function<void()> m_onClose;
    QWidget* m_child;
    IconButton* m_closeButton;
    Qt::Alignment m_closeButtonAlignment;
    bool m_hasFocus = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace qrw
