#pragma once

#include "app_settings.h"
#include "waveform_graticule.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace qrw {

inline const QColor graticuleLabelColor{0x9E, 0x9E, 0x9E};
inline constexpr int graticuleLabelPixelSize = 11;

// Draws the scale of one waveform slot over its tile: the geometry of
// waveformGraticule for the slot's kind and that kind's options. Holds no
// state; every rebuild of the tile repaints it.
class WaveformGraticulePainter {
public:
    WaveformGraticulePainter(AppSettings settings, int slot) : m_settings(std::move(settings)), m_slot(slot) {}

    // The canvas width decides where the lines end.
    void paint(QPainter& painter, const QSizeF& size) const;
    WaveformGraticule graticule(double canvasWidth) const;
    bool shouldRepaint(const WaveformGraticulePainter&) const { return true; }

    static void paint(QPainter& painter, const WaveformGraticule& graticule);

private:
    AppSettings m_settings;
    int m_slot;
};

} // namespace qrw
