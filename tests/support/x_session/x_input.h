#pragma once

#include "x_window.h"

#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace qrw::xsession {

// Key and button presses through the X server's own input (XTest), so the
// program meets them as a person's: focus, grabs and key maps included.
// Points are in the window given; setWindow follows a window that moved.
// Throws when the server has no XTEST or a key cannot be typed. One thread.
class XInput {
public:
    using Clock = std::chrono::steady_clock;
    enum class Modifier { none, shift };

    XInput(Display* display, const WindowBox& window);

    void setWindow(const WindowBox& window) { m_window = window; }

    // Press and release; answers when the press reached the server.
    Clock::time_point tap(KeySym sym, Modifier modifier = Modifier::none);
    // Letters, digits, spaces and the punctuation of a source name, shifted
    // where the key map asks for it.
    void type(const std::string& text);
    void moveTo(Point at);
    // Moves there, presses and releases; answers when the press reached the server.
    Clock::time_point click(Point at, unsigned int button = Button1);

private:
    Display* m_display;
    WindowBox m_window;
};

} // namespace qrw::xsession
