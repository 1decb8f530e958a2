#pragma once

#include "handler_list.h"

#include <functional>

namespace qrw {

// The measurement mask in frame pixels of the live picture and its switch.
// The workers never read it: they get copies by message. Lives for the
// application; never persisted. UI thread only.
class MaskState {
public:
    struct Rect {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    static MaskState& instance();

    const Rect& rect() const { return m_rect; }
    bool active() const { return m_active; }

    void setRect(const Rect& rect);
    void toggleActive();

    HandlerId listen(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void unlisten(HandlerId id) { m_listeners.remove(id); }

private:
    Rect m_rect;
    bool m_active = false;
    HandlerList<> m_listeners;
};

} // namespace qrw
