// Key to screen as a user meets it: presses keys on a running program's X
// display with XTest (real X input, through the server's keyboard) and polls
// the screen with XGetImage until the window's pixels change. It knows the
// program only as a window on the screen; bench/key-latency.sh starts the
// program and a source and calls it.
//
// What changes by itself (a frame counter, a clock) is learnt first: the
// window is watched for a while without input, and the 16 x 16 tiles that
// changed then are left out of every later comparison.
//
//   quarvo_key_latency [options] open <source name>
//   quarvo_key_latency [options] measure
//   quarvo_key_latency [options] shot <file.png>   (to find the points below)
//   quarvo_key_latency [options] count <seconds>   (shown frames, by --frames-at)
// Options:
//   --window <text>     part of the window's name (default "Quarvo")
//   --presses <n>       presses of each case, on and off in turn (16)
//   --cases <list>      of c, r, a, kind, separated by commas (all four)
//   --kind-at <x,y>     window point the waveform-kind dropdown lies under
//   --search-at <x,y>   window point of the source selector's search field
//   --row-at <x,y>      window point of the selector's first row
//   --watch <case>=<x,y,w,h>  the window box where that case's own effect
//                       shows; timed as shown_ms beside first_ms (anywhere);
//                       <case>+= counts only colours new to the box
//   --frames-at <x,y,w,h>  for count: a window box that every shown frame
//                       changes (the stand-in's moving box)
#include "window_grabber.h"
#include "x_input.h"
#include "x_window.h"

#include <X11/keysym.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using qrw::xsession::Point;
using qrw::xsession::Shot;
using qrw::xsession::WindowBox;
using qrw::xsession::XInput;

constexpr int kTile = 16;
// A press not shown within this is counted as missed.
constexpr auto kShowBound = 5s;
// How long the screen must stay as it is before a press.
constexpr auto kSettle = 400ms;
constexpr auto kLearn = 3s;
constexpr auto kLearnAtMost = 60s;

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Only a colour the box did not hold before counts: an image that is
    // first taken away (a new kind's texture not yet copied) and then drawn.
    bool newColour = false;
};

struct Options {
    std::string window = "Quarvo";
    int presses = 16;
    std::vector<std::string> cases{"c", "r", "a", "kind"};
    std::optional<Point> kindAt;
    // Per case, the window box where the key's own effect shows (the false
    // colour on the picture, the rendered mask, the new trace), as against
    // the first pixel anywhere (a button, an editor's outline).
    std::map<std::string, Box> watch;
    std::optional<Point> searchAt;
    std::optional<Point> rowAt;
    std::optional<Box> framesAt;
};

[[noreturn]] void fail(const std::string& text)
{
    std::fprintf(stderr, "quarvo_key_latency: %s\n", text.c_str());
    std::exit(2);
}

// name=x,y,w,h
std::pair<std::string, Box> parseWatch(const char* text)
{
    const char* equals = std::strchr(text, '=');
    Box box;
    if (equals == nullptr || std::sscanf(equals + 1, "%d,%d,%d,%d", &box.x, &box.y, &box.width, &box.height) != 4) {
        fail(fmt::format("not a watch name=x,y,w,h: {}", text));
    }
    std::string name(text, equals);
    if (!name.empty() && name.back() == '+') {
        name.pop_back();
        box.newColour = true;
    }
    return {name, box};
}

Box parseBox(const char* text)
{
    Box box;
    if (std::sscanf(text, "%d,%d,%d,%d", &box.x, &box.y, &box.width, &box.height) != 4 || box.width <= 0
        || box.height <= 0) {
        fail(fmt::format("not a box x,y,w,h: {}", text));
    }
    return box;
}

Point parsePoint(const char* text)
{
    Point p;
    if (std::sscanf(text, "%d,%d", &p.x, &p.y) != 2) {
        fail(fmt::format("not a point x,y: {}", text));
    }
    return p;
}

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        parts.emplace_back(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return parts;
}

// The tiles in which two shots differ, as a mask of tiles.
struct Tiles {
    int columns = 0;
    int rows = 0;
    std::vector<char> on;
};

