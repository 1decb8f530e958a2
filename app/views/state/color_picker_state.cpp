#include "color_picker_state.h"

#include "text_form.h"

#include <functional>

namespace qrw {

namespace {

void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::string ColorPickerMarker::toString() const
{
    return "ColorPickerMarker(x: " + textForm::real(x) + ", y: " + textForm::real(y) + ")";
}

std::size_t ColorPickerData::hash() const
{
    std::size_t seed = std::hash<std::string_view>{}("ColorPickerData");
    std::size_t content = 0;
    for (const auto& [index, marker] : m_markers) {
        combine(content, std::hash<int>{}(index));
        combine(content, std::hash<double>{}(marker.x));
        combine(content, std::hash<double>{}(marker.y));
    }
    combine(seed, content);
    combine(seed, m_selectedMarkerIndex ? std::hash<int>{}(*m_selectedMarkerIndex) : 0);
    return seed;
}

std::string ColorPickerData::toString() const
{
    std::string markers = "{";
    bool first = true;
    for (const auto& [index, marker] : m_markers) {
        markers += (first ? "" : ", ") + std::to_string(index) + ": " + marker.toString();
        first = false;
    }
    markers += "}";
    return "ColorPickerData(markers: " + markers + ", selectedMarkerIndex: " + textForm::value(m_selectedMarkerIndex)
           + ")";
}

ColorPickerState& ColorPickerState::instance()
{
    static ColorPickerState state;
    return state;
}

} // namespace qrw
