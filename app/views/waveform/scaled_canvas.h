#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace qrw {

// Shows one widget of a fixed logical size scaled uniformly to fit, centred,
// with its proportions kept. Widgets cannot scale their children, so the
// content lives in a scene that the view scales; its popups are embedded
// there too and scale with it. UI thread.
class ScaledCanvas : public QGraphicsView {
public:
    // Takes ownership of `content`, which must have no parent.
    ScaledCanvas(QWidget* content, QSize logicalSize, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QSize logicalSize() const { return m_logicalSize; }
    // The factor the content is drawn with at the current size.
    double scaleFactor() const { return m_scale; }

    QSize sizeHint() const override { return m_logicalSize; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QWidget* m_content;
    QSize m_logicalSize;
    QGraphicsProxyWidget* m_proxy;
    double m_scale = 1.0;
};

} // namespace qrw