Tiles emptyTiles(const WindowBox& box)
{
    const int columns = (box.width + kTile - 1) / kTile;
    const int rows = (box.height + kTile - 1) / kTile;
    return {columns, rows, std::vector<char>(static_cast<std::size_t>(columns) * rows, 0)};
}

// Marks in `changed` the tiles where a and b differ, skipping `ignored`;
// answers how many were marked.
int markChanges(const Shot& a, const Shot& b, const Tiles& ignored, Tiles& changed)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        const int row = y / kTile;
        const std::uint32_t* pa = a.pixels.data() + static_cast<std::size_t>(y) * a.width;
        const std::uint32_t* pb = b.pixels.data() + static_cast<std::size_t>(y) * b.width;
        for (int column = 0; column < changed.columns; ++column) {
            const std::size_t tile = static_cast<std::size_t>(row) * changed.columns + column;
            if (ignored.on[tile] != 0 || changed.on[tile] != 0) {
                continue;
            }
            const int x0 = column * kTile;
            const int x1 = std::min(a.width, x0 + kTile);
            if (std::memcmp(pa + x0, pb + x0, static_cast<std::size_t>(x1 - x0) * 4) != 0) {
                changed.on[tile] = 1;
                ++count;
            }
        }
    }
    return count;
}

// Whether a pixel of the box, outside the ignored tiles, differs (or, for a
// box of new colours, holds a colour absent from the box in a).
bool boxChanged(const Shot& a, const Shot& b, const Box& box, const Tiles& ignored)
{
    const int x1 = std::min(a.width, box.x + box.width);
    const int y1 = std::min(a.height, box.y + box.height);
    if (box.newColour) {
        std::vector<std::uint32_t> before;
        for (int y = std::max(0, box.y); y < y1; ++y) {
            for (int x = std::max(0, box.x); x < x1; ++x) {
                before.push_back(a.pixels[static_cast<std::size_t>(y) * a.width + x] & 0xffffffu);
            }
        }
        std::sort(before.begin(), before.end());
        for (int y = std::max(0, box.y); y < y1; ++y) {
            for (int x = std::max(0, box.x); x < x1; ++x) {
                const std::uint32_t pixel = b.pixels[static_cast<std::size_t>(y) * b.width + x] & 0xffffffu;
                if (!std::binary_search(before.begin(), before.end(), pixel)) {
                    return true;
                }
            }
        }
        return false;
    }
    for (int y = std::max(0, box.y); y < y1; ++y) {
        for (int x = std::max(0, box.x); x < x1; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * a.width + x;
            if (a.pixels[at] != b.pixels[at]
                && ignored.on[static_cast<std::size_t>(y / kTile) * ignored.columns + x / kTile] == 0) {
                return true;
            }
        }
    }
    return false;
}

class Session {
public:
    Session(Display* display, const Options& options) : m_options(options)
    {
        const auto until = Clock::now() + 60s;
        while (!(m_box = qrw::xsession::findWindow(display, options.window))) {
            if (Clock::now() > until) {
                fail(fmt::format("no window named \"{}\"", options.window));
            }
            std::this_thread::sleep_for(200ms);
        }
        m_input = std::make_unique<XInput>(display, *m_box);
        m_grabber = std::make_unique<qrw::xsession::WindowGrabber>(display, *m_box);
    }

    void open(const std::string& source)
    {
        if (!m_options.searchAt || !m_options.rowAt) {
            fail("open needs --search-at and --row-at");
        }
        m_input->tap(XK_s);
        std::this_thread::sleep_for(1500ms);
        m_input->click(*m_options.searchAt, Button1);
        std::this_thread::sleep_for(300ms);
        m_input->type(source);
        // The search runs for a while; the matching source sorts first.
        std::this_thread::sleep_for(2500ms);
        m_input->click(*m_options.rowAt, Button1);
    }

