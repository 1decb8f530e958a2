#pragma once

#include "state_holder.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace qrw {

// One marker of a colour picker: where it sits, in frame pixels.
struct ColorPickerMarker {
    double x = 0;
    double y = 0;

    bool operator==(const ColorPickerMarker&) const = default;
    // "ColorPickerMarker(x: 1.0, y: 2.0)".
    std::string toString() const;
};

// The markers the scope views would draw for a colour picker. The
// application has no picker, so only the empty value ever occurs; the marker
// painters still compare it by value to decide whether to repaint.
class ColorPickerData {
public:
    using Markers = std::map<int, ColorPickerMarker>;

    ColorPickerData() = default;
    ColorPickerData(Markers markers, std::optional<int> selectedMarkerIndex)
        : m_markers(std::move(markers)), m_selectedMarkerIndex(selectedMarkerIndex)
    {}

    const Markers& markers() const { return m_markers; }
    std::optional<int> selectedMarkerIndex() const { return m_selectedMarkerIndex; }

    bool operator==(const ColorPickerData&) const = default;
    // Combines the markers' content and the selected index.
    std::size_t hash() const;
    // "ColorPickerData(markers: {…}, selectedMarkerIndex: …)"; null for none.
    std::string toString() const;

private:
    Markers m_markers;
    std::optional<int> m_selectedMarkerIndex;
};

// The holder of the colour-picker markers: created with the empty value on
// first use, and nothing changes it. The waveform tiles, the vectorscope and
// the false-colour legend watch it. UI thread only.
class ColorPickerState {
public:
    static ColorPickerState& instance();

    const ColorPickerData& read() const { return m_holder.read(); }
    [[nodiscard]] StateWatch watch(StateHolder<ColorPickerData>::Watcher watcher)
    {
        return m_holder.watch(std::move(watcher));
    }

private:
    ColorPickerState() = default;

    StateHolder<ColorPickerData> m_holder;
};

} // namespace qrw
