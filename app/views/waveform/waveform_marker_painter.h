#pragma once

#include "color_picker_state.h"
#include "scope_kinds.h"

#include <QSizeF>

class QPainter;

namespace qrw {

// The colour-picker markers over a waveform tile. The application has no
// picker, so nothing is drawn; the repaint rule still follows the markers,
// the kind and the labels flag, so the layer never repaints for nothing.
class WaveformMarkerPainter {
public:
    WaveformMarkerPainter(bool pickerEnabled, ColorPickerData data, ScopeTypes kind, bool labels)
        : m_pickerEnabled(pickerEnabled), m_data(std::move(data)), m_kind(kind), m_labels(labels)
    {}

    void paint(QPainter&, const QSizeF&) const {}
    bool shouldRepaint(const WaveformMarkerPainter& previous) const
    {
        return !(m_data == previous.m_data) || m_kind != previous.m_kind || m_labels != previous.m_labels;
    }

    bool pickerEnabled() const { return m_pickerEnabled; }

private:
    bool m_pickerEnabled;
    ColorPickerData m_data;
    ScopeTypes m_kind;
    bool m_labels;
};

} // namespace qrw
