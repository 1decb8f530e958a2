#pragma once

#include <QWidget>

#include <functional>

namespace qrw {

// Room for content of a fixed logical size, drawn scaled uniformly to fit,
// centred, with its proportions kept. Widgets cannot scale their children,
// so on every resize `place` gets the factor and the scaled content's
// rectangle, and sizes and fonts the children to match. UI thread.
class ScaledCanvas : public QWidget {
public:
    using Place = std::function<void(double scale, const QRect& area)>;

    ScaledCanvas(QSize logicalSize, Place place, QWidget* parent = nullptr);

    QSize logicalSize() const { return m_logicalSize; }
    // The factor the content is drawn with at the current size.
    double scaleFactor() const { return m_scale; }
    // Where the scaled content lies.
    QRect contentArea() const { return m_area; }

    QSize sizeHint() const override { return m_logicalSize; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize m_logicalSize;
    Place m_place;
    double m_scale = 1.0;
    QRect m_area;
};

} // namespace qrw
