/*
 * Gives the marker data its hash and text forms, and creates the single shared holder on the first
 * call of instance().
 */
#include "color_picker_state.h"

#include "text_form.h"

#include <QHashFunctions>

#include <fmt/format.h>

#include <iterator>

namespace qrw {

std::string ColorPickerMarker::toString() const
{
    return fmt::format("ColorPickerMarker(x: {}, y: {})", textForm::real(x), textForm::real(y));
}

std::size_t ColorPickerData::hash() const
{
    std::size_t markers = 0;
    for (const auto& [index, marker] : m_markers) {
        // Each result seeds the next, so order counts; the map iterates by ascending index, which
        // gives equal maps equal hashes.
        markers = qHashMulti(markers, index, marker.x, marker.y);
    }
    // The extra 1 or 0 tells a selected index 0 from no selection.
    return qHashMulti(0, markers, m_selectedMarkerIndex.has_value() ? 1 : 0, m_selectedMarkerIndex.value_or(0));
}

std::string ColorPickerData::toString() const
{
    std::string markers;
    for (const auto& [index, marker] : m_markers) {
        fmt::format_to(std::back_inserter(markers), "{}{}: {}", markers.empty() ? "" : ", ", index, marker.toString());
    }
    return fmt::format("ColorPickerData(markers: {{{}}}, selectedMarkerIndex: {})", markers,
                       textForm::value(m_selectedMarkerIndex));
}

ColorPickerState& ColorPickerState::instance()
{
    static ColorPickerState state;
    return state;
}

} // namespace qrw
