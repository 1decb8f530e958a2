#pragma once

#include "color_picker_state.h"

#include <QSizeF>

class QPainter;

namespace qrw {

// The colour-picker markers over the vectorscope image. The application has
// no picker, so nothing is drawn; the layer repaints only when the markers change.
class VectorscopeMarkerPainter {
public:
    VectorscopeMarkerPainter(ColorPickerData data, bool pickerEnabled)
        : m_data(std::move(data)), m_pickerEnabled(pickerEnabled)
    {}

    void paint(QPainter&, const QSizeF&) const {}
    bool shouldRepaint(const VectorscopeMarkerPainter& previous) const { return !(m_data == previous.m_data); }
    bool pickerEnabled() const { return m_pickerEnabled; }

private:
    ColorPickerData m_data;
    bool m_pickerEnabled;
};

} // namespace qrw
