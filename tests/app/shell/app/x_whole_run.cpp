// The whole program driven from outside, as a person would, on the current X
// display: it starts the installed program (the Linux quarvo, or quarvo.exe
// under wine64, whose windows are X windows too), knows it only as a window
// named "Quarvo", presses its keys and clicks it through XTest and judges it
// by its pixels. Start, main screen, source selector, "Bars 1080p59.94", the
// bars on the picture and traces on the three waveforms and the square scope,
// a still by q, Stop, close by the title bar's button, the process's exit.
//
// Places come from the window's actual size and the main screen's wide grid
// (picture and square scope above, three waveform slots below); the selector's
// parts are found by their colours, not by fixed points. Each step leaves a
// shot in --shots; the first step that fails names itself and what it saw.
//
//   quarvo_x_whole_run --stills <dir> --shots <dir> [--workdir <dir>]
//                      [--source <name>] [--window <name>] -- <command...>
#include "window_grabber.h"
#include "x_input.h"
#include "x_window.h"

#include <X11/keysym.h>

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qrw::xsession {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Under wine64 the first start builds its prefix and the kernels: minutes on a slow machine.
constexpr auto kWindowBound = 120s;
constexpr auto kMainScreenBound = 120s;
constexpr auto kSelectorBound = 15s;
constexpr auto kListedBound = 30s;
constexpr auto kRunningBound = 120s;
constexpr auto kStillBound = 40s;
constexpr auto kStoppedBound = 20s;
constexpr auto kExitBound = 10s;
constexpr auto kPoll = 100ms;
// How long the selector's list, or the stopped picture, must stand still.
constexpr auto kListSettled = 1500ms;
constexpr auto kPictureQuiet = 2s;

// The program's layout: below this width / height the grid is narrow
// (two rows of slots), which this drive does not place.
constexpr double kNarrowAspect = 1.3;

// A window area as fractions of the window's size.
struct Area {
    double left;
    double top;
    double right;
    double bottom;
};

// Inside the wide grid's cells with a margin, away from their headers and
// scales: the picture and square-scope cells share the upper two thirds, the
// three waveform slots split the lower third.
constexpr Area kPictureArea{0.01, 0.10, 0.62, 0.66};
constexpr Area kSquareArea{0.68, 0.11, 0.99, 0.67};
constexpr std::array<Area, 3> kWaveformAreas{
    {{0.035, 0.74, 0.325, 0.985}, {0.365, 0.74, 0.659, 0.985}, {0.70, 0.74, 0.992, 0.985}}};
// The title bar, at the window's top edge.
constexpr int kTitleBarHeight = 32;
// The title bar's white glyphs, brighter than its grey texts.
constexpr int kGlyphLevel = 150;

// 75 % bars in 8-bit codes (191): white, yellow, cyan, green, magenta, red, blue.
constexpr std::array<std::uint32_t, 7> kBarColours{0xbfbfbf, 0xbfbf00, 0x00bfbf, 0x00bf00,
                                                   0xbf00bf, 0xbf0000, 0x0000bf};
// Per channel, for the bars and the Stop button's text.
constexpr int kColourTolerance = 40;
// A seventh of the picture is one bar; the bars take two thirds of its height.
constexpr double kLeastBarShare = 0.02;
constexpr int kLeastBars = 6;

// The graticules stop at 70 % of full scale (179); traces go brighter.
constexpr int kTraceLevel = 200;
constexpr int kLeastTracePixels = 200;
// The vectorscope's traces of the bars are dots at the 75 % targets, near
// white: one bin each, whose brightest device pixel falls to about 190 where
// the scaling splits it; the graticule and its labels stay at 150 or below.
constexpr int kDotLevel = 170;
constexpr int kLeastSquareDots = 4;
constexpr int kDotTile = 16;
// The waveform graticules, absent from the loading screen's dark background.
constexpr int kGraticuleLevel = 30;
// Before the close button's press, and before a second one while the
// window stays.
constexpr auto kCloseHover = std::chrono::milliseconds(300);
constexpr auto kCloseAgain = std::chrono::seconds(3);
constexpr int kLeastGraticulePixels = 500;

// The source selector's colours, from its style.
constexpr std::uint32_t kDialogBackground = 0x141414;
constexpr std::uint32_t kFieldBackground = 0x232323;
constexpr std::uint32_t kStopRed = 0xf44336;
// The dialog is some 460 x 640; its title and rows cut into its background,
// down to some 70 pixels of a row. Elsewhere the colour is scattered.
constexpr int kLeastDialogSide = 200;
constexpr int kLeastDialogRun = 40;
constexpr int kLeastFieldPixels = 60;

struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; // past the last column
    int y1 = 0; // past the last row

    Point centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

std::string text(const Box& box)
{
    return fmt::format("{}x{} at {},{}", box.x1 - box.x0, box.y1 - box.y0, box.x0, box.y0);
}

Box boxOf(const Shot& shot, const Area& area)
{
    return {static_cast<int>(area.left * shot.width), static_cast<int>(area.top * shot.height),
            static_cast<int>(area.right * shot.width), static_cast<int>(area.bottom * shot.height)};
}

int red(std::uint32_t c)
{
    return static_cast<int>(c >> 16 & 0xff);
}
int green(std::uint32_t c)
{
    return static_cast<int>(c >> 8 & 0xff);
}
int blue(std::uint32_t c)
{
    return static_cast<int>(c & 0xff);
}
int highest(std::uint32_t c)
{
    return std::max({red(c), green(c), blue(c)});
}
int lowest(std::uint32_t c)
{
    return std::min({red(c), green(c), blue(c)});
}
bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    return std::abs(red(a) - red(b)) <= tolerance && std::abs(green(a) - green(b)) <= tolerance
           && std::abs(blue(a) - blue(b)) <= tolerance;
}

