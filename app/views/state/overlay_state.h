#pragma once

#include "enum_info.h"
#include "handler_list.h"

#include <functional>
#include <optional>
#include <string>

namespace qrw {

// How the selected still lies over the live image.
enum class OverlayMode { opacity, splitHorizontal, splitVertical };

template <>
struct EnumInfo<OverlayMode> {
    static constexpr std::string_view name = "OverlayMode";
    static constexpr std::array<std::string_view, 3> values = {"opacity", "splitHorizontal", "splitVertical"};
};

// How the picture and scope views lay the selected still over the live
// image, and the picture view's extra layers. Every setter changes one field
// and notifies once, also when the value stays the same. Lives for the
// application; never persisted. UI thread only.
class OverlayState {
public:
    static OverlayState& instance();

    bool active() const { return m_active; }
    OverlayMode mode() const { return m_mode; }
    double splitPosition() const { return m_splitPosition; }
    bool sideFlipped() const { return m_sideFlipped; }
    bool alphaGrid() const { return m_alphaGrid; }
    bool falseColor() const { return m_falseColor; }

    void setActive(bool value);
    void setMode(OverlayMode value);
    void setSideFlipped(bool value);
    // Without a value the switch flips.
    void toggleAlphaGrid(std::optional<bool> value = std::nullopt);
    void toggleFalseColor(std::optional<bool> value = std::nullopt);
    // Stored as given; the split handle clamps to 0..1 before the call.
    void setSplitPosition(double value);

    HandlerId listen(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void unlisten(HandlerId id) { m_listeners.remove(id); }

private:
    void changed() { m_listeners.callAll(); }

    bool m_active = false;
    OverlayMode m_mode = OverlayMode::splitVertical;
    double m_splitPosition = 0.5;
    bool m_sideFlipped = false;
    bool m_alphaGrid = false;
    bool m_falseColor = false;
    HandlerList<> m_listeners;
};

// The next mode of the split-direction shortcut and of the toolbar's split
// button: both swap the two splits; from opacity the shortcut goes to
// splitVertical and the button to splitHorizontal.
OverlayMode shortcutSplitToggle(OverlayMode mode);
OverlayMode toolbarSplitToggle(OverlayMode mode);

} // namespace qrw
