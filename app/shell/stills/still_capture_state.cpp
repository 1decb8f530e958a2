#include "still_capture_state.h"

namespace qrw {

StillCaptureState& StillCaptureState::instance()
{
    static StillCaptureState state;
    return state;
}

void StillCaptureState::captureStill() {}

void StillCaptureState::setBusy(bool value)
{
    m_busy = value;
    m_listeners.callAll();
}

} // namespace qrw
