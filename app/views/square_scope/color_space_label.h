#pragma once

#include "app_settings.h"
#include "live_road_state.h"
#include "state_holder.h"
#include "views/geometry/scope_geometry.h"

#include <QString>
#include <QWidget>

namespace qrw {

// The colour space of the vectorscope graticule and of the label, for these
// settings and the size of the frame shown: a frozen frame keeps its own.
YUVColorSpaces frameColorSpace(const AppSettings& settings, const ShownFrameSize& frame);
geometry::ColorSpace geometryColorSpace(YUVColorSpaces space);

// The grey label of the colour space the square scope is read in ("BT.709"),
// following the settings and every frame's size; repaints only when the text
// changes. Drawn at the scope's scale. UI thread.
class ColorSpaceLabel : public QWidget {
public:
    static constexpr int textSize = 10;

    explicit ColorSpaceLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The label's size on the 276 x 276 canvas.
    QSizeF logicalSize() const;
    void setScale(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void resizeToText();

    QString m_text;
    double m_scale = 1.0;
    StateWatch m_settingsWatch;
    StateWatch m_statsWatch;
    StateWatch m_frameWatch;
};

} // namespace qrw
