/*
 * Holds the overlay switches behind one shared instance; each setter writes its field first and
 * then calls the listeners, who therefore read the new state.
 */
#include "overlay_state.h"

namespace qrw {

OverlayState& OverlayState::instance()
{
    static OverlayState state;
    return state;
}

void OverlayState::setActive(bool value)
{
    m_active = value;
    changed();
}

void OverlayState::setMode(OverlayMode value)
{
    m_mode = value;
    changed();
}

void OverlayState::setSideFlipped(bool value)
{
    m_sideFlipped = value;
    changed();
}

void OverlayState::toggleAlphaGrid(std::optional<bool> value)
{
    // A given value wins over the flip: true leaves a switch that is already on as it is.
    m_alphaGrid = value.value_or(!m_alphaGrid);
    changed();
}

void OverlayState::toggleFalseColor(std::optional<bool> value)
{
    m_falseColor = value.value_or(!m_falseColor);
    changed();
}

void OverlayState::setSplitPosition(double value)
{
    m_splitPosition = value;
    changed();
}

OverlayMode shortcutSplitToggle(OverlayMode mode)
{
    // Only splitVertical takes the first branch, so opacity lands on splitVertical.
    return mode == OverlayMode::splitVertical ? OverlayMode::splitHorizontal : OverlayMode::splitVertical;
}

OverlayMode toolbarSplitToggle(OverlayMode mode)
{
    return mode == OverlayMode::splitHorizontal ? OverlayMode::splitVertical : OverlayMode::splitHorizontal;
}

} // namespace qrw
