#pragma once

#include "x_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qrw::xsession {

// A window's pixels, one 0x00RRGGBB word each (a 24-bit TrueColor screen's
// own layout), row after row.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xffffffu; }
};

// Grabs the screen under one window box through one shared-memory image of
// its size: a poll then costs the X server a copy into it, not a 3.7 MB reply
// on the socket it also serves the program on. Throws when the server has no
// MIT-SHM or a 24-bit screen. One thread.
class WindowGrabber {
public:
    WindowGrabber(Display* display, const WindowBox& box);
    WindowGrabber(const WindowGrabber&) = delete;
    WindowGrabber& operator=(const WindowGrabber&) = delete;
    ~WindowGrabber();

    const WindowBox& box() const { return m_box; }
    Shot grab();

private:
    Display* m_display;
    WindowBox m_box;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
};

// Writes the shot as an opaque PNG; throws when the file cannot be written.
void savePng(const Shot& shot, const std::string& path);

} // namespace qrw::xsession
