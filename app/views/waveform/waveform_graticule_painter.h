#pragma once

#include "app_settings.h"
#include "waveform_graticule.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QTransform;

namespace qrw {

inline const QColor graticuleLabelColor{0x9E, 0x9E, 0x9E};
inline constexpr int graticuleLabelPixelSize = 11;
// The scale's labels are drawn in the graticule's own white.
inline const QColor waveformScaleLabelColor{Qt::white};
// However small the tile is drawn, a label's digits stand at least this
// many logical pixels high on screen.
inline constexpr double kWaveformScaleLabelMinimumDigitHeight = 10.0;

// Screen pixels between a label's box and the image beside it.
inline constexpr double kLabelGutterPad = 1.0;

// The screen width the labels take beside the image: left of it for the
// margin's scale (at least the scaled margin), right of it for the YUV
// parade's chroma scale; none for a side without labels.
struct LabelGutters {
    double left = 0.0;
    double right = 0.0;
};

// One value label as it lands on screen: its text box and font size in
// logical pixels of the paint device.
struct ScreenScaleLabel {
    QString text;
    QRectF box;
    int pixelSize = graticuleLabelPixelSize;
};

// Draws the scale of one waveform slot over its tile: the geometry of
// waveformGraticule for the slot's kind and that kind's options. Holds no
// state; every rebuild of the tile repaints it.
//
// The lines are drawn on the canvas, scaled with it, so each stays on its
// trace row. The labels are drawn on screen instead: at the canvas size
// scaled while that is large enough, else at the size that keeps their
// digits readable. Readable labels are wider than the scaled margin, so they
// stand in gutters the canvas keeps beside the image (gutters()), never
// over a trace: the margin's centred in the left one, the chroma scale's
// from the right one's left.
class WaveformGraticulePainter {
public:
    WaveformGraticulePainter(AppSettings settings, int slot) : m_settings(std::move(settings)), m_slot(slot) {}

    // The canvas width decides where the lines end.
    void paint(QPainter& painter, const QSizeF& size) const;
    WaveformGraticule graticule(double canvasWidth) const;
    bool shouldRepaint(const WaveformGraticulePainter&) const { return true; }

    static void paint(QPainter& painter, const WaveformGraticule& graticule);
    // The labels as drawn through `toScreen`, the canvas's scale and place.
    static std::vector<ScreenScaleLabel> screenLabels(const WaveformGraticule& graticule, const QTransform& toScreen);
    // The room the labels of `graticule` take on a canvas drawn at `scale`.
    static LabelGutters gutters(const WaveformGraticule& graticule, double scale);
    // The font size, in logical pixels, of labels on a canvas drawn at `scale`.
    static int labelPixelSize(double scale);

private:
    AppSettings m_settings;
    int m_slot;
};

} // namespace qrw
