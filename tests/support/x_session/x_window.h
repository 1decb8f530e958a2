#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace qrw::xsession {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// The display named by $DISPLAY; throws when it cannot be opened.
DisplayPtr openDisplay();

// A point in a window, from its top-left corner.
struct Point {
    int x = 0;
    int y = 0;
};

// A window and where it lies on the screen, in the root window's coordinates.
struct WindowBox {
    Window id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The top-most viewable window, up to three levels below the root, whose
// name holds `name` and which is larger than 200 x 200: the toolkits' helper
// windows of the same name are smaller.
std::optional<WindowBox> findWindow(Display* display, const std::string& name);

} // namespace qrw::xsession