int countIn(const Shot& shot, const Box& box, const std::function<bool(std::uint32_t)>& test)
{
    int count = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            count += test(shot.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The bounding box of the pixels that pass, within `within`.
Box boundsOf(const Shot& shot, const Box& within, const std::function<bool(std::uint32_t)>& test)
{
    Box found{within.x1, within.y1, within.x0, within.y0};
    for (int y = within.y0; y < within.y1; ++y) {
        for (int x = within.x0; x < within.x1; ++x) {
            if (test(shot.at(x, y))) {
                found = {std::min(found.x0, x), std::min(found.y0, y), std::max(found.x1, x + 1),
                         std::max(found.y1, y + 1)};
            }
        }
    }
    return found;
}

bool samePixels(const Shot& a, const Shot& b, const Box& box)
{
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// ---- What the screens look like ---------------------------------------------

// Empty on the main screen: graticules in all three waveform slots.
std::string mainScreenFault(const Shot& shot)
{
    std::string counts;
    bool all = true;
    for (const Area& area : kWaveformAreas) {
        const int lit = countIn(shot, boxOf(shot, area), [](std::uint32_t c) { return highest(c) > kGraticuleLevel; });
        all = all && lit >= kLeastGraticulePixels;
        counts += fmt::format(" {}", lit);
    }
    return all ? std::string()
               : fmt::format("waveform graticule pixels{} (want {} each)", counts, kLeastGraticulePixels);
}

std::string barsFault(const Shot& shot)
{
    const Box box = boxOf(shot, kPictureArea);
    const double total = static_cast<double>(box.x1 - box.x0) * (box.y1 - box.y0);
    int shown = 0;
    std::string shares;
    for (std::uint32_t bar : kBarColours) {
        const int count = countIn(shot, box, [bar](std::uint32_t c) { return near(c, bar, kColourTolerance); });
        shown += count >= kLeastBarShare * total ? 1 : 0;
        shares += fmt::format(" {:06x}:{:.1f}%", bar, 100.0 * count / total);
    }
    return shown >= kLeastBars ? std::string()
                               : fmt::format("{} of 7 bar colours on the picture ({})", shown, shares.substr(1));
}

std::string tracesFault(const Shot& shot)
{
    std::string fault;
    for (std::size_t slot = 0; slot < kWaveformAreas.size(); ++slot) {
        const int trace =
            countIn(shot, boxOf(shot, kWaveformAreas[slot]), [](std::uint32_t c) { return highest(c) > kTraceLevel; });
        if (trace < kLeastTracePixels) {
            fault += fmt::format("; waveform {} has {} trace pixels", slot + 1, trace);
        }
    }
    // Tiles holding a near-white pixel brighter than the graticule.
    const Box square = boxOf(shot, kSquareArea);
    std::set<std::pair<int, int>> dots;
    for (int y = square.y0; y < square.y1; ++y) {
        for (int x = square.x0; x < square.x1; ++x) {
            if (lowest(shot.at(x, y)) > kDotLevel) {
                dots.insert({x / kDotTile, y / kDotTile});
            }
        }
    }
    if (static_cast<int>(dots.size()) < kLeastSquareDots) {
        fault += fmt::format("; the square scope has {} trace dots", dots.size());
    }
    return fault.empty() ? fault : fault.substr(2);
}

// The source selector as found on the screen.
struct Selector {
    Box dialog;
    Box search;
    std::vector<Box> rows; // top to bottom, each with white text
    Box stop;
};

// Bands of rows holding at least kLeastFieldPixels of the field colour,
// each boxed by the columns that hold it: the search field and the list's
// rows, which stand apart by a gap. Text cuts into a field's rows, so the
// pixels are counted, not runs.
std::vector<Box> fieldBands(const Shot& shot, const Box& within)
{
    std::vector<Box> bands;
    bool open = false;
    for (int y = within.y0; y < within.y1; ++y) {
        Box row{within.x1, y, within.x0, y + 1};
        int count = 0;
        for (int x = within.x0; x < within.x1; ++x) {
            if (shot.at(x, y) == kFieldBackground) {
                ++count;
                row.x0 = std::min(row.x0, x);
                row.x1 = std::max(row.x1, x + 1);
            }
        }
        if (count < kLeastFieldPixels) {
            open = false;
            continue;
        }
        if (open) {
            Box& band = bands.back();
            band = {std::min(band.x0, row.x0), band.y0, std::max(band.x1, row.x1), y + 1};
        } else {
            bands.push_back(row);
            open = true;
        }
    }
    return bands;
}

// The longest run of indices whose count reaches `least`, as [first, past).
std::pair<int, int> longestRun(const std::vector<int>& counts, int least)
{
    std::pair<int, int> best{0, 0};
    int start = -1;
    for (int i = 0; i <= static_cast<int>(counts.size()); ++i) {
        const bool in = i < static_cast<int>(counts.size()) && counts[i] >= least;
        if (in && start < 0) {
            start = i;
        } else if (!in && start >= 0) {
            if (i - start > best.second - best.first) {
                best = {start, i};
            }
            start = -1;
        }
    }
    return best;
}

// The dialog's panel: the rows, then the columns, mostly of its background;
// the colour also turns up in dimmed scattered pixels elsewhere.
std::optional<Box> findDialog(const Shot& shot)
{
    std::vector<int> rows(static_cast<std::size_t>(shot.height), 0);
    for (int y = kTitleBarHeight; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            rows[y] += shot.at(x, y) == kDialogBackground ? 1 : 0;
        }
    }
    const auto [y0, y1] = longestRun(rows, kLeastDialogRun);
    if (y1 - y0 < kLeastDialogSide) {
        return std::nullopt;
    }
    std::vector<int> columns(static_cast<std::size_t>(shot.width), 0);
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            columns[x] += shot.at(x, y) == kDialogBackground ? 1 : 0;
        }
    }
    // The list's rows leave the background a fifth of some columns.
    const auto [x0, x1] = longestRun(columns, (y1 - y0) / 5);
    if (x1 - x0 < kLeastDialogSide) {
        return std::nullopt;
    }
    return Box{x0, y0, x1, y1};
}

