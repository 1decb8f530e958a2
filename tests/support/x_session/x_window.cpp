/*
 * Opens the display and finds a program's window by part of its name. The search walks the window
 * tree from the root, depth first and top-most sibling first, and stops at the first window that
 * fits. The box it returns is a snapshot: a window that moves later has to be looked up again.
 */
#include "x_window.h"

#include <X11/Xutil.h>

#include <stdexcept>
#include <string_view>

namespace qrw::xsession {

namespace {

constexpr int kSearchDepth = 3;
constexpr int kLeastSide = 200;

std::optional<WindowBox> findBelow(Display* display, Window parent, const std::string& name, int depth)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<WindowBox> found;
    // XQueryTree lists children from bottom to top, so counting down meets the top one first: with
    // three children, 2, 1, 0. With none, the body never runs.
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes;
        // Skipping the whole subtree loses nothing, since a window is viewable only when its
        // ancestors are mapped too.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        // The name as its bytes, whatever its encoding: Qt sets it as UTF-8,
        // wine as Latin-1 or compound text, all the same for a plain name.
        XTextProperty title{};
        if (XGetWMName(display, children[i], &title) != 0 && title.value != nullptr) {
            const std::string_view text(reinterpret_cast<const char*>(title.value), title.nitems);
            const bool match = text.find(name) != std::string_view::npos;
            XFree(title.value);
            if (match && attributes.width > kLeastSide && attributes.height > kLeastSide) {
                WindowBox box{children[i], 0, 0, attributes.width, attributes.height};
                Window child = 0;
                // The attributes give a position relative to the parent, so the window's own
                // corner (0, 0) is translated to the root instead.
                XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &box.x, &box.y, &child);
                found = box;
                break;
            }
        }
        // Reached also when the name matched but the window was too small, so its children still
        // get their turn.
        if (depth > 0) {
            found = findBelow(display, children[i], name, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

} // namespace

DisplayPtr openDisplay()
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        throw std::runtime_error("cannot open the display");
    }
    return display;
}

std::optional<WindowBox> findWindow(Display* display, const std::string& name)
{
    return findBelow(display, DefaultRootWindow(display), name, kSearchDepth);
}

} // namespace qrw::xsession