    void measure()
    {
        std::printf("window %dx%d at %d,%d\n", m_box->width, m_box->height, m_box->x, m_box->y);
        learnNoise();
        for (const std::string& name : m_options.cases) {
            std::vector<double> firsts;
            std::vector<double> dones;
            std::vector<double> effects;
            std::string inOrder; // shown_ms (or first_ms) of each press, to spot a slow first one
            int missed = 0;
            for (int n = 0; n < m_options.presses; ++n) {
                // Out of step with the frames: 200 to 320 ms between presses.
                std::this_thread::sleep_for(200ms + std::chrono::milliseconds((n * 53) % 120));
                settle();
                if (const std::optional<Shown> shown = pressOnce(name, n)) {
                    firsts.push_back(shown->first);
                    inOrder += fmt::format(" {:.0f}", shown->effect.value_or(shown->first));
                    if (shown->done) {
                        dones.push_back(*shown->done);
                    }
                    if (shown->effect) {
                        effects.push_back(*shown->effect);
                    }
                } else {
                    ++missed;
                }
            }
            if (m_options.presses % 2 != 0) {
                // Back to where it started, so the next case sees the usual screen.
                settle();
                pressOnce(name, m_options.presses);
            }
            const auto spread = [](std::vector<double> times) {
                std::sort(times.begin(), times.end());
                const auto at = [&times](double q) {
                    return times.empty() ? 0.0 : times[static_cast<std::size_t>(q * (times.size() - 1) + 0.5)];
                };
                return fmt::format("median {:7.1f} (min {:7.1f}, p90 {:7.1f}, max {:7.1f})", at(0.5), at(0.0), at(0.9),
                                   at(1.0));
            };
            std::string line = fmt::format("{:<5} first_ms {}  done_ms {}", name, spread(firsts), spread(dones));
            if (!effects.empty()) {
                line += fmt::format("  shown_ms {}", spread(effects));
            }
            std::printf("%s  presses %zu missed %d\n      in order:%s\n", line.c_str(), firsts.size(), missed,
                        inOrder.c_str());
            std::fflush(stdout);
        }
    }

    // Polls the box and counts the polls that differ from the one before: a
    // shown frame moves the stand-in's box, and a poll takes far less than a
    // frame's period. The longest gap between two polls is printed too, since
    // two frames shown within one gap count once.
    void count(double seconds)
    {
        if (!m_options.framesAt) {
            fail("count needs --frames-at");
        }
        const Tiles none = emptyTiles(*m_box);
        Shot last = m_grabber->grab();
        int changes = 0;
        double longestGap = 0;
        const auto start = Clock::now();
        auto polled = start;
        const auto bound = std::chrono::duration<double>(seconds);
        while (Clock::now() - start < bound) {
            std::this_thread::sleep_for(1ms);
            Shot now = m_grabber->grab();
            const auto at = Clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(at - polled).count());
            polled = at;
            if (boxChanged(last, now, *m_options.framesAt, none)) {
                ++changes;
            }
            last = std::move(now);
        }
        const double elapsed = std::chrono::duration<double>(polled - start).count();
        std::printf("shown frames %d in %.3f s: %.2f fps (longest poll gap %.1f ms)\n", changes, elapsed,
                    changes / elapsed, longestGap);
    }

    void shot(const std::string& path) { qrw::xsession::savePng(m_grabber->grab(), path); }

