/*
 * Stores each mask change before calling the listeners, so they read the new value, even an equal
 * one.
 */
#include "mask_state.h"

namespace qrw {

MaskState& MaskState::instance()
{
    static MaskState state;
    return state;
}

void MaskState::setRect(const Rect& rect)
{
    m_rect = rect;
    m_listeners.callAll();
}

void MaskState::toggleActive()
{
    m_active = !m_active;
    m_listeners.callAll();
}

} // namespace qrw
