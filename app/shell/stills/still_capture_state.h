#pragma once

#include "handler_list.h"

#include <functional>

namespace qrw {

// The still capture's entry point and its busy flag, which the toolbar's
// capture button shows as a spinner. The capture itself is not built yet:
// captureStill does nothing and the flag stays false until the capture sets
// it. Lives for the application. UI thread only.
class StillCaptureState {
public:
    static StillCaptureState& instance();

    // Starts capturing the live picture as a still and returns at once.
    void captureStill();

    bool busy() const { return m_busy; }
    // Set by the capture; notifies on every call.
    void setBusy(bool value);

    HandlerId listen(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void unlisten(HandlerId id) { m_listeners.remove(id); }

private:
    bool m_busy = false;
    HandlerList<> m_listeners;
};

} // namespace qrw
