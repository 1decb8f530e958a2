/*
 * Turns key names, text and window points into fake input events on the X server. type() works out
 * key and shift for each character and goes through tap(); click() goes through moveTo() first.
 * Presses are followed by a round trip to the server, and the time taken right after it is what
 * tap() and click() return, so a caller can measure from there.
 */
#include "x_input.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <thread>

namespace qrw::xsession {

namespace {

using namespace std::chrono_literals;

// Between typed keys, and after a move before a press: the toolkit sees
// each as its own event.
constexpr auto kKeyGap = 20ms;
constexpr auto kMoveSettle = 50ms;

} // namespace

XInput::XInput(Display* display, const WindowBox& window) : m_display(display), m_window(window)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(display, &event, &error, &major, &minor) == 0) {
        throw std::runtime_error("the X server has no XTEST extension");
    }
}

XInput::Clock::time_point XInput::tap(KeySym sym, Modifier modifier)
{
    // Code 0 means that no key of the current map carries this symbol.
    const KeyCode code = XKeysymToKeycode(m_display, sym);
    if (code == 0) {
        throw std::runtime_error("no key for keysym " + std::to_string(sym));
    }
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    const bool shift = modifier == Modifier::shift;
    if (shift) {
        XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    // XSync returns once the server has processed the press, so the time excludes the release,
    // which is not sent until later.
    XSync(m_display, False);
    const auto sent = Clock::now();
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // Shift goes down before the key and comes up after it, so the whole stroke is shifted.
    if (shift) {
        XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    }
    XSync(m_display, False);
    return sent;
}

void XInput::type(const std::string& text)
{
    for (char c : text) {
        const char name[2] = {c, 0};
        // XStringToKeysym takes symbol names: a letter or digit is its own name, while space and
        // period are spelled out. A character without a symbol throws, with the ones before it
        // already typed.
        const KeySym sym = c == ' ' ? XK_space : c == '.' ? XK_period : XStringToKeysym(name);
        if (sym == NoSymbol) {
            throw std::runtime_error(std::string("cannot type '") + c + "'");
        }
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        // Compares with what the key gives unshifted: for 'A' that is 'a', so shift is needed; for
        // 'a' it is the same, so it is not.
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym;
        tap(sym, shift ? Modifier::shift : Modifier::none);
        std::this_thread::sleep_for(kKeyGap);
    }
}

void XInput::moveTo(Point at)
{
    // XTest wants screen coordinates: point (10, 20) in a window at (100, 50) goes to (110, 70).
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), m_window.x + at.x, m_window.y + at.y, CurrentTime);
    XSync(m_display, False);
    std::this_thread::sleep_for(kMoveSettle);
}

XInput::Clock::time_point XInput::click(Point at, unsigned int button)
{
    moveTo(at);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XSync(m_display, False);
    const auto sent = Clock::now();
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
    return sent;
}

} // namespace qrw::xsession
