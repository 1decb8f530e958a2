#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qrw {

// The box behind a waveform image: a fill with grey side borders drawn
// inside it, no top or bottom border. The tile uses black; the still
// overlays replace the fill.
struct WaveformBox {
    static constexpr double borderWidth = 0.5;
    static constexpr double borderOpacity = 0.5;

    QColor fill = Qt::black;

    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace qrw