private:
    // Tiles that change with no input are left out from then on. The
    // stand-in's box crosses the picture in 240 frames: the watch lasts until
    // no new tile has changed for a while.
    void learnNoise()
    {
        m_noise = emptyTiles(*m_box);
        Shot base = m_grabber->grab();
        const Tiles none = emptyTiles(*m_box);
        const auto start = Clock::now();
        auto grown = start;
        while (Clock::now() - start < kLearnAtMost
               && (Clock::now() - start < kLearn || Clock::now() - grown < kLearn)) {
            std::this_thread::sleep_for(5ms);
            const Shot now = m_grabber->grab();
            if (markChanges(base, now, none, m_noise) > 0) {
                grown = Clock::now();
            }
            base = now;
        }
        int ignored = 0;
        for (char tile : m_noise.on) {
            ignored += tile;
        }
        std::printf("tiles changing by themselves: %d of %zu\n", ignored, m_noise.on.size());
    }

    // Waits until nothing but the noise changes for kSettle.
    void settle()
    {
        Shot base = m_grabber->grab();
        auto quietSince = Clock::now();
        const auto until = Clock::now() + 2s;
        while (Clock::now() - quietSince < kSettle && Clock::now() < until) {
            std::this_thread::sleep_for(10ms);
            Shot now = m_grabber->grab();
            Tiles changed = emptyTiles(*m_box);
            if (markChanges(base, now, m_noise, changed) > 0) {
                quietSince = Clock::now();
            }
            base = std::move(now);
        }
    }

    struct Shown {
        double first = 0;             // ms to the first changed pixel
        std::optional<double> done;   // ms to the last change before the screen stood still
        std::optional<double> effect; // ms to the first change in the case's watch box
    };

    std::optional<Shown> pressOnce(const std::string& name, int n)
    {
        const Shot base = m_grabber->grab();
        Shot last = base;
        const auto watch = m_options.watch.find(name);
        Clock::time_point sent;
        if (name == "kind") {
            if (!m_options.kindAt) {
                fail("the kind case needs --kind-at");
            }
            m_input->moveTo(*m_options.kindAt);
            // The wheel steps the dropdown: down to the next kind, up back.
            sent = m_input->click(*m_options.kindAt, n % 2 == 0 ? Button5 : Button4);
        } else if (name.size() == 1) {
            sent = m_input->tap(XStringToKeysym(name.c_str()));
        } else {
            fail(fmt::format("unknown case {}", name));
        }
        const auto ms = [&sent](Clock::time_point at) {
            return std::chrono::duration<double, std::milli>(at - sent).count();
        };
        std::optional<Clock::time_point> first;
        std::optional<Clock::time_point> effect;
        Clock::time_point changedLast;
        while (Clock::now() - sent < kShowBound) {
            Shot now = m_grabber->grab();
            const auto seen = Clock::now();
            Tiles changed = emptyTiles(*m_box);
            if (!effect && watch != m_options.watch.end() && boxChanged(base, now, watch->second, m_noise)) {
                effect = seen;
            }
            if (markChanges(last, now, m_noise, changed) > 0) {
                changedLast = seen;
                if (!first) {
                    first = seen;
                }
            } else if (first && seen - changedLast > kSettle && (effect || watch == m_options.watch.end())) {
                return Shown{ms(*first), ms(changedLast), effect ? std::optional(ms(*effect)) : std::nullopt};
            }
            last = std::move(now);
        }
        if (!first) {
            return std::nullopt;
        }
        // A new trace may hold moving parts of its own: the screen never stood still.
        return Shown{ms(*first), std::nullopt, effect ? std::optional(ms(*effect)) : std::nullopt};
    }

    const Options& m_options;
    std::optional<WindowBox> m_box;
    std::unique_ptr<XInput> m_input;
    std::unique_ptr<qrw::xsession::WindowGrabber> m_grabber;
    Tiles m_noise;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                fail(fmt::format("{} needs a value", arg));
            }
            return argv[++i];
        };
        if (arg == "--window") {
            options.window = value();
        } else if (arg == "--presses") {
            options.presses = std::max(1, std::atoi(value()));
        } else if (arg == "--cases") {
            options.cases = splitList(value());
        } else if (arg == "--kind-at") {
            options.kindAt = parsePoint(value());
        } else if (arg == "--watch") {
            options.watch.insert(parseWatch(value()));
        } else if (arg == "--search-at") {
            options.searchAt = parsePoint(value());
        } else if (arg == "--row-at") {
            options.rowAt = parsePoint(value());
        } else if (arg == "--frames-at") {
            options.framesAt = parseBox(value());
        } else {
            words.emplace_back(arg);
        }
    }
    const bool named = !words.empty() && (words[0] == "open" || words[0] == "shot" || words[0] == "count");
    if (words.empty() || (!named && words[0] != "measure") || (named && words.size() != 2)) {
        fail("usage: quarvo_key_latency [options] open <source> | shot <file.png> | count <seconds> | measure");
    }
    double seconds = 0;
    if (words[0] == "count") {
        char* end = nullptr;
        seconds = std::strtod(words[1].c_str(), &end);
        if (end == words[1].c_str() || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
            fail(fmt::format("not a number of seconds from 0 to 3600: {}", words[1]));
        }
    }
    try {
        const qrw::xsession::DisplayPtr display = qrw::xsession::openDisplay();
        Session session(display.get(), options);
        if (words[0] == "open") {
            session.open(words[1]);
        } else if (words[0] == "shot") {
            session.shot(words[1]);
        } else if (words[0] == "count") {
            session.count(seconds);
        } else {
            session.measure();
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 0;
}