std::optional<Selector> findSelector(const Shot& shot)
{
    const std::optional<Box> dialog = findDialog(shot);
    if (!dialog) {
        return std::nullopt;
    }
    Selector selector;
    selector.dialog = *dialog;
    const std::vector<Box> bands = fieldBands(shot, selector.dialog);
    if (bands.empty()) {
        return std::nullopt;
    }
    selector.search = bands.front();
    for (std::size_t i = 1; i < bands.size(); ++i) {
        const Box& band = bands[i];
        if (countIn(shot, band, [](std::uint32_t c) { return lowest(c) > kTraceLevel; }) > 0) {
            selector.rows.push_back(band);
        }
    }
    selector.stop =
        boundsOf(shot, selector.dialog, [](std::uint32_t c) { return near(c, kStopRed, kColourTolerance); });
    return selector;
}

// ---- The program's process ----------------------------------------------------

// The program started in its own process group, so that a failed run ends it
// and whatever it started (wine's helper processes) with it.
class Program {
public:
    Program(const std::vector<std::string>& command, const std::string& workdir)
    {
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (m_pid == 0) {
            setpgid(0, 0);
            if (!workdir.empty() && chdir(workdir.c_str()) != 0) {
                std::fprintf(stderr, "quarvo_x_whole_run: cannot enter %s\n", workdir.c_str());
                _exit(127);
            }
            execvp(argv[0], argv.data());
            std::fprintf(stderr, "quarvo_x_whole_run: cannot start %s\n", argv[0]);
            _exit(127);
        }
        setpgid(m_pid, m_pid);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        if (m_status) {
            return;
        }
        kill(-m_pid, SIGTERM);
        const auto until = Clock::now() + 3s;
        while (!exitStatus() && Clock::now() < until) {
            std::this_thread::sleep_for(kPoll);
        }
        if (!m_status) {
            kill(-m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

    // The wait status once the process has ended.
    std::optional<int> exitStatus()
    {
        if (!m_status) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
            }
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

std::string statusText(int status)
{
    if (WIFEXITED(status)) {
        return fmt::format("exit code {}", WEXITSTATUS(status));
    }
    return WIFSIGNALED(status) ? fmt::format("signal {}", WTERMSIG(status)) : "unknown status";
}

// ---- The run ------------------------------------------------------------------

struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string stills;
    std::string shots;
    std::string workdir;
    std::string source = "Bars 1080p59.94";
    std::string window = "Quarvo";
    std::vector<std::string> command;
};

// The steps share the window, its input and grabber, and the shots' folder.
class Run {
public:
    Run(Display* display, const Options& options, Program& program)
        : m_display(display), m_options(options), m_program(program)
    {}

    void window()
    {
        m_step = "window";
        std::optional<WindowBox> box;
        const auto until = Clock::now() + kWindowBound;
        while (!(box = findWindow(m_display, m_options.window))) {
            checkRunning();
            if (Clock::now() > until) {
                throw StepFailure(fmt::format("no window named \"{}\" within {} s", m_options.window,
                                              std::chrono::seconds(kWindowBound).count()));
            }
            std::this_thread::sleep_for(kPoll);
        }
        const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
        const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
        if (box->x < 0 || box->y < 0 || box->x + box->width > screenWidth || box->y + box->height > screenHeight) {
            throw StepFailure(fmt::format("the window {}x{} at {},{} runs off the {}x{} screen", box->width,
                                          box->height, box->x, box->y, screenWidth, screenHeight));
        }
        if (static_cast<double>(box->width) / box->height < kNarrowAspect) {
            throw StepFailure(fmt::format("the window is {}x{}: not the wide layout", box->width, box->height));
        }
        std::printf("window %dx%d at %d,%d\n", box->width, box->height, box->x, box->y);
        m_box = *box;
        m_input = std::make_unique<XInput>(m_display, m_box);
        m_grabber = std::make_unique<WindowGrabber>(m_display, m_box);
        shoot("window", m_grabber->grab());
    }

    void mainScreen()
    {
        m_step = "main screen";
        waitFor(kMainScreenBound, mainScreenFault);
        // Keys go to the focused window: as a window manager would on a click.
        rest();
        XSetInputFocus(m_display, m_box.id, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        shoot("main_screen", m_grabber->grab());
    }

    void openSource()
    {
        m_step = "source selector";
        m_input->tap(XK_s);
        Selector selector = waitForSelector(kSelectorBound, [](const Selector&) { return std::string(); });
        shoot("source_selector", m_grabber->grab());
        std::printf("source selector %s, search field %s\n", text(selector.dialog).c_str(),
                    text(selector.search).c_str());

        m_step = "source listed";
        m_input->click(selector.search.centre());
        m_input->type(m_options.source);
        // Rows are re-sorted as sources are found: the first row counts once
        // the list has stood still.
        std::optional<Shot> settledFrom;
        auto since = Clock::now();
        selector = waitForSelector(kListedBound, [&](const Selector& found) -> std::string {
            if (found.rows.empty()) {
                settledFrom.reset();
                return "no source listed";
            }
            // The rows' column only: the search's progress bar above them moves on.
            const Box& first = found.rows.front();
            const Box list{first.x0, first.y0, first.x1, found.dialog.y1};
            const Shot now = m_grabber->grab();
            if (!settledFrom || !samePixels(*settledFrom, now, list)) {
                settledFrom = now;
                since = Clock::now();
            }
            return Clock::now() - since >= kListSettled ? std::string() : "the list is still changing";
        });
        shoot("source_listed", m_grabber->grab());
        std::printf("first row %s\n", text(selector.rows.front()).c_str());

        m_step = "running";
        m_input->click(selector.rows.front().centre());
        rest();
        // The stand-in's box moves every frame: the picture must keep changing.
        std::optional<Shot> before;
        const Shot shot = waitFor(kRunningBound, [&](const Shot& now) {
            std::string fault = barsFault(now);
            const std::string traces = tracesFault(now);
            fault = fault.empty() ? traces : traces.empty() ? fault : fault + "; " + traces;
            if (fault.empty() && before && samePixels(*before, now, boxOf(now, kPictureArea))) {
                fault = "the picture does not change";
            }
            before = now;
            return fault;
        });
        shoot("running", shot);
    }

    void captureStill()
    {
        m_step = "still";
        const fs::path folder(m_options.stills);
        const std::set<fs::path> earlier = filesIn(folder);
        m_input->tap(XK_q);
        std::optional<std::uintmax_t> lastSize;
        fs::path fresh;
        const auto until = Clock::now() + kStillBound;
        for (;;) {
            checkRunning();
            // A new file whose size stood for one poll: written, not being written.
            for (const fs::path& file : filesIn(folder)) {
                if (earlier.count(file) == 0) {
                    std::error_code error;
                    const std::uintmax_t size = fs::file_size(file, error);
                    if (!error && size > 0 && file == fresh && lastSize == size) {
                        std::printf("still %s (%ju bytes)\n", file.c_str(), size);
                        shoot("still", m_grabber->grab());
                        return;
                    }
                    fresh = file;
                    lastSize = error ? std::nullopt : std::optional(size);
                    break;
                }
            }
            if (Clock::now() > until) {
                failWith(fmt::format("no new file in {} within {} s after q", folder.string(),
                                     std::chrono::seconds(kStillBound).count()));
            }
            std::this_thread::sleep_for(500ms);
        }
    }

    void stop()
    {
        m_step = "stop";
        m_input->tap(XK_s);
        const Selector selector = waitForSelector(kSelectorBound, [](const Selector& found) {
            return found.stop.empty() ? std::string("no Stop button") : std::string();
        });
        shoot("stop", m_grabber->grab());
        m_input->click(selector.stop.centre());
        rest();

        m_step = "stopped";
        std::optional<Shot> quietFrom;
        auto since = Clock::now();
        const Shot shot = waitFor(kStoppedBound, [&](const Shot& now) -> std::string {
            if (findSelector(now)) {
                quietFrom.reset();
                return "the source selector stays open";
            }
            // The stopped picture is dimmed under its label.
            if (barsFault(now).empty()) {
                quietFrom.reset();
                return "the picture shows the bars as live";
            }
            if (!quietFrom || !samePixels(*quietFrom, now, boxOf(now, kPictureArea))) {
                quietFrom = now;
                since = Clock::now();
            }
            return Clock::now() - since >= kPictureQuiet ? std::string() : "the picture still changes";
        });
        shoot("stopped", shot);
    }

    void close()
    {
        m_step = "close";
        const Shot shot = m_grabber->grab();
        // The title bar's last button, its glyph white on the bar.
        const Box bar{m_box.width - 3 * kTitleBarHeight, 0, m_box.width, kTitleBarHeight};
        const Box glyphs = boundsOf(shot, bar, [](std::uint32_t c) { return lowest(c) > kGlyphLevel; });
        if (glyphs.empty()) {
            failWith("no close button at the title bar's end");
        }
        const Box close = boundsOf(shot, {std::max(bar.x0, glyphs.x1 - kTitleBarHeight), 0, bar.x1, bar.y1},
                                   [](std::uint32_t c) { return lowest(c) > kGlyphLevel; });
        shoot("close", shot);
        std::printf("close button %s\n", text(close).c_str());
        // The pointer rests on the button first, as a hand's does: a press
        // that comes with the motion into the button can reach it before it
        // knows the pointer is there (seen once under Wine). A window still
        // up after a while takes a second click, as a person would give.
        m_input->moveTo(close.centre());
        std::this_thread::sleep_for(kCloseHover);
        m_input->click(close.centre());
        const auto until = Clock::now() + kExitBound;
        const auto again = Clock::now() + kCloseAgain;
        bool clickedAgain = false;
        while (!m_program.exitStatus()) {
            if (!clickedAgain && Clock::now() > again) {
                m_input->click(close.centre());
                clickedAgain = true;
            }
            if (Clock::now() > until) {
                failWith(fmt::format("the program still runs {} s after its close button",
                                     std::chrono::seconds(kExitBound).count()));
            }
            std::this_thread::sleep_for(kPoll);
        }
        const int status = *m_program.exitStatus();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw StepFailure("the program ended with " + statusText(status));
        }
    }

    const std::string& step() const { return m_step; }

    // The screen as the step left it, when the window is still there.
    void shootFailure()
    {
        if (m_grabber && !m_program.exitStatus()) {
            shoot(m_step + "_failed", m_grabber->grab());
        }
    }

private:
    void checkRunning()
    {
        if (const std::optional<int> status = m_program.exitStatus()) {
            throw StepFailure("the program ended early with " + statusText(*status));
        }
    }

    // The pointer off the views, on the title bar's middle, so that no hover
    // changes what a step looks at.
    void rest() { m_input->moveTo({m_box.width / 2, kTitleBarHeight / 2}); }

    [[noreturn]] void failWith(const std::string& text) { throw StepFailure(text); }

    // Polls until `fault` finds nothing wrong; fails with its last words after `bound`.
    Shot waitFor(Clock::duration bound, const std::function<std::string(const Shot&)>& fault)
    {
        const auto until = Clock::now() + bound;
        for (;;) {
            checkRunning();
            Shot shot = m_grabber->grab();
            const std::string wrong = fault(shot);
            if (wrong.empty()) {
                return shot;
            }
            if (Clock::now() > until) {
                failWith(fmt::format("after {} s: {}", std::chrono::duration_cast<std::chrono::seconds>(bound).count(),
                                     wrong));
            }
            std::this_thread::sleep_for(kPoll);
        }
    }

    Selector waitForSelector(Clock::duration bound, const std::function<std::string(const Selector&)>& fault)
    {
        std::optional<Selector> last;
        waitFor(bound, [&](const Shot& shot) -> std::string {
            last = findSelector(shot);
            return last ? fault(*last) : "no source selector with its search field";
        });
        return *last;
    }

    static std::set<fs::path> filesIn(const fs::path& folder)
    {
        std::set<fs::path> files;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (it->is_regular_file(error)) {
                files.insert(it->path());
            }
        }
        return files;
    }

    void shoot(const std::string& name, const Shot& shot)
    {
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '_');
        savePng(shot, fmt::format("{}/{:02}_{}.png", m_options.shots, ++m_shots, file));
    }

    Display* m_display;
    const Options& m_options;
    Program& m_program;
    std::string m_step = "start";
    WindowBox m_box;
    std::unique_ptr<XInput> m_input;
    std::unique_ptr<WindowGrabber> m_grabber;
    int m_shots = 0;
};

[[noreturn]] void usage(const std::string& text)
{
    std::fprintf(stderr,
                 "quarvo_x_whole_run: %s\nusage: quarvo_x_whole_run --stills <dir> --shots <dir> [--workdir <dir>] "
                 "[--source <name>] [--window <name>] -- <command...>\n",
                 text.c_str());
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            usage(fmt::format("{} needs a value", arg));
        }
        const char* value = argv[++i];
        if (arg == "--stills") {
            options.stills = value;
        } else if (arg == "--shots") {
            options.shots = value;
        } else if (arg == "--workdir") {
            options.workdir = value;
        } else if (arg == "--source") {
            options.source = value;
        } else if (arg == "--window") {
            options.window = value;
        } else {
            usage(fmt::format("unknown option {}", arg));
        }
    }
    options.command.assign(argv + i, argv + argc);
    if (options.stills.empty() || options.shots.empty() || options.command.empty()) {
        usage("--stills, --shots and the command are needed");
    }
    return options;
}

// The window may go between a lookup and a query (the toolkits' helper windows
// come and go): such a query just finds nothing.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace
} // namespace qrw::xsession

int main(int argc, char** argv)
{
    using namespace qrw::xsession;
    const Options options = parse(argc, argv);
    std::error_code error;
    fs::create_directories(options.shots, error);
    XSetErrorHandler(ignoreXError);
    try {
        const DisplayPtr display = openDisplay();
        Program program(options.command, options.workdir);
        Run run(display.get(), options, program);
        try {
            run.window();
            run.mainScreen();
            run.openSource();
            run.captureStill();
            run.stop();
            run.close();
        } catch (const std::exception& e) {
            run.shootFailure();
            std::fprintf(stderr, "quarvo_x_whole_run: step \"%s\" failed: %s\n", run.step().c_str(), e.what());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarvo_x_whole_run: %s\n", e.what());
        return 2;
    }
    std::printf("quarvo_x_whole_run: all steps passed\n");
    return 0;
}
