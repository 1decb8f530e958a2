// Starts the application from the installation folder on a real X display and
// drives it as a person would: wait for the main screen, open the source
// selector with its key, pick the stand-in's "Bars 1080p59.94", let frames
// arrive, look at the main screen wide and narrow (the square scope's header
// inside its quarter of a 900 px window) and with the side panels open under
// the toolbar, stop the source, close the window; then checks the log of the
// whole run.
#include "app_entry.h"
#include "app_logger.h"
#include "false_color_legend.h"
#include "false_color_presets.h"
#include "keyboard_shortcuts_dialog.h"
#include "live_road_state.h"
#include "main_screen.h"
#include "log_format.h"
#include "logs_panel.h"
#include "main_window_manager.h"
#include "metadata_panel.h"
#include "metadata_xml_view.h"
#include "source_info_table.h"
#include "timecode_text.h"
#include "title_bar.h"
#include "ndi_service.h"
#include "picture_stack.h"
#include "picture_view.h"
#include "signal_watch.h"
#include "source_selector_dialog.h"
#include "stale_mark.h"
#include "ui_state_notifier.h"
#include "waveform_slot.h"

#include "chromaticity_view.h"
#include "color_space_label.h"
#include "diamond_view.h"
#include "square_scope_panel.h"
#include "support/pump_events.h"
#include "texture_registry.h"
#include "toolbar_strip.h"
#include "vectorscope_options_button.h"
#include "vectorscope_view.h"

#include <qrw_host/host.h>

#include "known_folders.h"
#include "overlay_state.h"
#include "selected_still_state.h"
#include "still_thumbnail.h"
#include "still_tile.h"
#include "stills_browser.h"
#include "stills_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <functional>
#include <map>

namespace qrw {
namespace {

constexpr const char* kSource = "Bars 1080p59.94";
// A source whose frames the renderer has no format for.
constexpr const char* kNoVideoSource = "I420 1080p25";

MainWindowManager* findWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindowManager*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

void shoot(QWidget& window, const char* name)
{
    window.grab().save(QStringLiteral(QRW_SHOT_FOLDER "/") + name + QStringLiteral(".png"));
}

bool logged(const std::string& text);

// The key of the source selector, pressed where the focus is.
void pressSourceKey(QWidget& window)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_S);
}

// The window sizes the main screen is looked at in, the layout each gives,
// and whether the side panels are open for it.
struct LayoutShot {
    QSize size;
    bool narrow;
    const char* name;
    bool sidePanels = false;
};
// 900 x 1000 gives the square scope a quarter of 900 px; at 1280 x 720 the
// expanded toolbar reaches over the side panels; at 800 x 600 it is wider
// than the picture and the side panels beside the square scope.
constexpr LayoutShot kLayoutShots[] = {{{1600, 900}, false, "run_wide"},
                                       {{1000, 900}, true, "run_narrow"},
                                       {{900, 1000}, true, "run_narrow_900"},
                                       {{1280, 720}, false, "run_side_panels", true},
                                       {{800, 600}, false, "run_800x600"}};
constexpr int kLayoutShotCount = static_cast<int>(std::size(kLayoutShots));

// Opening the logs panel resets the counters the run's end checks: gives
// the fatal entries counted before.
std::int64_t showSidePanels(bool shown)
{
    const std::int64_t fatals = AppLogger::instance().fatalsSinceReset();
    uiStateHolder().toggleSettings(shown);
    uiStateHolder().toggleMetadata(shown);
    uiStateHolder().toggleLogs(shown);
    return fatals;
}

constexpr auto kFirstFrameBound = std::chrono::seconds(30);

// What is wrong with the main screen's scope grid for that layout; empty when right.
std::string gridFault(MainWindowManager& window, bool narrow)
{
    auto* screen = window.findChild<MainScreen*>();
    if (screen == nullptr) {
        return "no main screen";
    }
    if (screen->isNarrowLayout() != narrow) {
        return "layout is not " + std::string(narrow ? "narrow" : "wide");
    }
    auto* picture = dynamic_cast<PictureView*>(screen->findChild<QWidget*>("pictureView"));
    if (picture == nullptr || !picture->isVisible() || picture->width() < 100 || picture->height() < 100) {
        return "no picture view";
    }
    QRect cells[MainScreen::waveformSlotCount];
    for (int slot = 0; slot < MainScreen::waveformSlotCount; ++slot) {
        auto* view =
            dynamic_cast<WaveformSlot*>(screen->findChild<QWidget*>(QStringLiteral("waveformSlot%1").arg(slot)));
        if (view == nullptr || !view->isVisible() || view->width() < 100) {
            return "no waveform slot " + std::to_string(slot);
        }
        cells[slot] = view->geometry();
    }
    const bool oneRow = cells[0].top() == cells[1].top() && cells[1].top() == cells[2].top()
                        && cells[0].right() < cells[1].left() && cells[1].right() < cells[2].left();
    const bool twoRows = cells[0].top() == cells[1].top() && cells[0].right() < cells[1].left()
                         && cells[2].top() > cells[0].bottom() && cells[2].left() == cells[0].left();
    if (narrow ? !twoRows : !oneRow) {
        return std::string("waveform slots not in ") + (narrow ? "two rows" : "one row");
    }
    return {};
}

// The square scope's header inside its cell's frame, its dropdown centred.
std::string squareHeaderFault(MainWindowManager& window)
{
    auto* panel = dynamic_cast<SquareScopePanel*>(window.findChild<QWidget*>(QStringLiteral("squareScope")));
    if (panel == nullptr) {
        return "no square-scope panel";
    }
    SquareScopeHeader& header = panel->header();
    const QRect inside = panel->rect().adjusted(1, 1, -1, -1);
    std::vector<QWidget*> parts{&header.dropdown().combo()};
    if (header.optionsButton() != nullptr) {
        parts.push_back(header.optionsButton());
    }
    for (QWidget* part : parts) {
        if (!inside.contains(QRect(part->mapTo(panel, QPoint(0, 0)), part->size()))) {
            return std::string(part->metaObject()->className()) + " leaves the square scope's cell of "
                   + std::to_string(panel->width()) + " px";
        }
    }
    const QWidget& combo = header.dropdown().combo();
    const int centre = combo.mapTo(&header, QPoint(combo.width() / 2, 0)).x();
    if (std::abs(centre - header.width() / 2) > 2) {
        return "square-scope dropdown off centre";
    }
    return {};
}

// Each shown side panel below the expanded toolbar, the logs panel's text
// box inside the column's sight.
std::string sidePanelFault(MainWindowManager& window)
{
    auto* screen = window.findChild<MainScreen*>();
    if (screen == nullptr) {
        return "no main screen";
    }
    const int toolbarBottom = screen->toolbarStrip().mapTo(&window, QPoint(0, screen->toolbarStrip().height())).y();
    for (SidePanel panel : {SidePanel::settings, SidePanel::metadata, SidePanel::logs}) {
        if (screen->sidePanel(panel).progress() < 1.0 || screen->sidePanelToolbarSpacer().progress() < 1.0) {
            return "side panels not fully shown";
        }
    }
    QWidget* sight = screen->sidePanels().viewport();
    if (sight->mapTo(&window, QPoint(0, 0)).y() < toolbarBottom) {
        return "the side panels start under the toolbar";
    }
    auto* logs = window.findChild<LogsPanel*>();
    if (logs == nullptr || logs->body().height() > LogsPanel::bodyHeight || logs->body().height() >= sight->height()) {
        return "logs text box higher than the side column";
    }
    return {};
}

// The toolbar beside the square scope, not over its header; scrolled to its
// end, its last button in sight.
std::string toolbarFault(MainWindowManager& window)
{
    auto* screen = window.findChild<MainScreen*>();
    if (screen == nullptr) {
        return "no main screen";
    }
    ToolbarStrip& strip = screen->toolbarStrip();
    QWidget* scope = screen->squareScope();
    const QRect stripRect(strip.mapTo(&window, QPoint(0, 0)), strip.size());
    const QRect scopeRect(scope->mapTo(&window, QPoint(0, 0)), scope->size());
    if (!screen->isNarrowLayout() && stripRect.intersects(scopeRect)) {
        return "the toolbar lies over the square scope";
    }
    QWidget* toolbar = strip.toolbar();
    if (toolbar == nullptr) {
        return "no toolbar";
    }
    const int before = strip.scrollBar().value();
    strip.scrollBar().setValue(strip.scrollBar().maximum());
    const int end = toolbar->mapTo(&strip, QPoint(toolbar->width(), 0)).x();
    strip.scrollBar().setValue(before);
    if (end > strip.width()) {
        return "the toolbar's last button is out of reach";
    }
    return {};
}

// The overview inside the window, its cells scrolled into sight by the wheel
// up to the last row (F11).
std::string shortcutsFault(MainWindowManager& window, KeyboardShortcutsDialog& overview)
{
    const QRect inWindow(overview.mapTo(&window, QPoint(0, 0)), overview.size());
    if (!window.rect().contains(inWindow)) {
        return "the overview runs past the window";
    }
    QWidget* viewport = overview.cellsView().viewport();
    const QRect sight(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
    const QWidget* last = overview.cells().back();
    for (int i = 0; i < 50; ++i) {
        if (sight.contains(QRect(last->mapTo(&window, QPoint(0, 0)), last->size()))) {
            return {};
        }
        const QPointF centre = viewport->rect().center();
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    return "the wheel does not bring the last row into sight";
}

// After a switch from the 1080p bars to a source without video: the frozen
// trace keeps the graticule and label of its frame, and the title bar says
// that nothing is live.
// The picture of a source that stopped or gives no frame: marked by its
// state and with the label's white text over the dimmed bars.
std::string staleMarkFault(MainWindowManager& window, SignalState expected)
{
    if (signalStateProvider().read() != expected) {
        return "the picture is not marked " + staleLabelText(expected).toStdString();
    }
    auto* picture = dynamic_cast<PictureView*>(window.findChild<QWidget*>("pictureView"));
    if (picture == nullptr || picture->stack() == nullptr) {
        return "no picture";
    }
    PictureStack& stack = *picture->stack();
    const QImage shot = stack.grab().toImage();
    // The label sits on the middle line, in the live part of a split; the
    // bars there are no brighter than 75 %.
    const QRectF display = stack.displayRect();
    const QRect middle = QRectF(display.left(), display.center().y() - 12, display.width(), 24).toRect();
    for (int y = std::max(0, middle.top()); y <= std::min(shot.height() - 1, middle.bottom()); ++y) {
        for (int x = std::max(0, middle.left()); x <= std::min(shot.width() - 1, middle.right()); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                return {};
            }
        }
    }
    return "no label over the picture";
}

int litTexturePixels(int slot);

std::string noVideoFault(MainWindowManager& window)
{
    if (std::string fault = staleMarkFault(window, SignalState::noSignal); !fault.empty()) {
        return fault;
    }
    // Nothing of the bars before it: an empty picture and empty scopes.
    for (const int slot :
         {TextureRegistry::kPictureSlot, TextureRegistry::kLumaSlot, TextureRegistry::kVectorscopeSlot}) {
        if (const int lit = litTexturePixels(slot); lit > 0) {
            return "slot " + std::to_string(slot) + " still shows " + std::to_string(lit)
                   + " pixels of the source before";
        }
    }
    auto* timecode = window.findChild<TimecodeText*>();
    if (timecode == nullptr || timecode->text() != timecodeNone || timecode->staleText() != "No signal") {
        return "the timecode strip still shows the source before's time, or is not marked";
    }
    auto* panel = dynamic_cast<SquareScopePanel*>(window.findChild<QWidget*>(QStringLiteral("squareScope")));
    auto* view = panel != nullptr ? dynamic_cast<VectorscopeView*>(&panel->view()) : nullptr;
    if (view == nullptr) {
        return "no vectorscope";
    }
    if (view->label().text() != QStringLiteral("BT.709")) {
        return "the vectorscope reads " + view->label().text().toStdString();
    }
    auto* title = window.findChild<TitleBar*>();
    if (title == nullptr || !title->titleText().contains(QStringLiteral("(no video)"))) {
        return "the title bar does not say there is no video";
    }
    return {};
}

// ---------------------------------------------------------------------------
// The square scope while the bars run: the vectorscope's coloured boxes and
// traces, then the chromaticity and the diamond views with their images, then
// the vectorscope again. Each kind is picked in the panel's header, as a user
// would, and waited for until its image has arrived.

// Pixels of the widget's grab with a strong colour: the stand-in has none.
int saturatedPixels(QWidget& widget)
{
    const QImage shot = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int high = std::max({c.red(), c.green(), c.blue()});
            const int low = std::min({c.red(), c.green(), c.blue()});
            count += high > 120 && high - low > 100 ? 1 : 0;
        }
    }
    return count;
}

// Lit pixels of the image the host shows in a texture slot.
int litTexturePixels(int slot)
{
    TextureRegistry* registry = TextureRegistry::instance();
    if (registry == nullptr || registry->host() == nullptr) {
        return 0;
    }
    const auto image = registry->host()->textureImage(registry->slot(slot)->read().textureId);
    if (!image) {
        return 0;
    }
    int count = 0;
    for (const QRgb pixel : image->pixels) {
        count += qAlpha(pixel) != 0 ? 1 : 0;
    }
    return count;
}

// What is wrong with the square scope through its three kinds; empty when right.
std::vector<std::string> squareScopeFaults(MainWindowManager& window)
{
    auto* panel = dynamic_cast<SquareScopePanel*>(window.findChild<QWidget*>(QStringLiteral("squareScope")));
    if (panel == nullptr) {
        return {"no square-scope panel"};
    }
    // A settings file of an earlier run may hold another kind.
    if (panel->kind() != SquareScopeTypes::vector) {
        panel->header().pick(SquareScopeTypes::vector);
    }
    std::vector<std::string> faults;
    constexpr int boxesAndTraces = 300;
    const auto vectorShown = [&] {
        return dynamic_cast<VectorscopeView*>(&panel->view()) != nullptr
               && litTexturePixels(TextureRegistry::kVectorscopeSlot) > 0 && saturatedPixels(*panel) > boxesAndTraces;
    };
    if (!test::pumpEvents(vectorShown, kFirstFrameBound)) {
        faults.push_back("vectorscope: " + std::to_string(saturatedPixels(*panel)) + " saturated pixels");
    }
    shoot(window, "run_square_vector");
    const int vectorColours = saturatedPixels(*panel);
    struct Kind {
        SquareScopeTypes kind;
        int slot;
        const char* name;
    };
    const Kind kinds[] = {{SquareScopeTypes::chroma, TextureRegistry::kChromaticitySlot, "chroma"},
                          {SquareScopeTypes::diamond, TextureRegistry::kDiamondSlot, "diamond"}};
    for (const Kind& k : kinds) {
        panel->header().pick(k.kind);
        const auto shown = [&] {
            const bool view = k.kind == SquareScopeTypes::chroma
                                  ? dynamic_cast<ChromaticityView*>(&panel->view()) != nullptr
                                  : dynamic_cast<DiamondView*>(&panel->view()) != nullptr;
            return view && litTexturePixels(k.slot) > 0 && panel->header().optionsButton() == nullptr;
        };
        if (!test::pumpEvents(shown, kFirstFrameBound)) {
            faults.push_back(std::string(k.name) + ": view or image missing");
        }
        QApplication::processEvents();
        shoot(window, (std::string("run_square_") + k.name).c_str());
        // The vectorscope's coloured boxes are gone: far fewer strong colours.
        if (const int colours = saturatedPixels(*panel); colours > vectorColours / 2) {
            faults.push_back(std::string(k.name) + ": " + std::to_string(colours)
                             + " saturated pixels against the vectorscope's " + std::to_string(vectorColours));
        }
    }
    panel->header().pick(SquareScopeTypes::vector);
    if (!test::pumpEvents(vectorShown, kFirstFrameBound)) {
        faults.push_back("vectorscope again: " + std::to_string(saturatedPixels(*panel)) + " saturated pixels");
    }
    return faults;
}

// ---------------------------------------------------------------------------

// The video and metadata workers are stopped one after the other, each within
// its poll rounds; a margin covers the hand-over between them.
constexpr auto kStopBound = 2 * NdiService::kStopPollRounds * NdiService::kStopPollInterval + std::chrono::seconds(2);

// ---- False colour -------------------------------------------------------
// The key c colours the running picture by level with the default colormap
// and slides the legend in beside it; c again takes both away.

// The bars, the ramp and black in the default colormap's colours: nearly
// every pixel of the picture is one of them, and at least five of them
// cover a fair share each.
std::string falseColourPictureFault(PictureView& picture)
{
    const QRect shown = picture.stack()->displayRect().toAlignedRect().adjusted(2, 2, -2, -2);
    const QImage image = picture.stack()->grab().toImage().copy(shown).convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() < 50) {
        return " no picture shown";
    }
    std::map<QRgb, std::int64_t> counts;
    for (const ColormapStop& stop : defaultColormap()) {
        const Rgba8 c = colorToRgba8(stop.color);
        counts[qRgb(c.red, c.green, c.blue)] = 0;
    }
    std::int64_t matched = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto found = counts.find(row[x] | 0xFF000000u);
            if (found != counts.end()) {
                ++found->second;
                ++matched;
            }
        }
    }
    const std::int64_t total = std::int64_t{image.width()} * image.height();
    const auto wide =
        std::count_if(counts.begin(), counts.end(), [total](const auto& count) { return count.second * 200 >= total; });
    if (matched * 10 < total * 9 || wide < 5) {
        return " picture has " + std::to_string(matched * 100 / total) + " % colormap pixels in " + std::to_string(wide)
               + " colours";
    }
    return {};
}

// The legend's band at 95 IRE and a label beside the scale.
std::string legendFault(FalseColorLegend& legend)
{
    const QImage image = legend.grab().toImage();
    const int at95 = static_cast<int>(legendLevelY(95, image.height()));
    if (image.pixelColor(70, at95).rgb() != qRgb(0xFF, 0x8B, 0x00)) {
        return " legend band at 95 IRE is " + image.pixelColor(70, at95).name().toStdString();
    }
    const int at50 = static_cast<int>(legendLevelY(50, image.height()));
    for (int y = at50 - 12; y < at50 + 8; ++y) {
        for (int x = 0; x < 31; ++x) {
            if (qGray(image.pixel(x, y)) > 160) {
                return {};
            }
        }
    }
    return " no label at 50 IRE";
}

// ---- The metadata panel, the timecode strip and the logs panel ---------------
// While the source runs, the metadata panel, the timecode strip and the logs
// panel are switched on: the metadata panel must list the source and its
// frames and show the stand-in's metadata as XML, the strip a time that
// moves on, the logs panel the run's log up to its newest entry at its end.

constexpr auto kPanelsBound = std::chrono::seconds(30);

// What the panels lack; it remembers the first time shown, to see it move on.
class PanelsLook {
public:
    std::vector<std::string> look(MainWindowManager& window)
    {
        std::vector<std::string> missing;
        auto* screen = window.findChild<MainScreen*>();
        auto* panel = window.findChild<MetadataPanel*>();
        auto* timecode = window.findChild<TimecodeText*>();
        auto* logs = window.findChild<LogsPanel*>();
        if (screen == nullptr || panel == nullptr || timecode == nullptr || logs == nullptr) {
            return {"no metadata panel, timecode text or logs panel"};
        }
        if (screen->sidePanel(SidePanel::metadata).progress() < 1.0 || screen->timecodeStrip().progress() < 1.0
            || screen->sidePanel(SidePanel::logs).progress() < 1.0) {
            missing.push_back("panels or strip not fully shown");
        }
        // The newest entry is the last line, and the box shows its end.
        const QString log = logs->body().toPlainText();
        const std::string newest = stripAnsi(AppLogger::instance().entries().back()->message);
        const QScrollBar* bar = logs->body().verticalScrollBar();
        if (!log.contains(QString::fromLatin1(kSource))
            || !log.trimmed().endsWith(QString::fromStdString(newest).trimmed()) || bar->value() != bar->maximum()) {
            missing.push_back("logs panel");
        }
        std::map<std::string, std::string> rows;
        for (const SourceInfoRow& row : panel->table().rows()) {
            rows[row.label] = sourceInfoValueText(row.value);
        }
        if (rows["Source Name"].find(kSource) == std::string::npos || rows["Resolution"] != "w: 1920 h: 1080"
            || rows["Fractional Aspect Ratio"] != "16:9" || rows["FourCC"].size() != 4) {
            missing.push_back("source table rows");
        }
        const QString xml = panel->xmlView().textView().toPlainText();
        if (!panel->xmlView().isVisible() || !xml.startsWith(QStringLiteral("<qrw_generator source="))
            || !xml.contains(QString::fromLatin1(kSource))) {
            missing.push_back("metadata XML: " + xml.left(60).toStdString());
        }
        static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
        const QString now = timecode->text();
        if (!time.match(now).hasMatch() || !timecode->isVisible()) {
            missing.push_back("timecode text " + now.toStdString());
        } else if (m_firstTime.isEmpty()) {
            m_firstTime = now;
        }
        if (m_firstTime.isEmpty() || now == m_firstTime) {
            missing.push_back("timecode not moving");
        }
        return missing;
    }

private:
    QString m_firstTime;
};

// ---- The run as a list of named steps ---------------------------------------

// One step of the run: it waits until `check` finds nothing wrong, or until its
// time-out, then records its name (with what was still wrong) and acts. An
// action may add a fault of its own, and may run the event loop.
struct Step {
    std::string name;
    std::function<std::string(MainWindowManager&)> check;
    std::function<std::string(MainWindowManager&)> act;
    std::chrono::seconds timeOut;
};

std::string ready(MainWindowManager&)
{
    return {};
}

std::string joined(const std::string& a, const std::string& b)
{
    return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

// Runs the steps in order on a 100 ms tick once the window exists; the whole
// run is bounded too, so that a run that stalls closes the window.
class StepRunner : public QObject {
public:
    explicit StepRunner(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        m_started = std::chrono::steady_clock::now();
    }
    // Each step's name, followed by ": " and its faults where it had any.
    std::vector<std::string> reached;

private:
    void tick()
    {
        MainWindowManager* window = findWindow();
        const auto now = std::chrono::steady_clock::now();
        if (now - m_started > std::chrono::seconds(150)) {
            reached.push_back("timeout");
            m_timer.stop();
            if (window) {
                window->close();
            } else {
                QApplication::exit(2);
            }
            return;
        }
        if (window == nullptr || m_next >= m_steps.size()) {
            return;
        }
        if (m_next == 0 && m_since == std::chrono::steady_clock::time_point{}) {
            m_since = now;
        }
        const Step& step = m_steps[m_next];
        const std::string fault = step.check(*window);
        if (!fault.empty() && now - m_since < step.timeOut) {
            return;
        }
        m_timer.stop();
        const std::string after = step.act ? step.act(*window) : std::string();
        const std::string faults = joined(fault, after);
        reached.push_back(faults.empty() ? step.name : step.name + ": " + faults);
        ++m_next;
        m_since = std::chrono::steady_clock::now();
        m_timer.start();
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_since;
};

void pressKey(Qt::Key key, QWidget& window)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key);
}

// Types `name` into the open source selector's search: empty once the source
// is listed first (names carry their machine, "HOST (Bars 1080p59.94)").
std::string sourceListedFirst(MainWindowManager& window, const char* name)
{
    auto* dialog = window.findChild<SourceSelectorDialog*>();
    if (dialog == nullptr) {
        return "no source selector";
    }
    dialog->searchField().setText(QString::fromLatin1(name));
    const std::vector<QString> shown = dialog->shownNames();
    if (shown.empty() || !shown.front().contains(QString::fromLatin1(name))) {
        return "the source is not listed first";
    }
    return {};
}

std::string pickFirstSource(MainWindowManager& window)
{
    auto* dialog = window.findChild<SourceSelectorDialog*>();
    const std::vector<QString> shown = dialog != nullptr ? dialog->shownNames() : std::vector<QString>{};
    QPushButton* button = shown.empty() ? nullptr : window.findChild<QPushButton*>(shown.front());
    if (button == nullptr) {
        return "nothing to pick";
    }
    button->click();
    return {};
}

PictureView* pictureOf(MainWindowManager& window)
{
    // The view has no meta-object of its own: found by name.
    return dynamic_cast<PictureView*>(window.findChild<QWidget*>("pictureView"));
}

StillTile* firstTile(MainWindowManager& window)
{
    auto* browser = window.findChild<StillsBrowser*>();
    if (browser == nullptr || browser->height() <= 50) {
        return nullptr;
    }
    const std::vector<StillTile*> tiles = browser->stillsList().tiles();
    return tiles.empty() || !tiles.front()->thumbnail().image() ? nullptr : tiles.front();
}

// The run's state the steps share.
struct RunState {
    PanelsLook panels;
    std::vector<std::string> squareScope{"not looked at"};
    StillEntryPtr tapped;
};

std::vector<Step> wholeRun(RunState& run)
{
    using std::chrono::seconds;
    std::vector<Step> steps{
        {"main",
         [](MainWindowManager&) {
             return uiStateHolder().state().appState == AppState::main ? std::string() : "not in the main phase";
         },
         [](MainWindowManager& window) {
             shoot(window, "run_main");
             pressSourceKey(window);
             return std::string();
         },
         seconds(60)},
        {"listed", [](MainWindowManager& window) { return sourceListedFirst(window, kSource); },
         [](MainWindowManager& window) {
             QApplication::processEvents();
             shoot(window, "run_selector");
             return pickFirstSource(window);
         },
         seconds(30)},
        // Opening the logs panel resets the counters the run's end checks.
        {"panels on",
         [](MainWindowManager&) {
             return sourceStatsProvider().read().width > 0 ? std::string() : "no frame has arrived";
         },
         [](MainWindowManager&) {
             const std::int64_t fatals = AppLogger::instance().fatalsSinceReset();
             uiStateHolder().toggleMetadata(true);
             uiStateHolder().toggleTimecode(true);
             uiStateHolder().toggleLogs(true);
             return fatals == 0 ? std::string()
                                : std::to_string(fatals) + " fatal entries before the logs panel opened";
         },
         kFirstFrameBound},
        {"panels",
         [&run](MainWindowManager& window) {
             std::string missing;
             for (const std::string& fault : run.panels.look(window)) {
                 missing = joined(missing, fault);
             }
             return missing;
         },
         [](MainWindowManager& window) {
             shoot(window, "run_metadata");
             if (auto* screen = window.findChild<MainScreen*>()) {
                 // The logs panel stands below the metadata panel in the scrolled column.
                 if (auto* logs = window.findChild<LogsPanel*>()) {
                     screen->sidePanels().ensureWidgetVisible(logs, 0, 0);
                     QApplication::processEvents();
                     shoot(window, "run_logs");
                 }
             }
             uiStateHolder().toggleMetadata(false);
             uiStateHolder().toggleTimecode(false);
             uiStateHolder().toggleLogs(false);
             return std::string();
         },
         kPanelsBound},
        {"false colour on", ready,
         [](MainWindowManager& window) {
             pressKey(Qt::Key_C, window);
             return std::string();
         },
         seconds(1)},
        // The legend's slide, then frames rendered with the table.
        {"false_colour",
         [](MainWindowManager& window) {
             PictureView* picture = pictureOf(window);
             if (picture == nullptr) {
                 return std::string("no picture view");
             }
             if (picture->legend()->width() != FalseColorLegend::kWidth) {
                 return std::string("the legend is not in");
             }
             const std::string fault = falseColourPictureFault(*picture) + legendFault(*picture->legend());
             return fault.empty() ? fault : fault.substr(1);
         },
         [](MainWindowManager& window) {
             shoot(window, "run_false_colour");
             pressKey(Qt::Key_C, window);
             return std::string();
         },
         seconds(15)},
        {"false colour off",
         [](MainWindowManager& window) {
             PictureView* picture = pictureOf(window);
             return picture != nullptr && picture->legend()->width() == 0 ? std::string() : "the legend stays";
         },
         nullptr, seconds(5)},
        {"running", ready,
         [&run](MainWindowManager& window) {
             shoot(window, "run_source");
             run.squareScope = squareScopeFaults(window);
             window.resize(kLayoutShots[0].size);
             return std::string();
         },
         seconds(1)},
    };
    // A tick after each resize, so the layout pass has run.
    for (int index = 0; index < kLayoutShotCount; ++index) {
        const LayoutShot& shot = kLayoutShots[index];
        steps.push_back({shot.name,
                         [&shot](MainWindowManager& window) {
                             std::string fault = gridFault(window, shot.narrow);
                             if (fault.empty() && shot.narrow) {
                                 fault = squareHeaderFault(window);
                             }
                             if (fault.empty() && shot.sidePanels) {
                                 fault = sidePanelFault(window);
                             }
                             return fault.empty() ? toolbarFault(window) : fault;
                         },
                         [&shot, index](MainWindowManager& window) {
                             shoot(window, shot.name);
                             if (shot.sidePanels) {
                                 showSidePanels(false);
                             }
                             if (index + 1 == kLayoutShotCount) {
                                 // The overview in the smallest window, opened by its key.
                                 pressKey(Qt::Key_H, window);
                                 return std::string();
                             }
                             window.resize(kLayoutShots[index + 1].size);
                             const std::int64_t fatals = showSidePanels(kLayoutShots[index + 1].sidePanels);
                             return fatals == 0
                                        ? std::string()
                                        : std::to_string(fatals) + " fatal entries before the side panels opened";
                         },
                         seconds(5)});
    }
    const std::vector<Step> rest{
        {"shortcuts",
         [](MainWindowManager& window) {
             auto* overview = window.findChild<KeyboardShortcutsDialog*>();
             if (overview == nullptr || !overview->isVisible()) {
                 return std::string("no shortcut overview");
             }
             return shortcutsFault(window, *overview);
         },
         [](MainWindowManager& window) {
             shoot(window, "run_shortcuts_800x600");
             pressKey(Qt::Key_H, window);
             return std::string();
         },
         seconds(5)},
        {"overview closed",
         [](MainWindowManager& window) {
             return window.findChild<KeyboardShortcutsDialog*>() == nullptr ? std::string() : "the overview stays open";
         },
         [](MainWindowManager& window) {
             // The stills are looked at in the window of the side panels' shot.
             window.resize(kLayoutShots[kLayoutShotCount - 2].size);
             return std::string();
         },
         seconds(5)},
        // b opens the browser, q captures the running source, the still
        // appears as a tile with its thumbnail, a tap lays it over the picture.
        {"stills browser", ready,
         [](MainWindowManager& window) {
             pressKey(Qt::Key_B, window);
             pressKey(Qt::Key_Q, window);
             return std::string();
         },
         seconds(1)},
        {"still captured",
         [](MainWindowManager& window) {
             return firstTile(window) != nullptr ? std::string() : "no tile with its thumbnail";
         },
         [&run](MainWindowManager& window) {
             StillTile* tile = firstTile(window);
             if (tile == nullptr) {
                 return std::string();
             }
             shoot(window, "run_stills");
             QTest::mouseClick(tile, Qt::LeftButton);
             run.tapped = tile->entry();
             return std::string();
         },
         seconds(40)},
        {"still shown",
         [&run](MainWindowManager&) {
             return run.tapped && OverlayState::instance().active() && selectedStillState().read() == run.tapped
                        ? std::string()
                        : "the still is not laid over the picture";
         },
         [](MainWindowManager& window) {
             QApplication::processEvents();
             shoot(window, "run_still_overlay");
             pressSourceKey(window);
             return std::string();
         },
         seconds(40)},
        // A source whose format is never rendered: the 1080p picture stays.
        {"no video selected", [](MainWindowManager& window) { return sourceListedFirst(window, kNoVideoSource); },
         pickFirstSource, seconds(5)},
        {"no video",
         [](MainWindowManager& window) {
             return logged("I420 is not a format Quarvo can measure") ? noVideoFault(window) : "no frame refused";
         },
         [](MainWindowManager& window) {
             shoot(window, "run_no_video");
             pressSourceKey(window);
             return std::string();
         },
         seconds(15)},
        {"stop",
         [](MainWindowManager& window) {
             return window.findChild<SourceSelectorDialog*>() != nullptr ? std::string() : "no source selector";
         },
         [](MainWindowManager& window) {
             auto* stop = window.findChild<QPushButton*>("stopButton");
             if (stop == nullptr) {
                 return std::string("no stop button");
             }
             stop->click();
             return std::string();
         },
         seconds(5)},
        // The stop ends each worker within its own poll bound; under load both
        // may use all of it before the line is logged.
        {"stopped",
         [](MainWindowManager&) { return logged("All sources stopped.") ? std::string() : "the stop is not logged"; },
         [](MainWindowManager& window) {
             shoot(window, "run_stopped");
             const std::string fault = staleMarkFault(window, SignalState::stopped);
             window.close();
             return fault;
         },
         std::chrono::duration_cast<seconds>(kStopBound) + seconds(1)},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

bool logged(const std::string& text)
{
    for (const auto& entry : AppLogger::instance().entries()) {
        if (entry->message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(WholeRun, StartsSelectsASourceAndClosesCleanly)
{
    int argc = 1;
    char name[] = "quarvo";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Stills of earlier runs would stand in the browser before this run's capture.
    QDir(knownFolders::documents() + "/Quarvo/stills").removeRecursively();
    RunState run;
    StepRunner steps(wholeRun(run));
    AppEntryOptions options;
    options.installFolder = QStringLiteral(QRW_STAGE_FOLDER);
    options.showBox = [](const std::string& text, int) { ADD_FAILURE() << "start failed: " << text; };

    EXPECT_EQ(runApp(app, options), 0);
    EXPECT_THAT(steps.reached,
                ::testing::ElementsAre("main", "listed", "panels on", "panels", "false colour on", "false_colour",
                                       "false colour off", "running", "run_wide", "run_narrow", "run_narrow_900",
                                       "run_side_panels", "run_800x600", "shortcuts", "overview closed",
                                       "stills browser", "still captured", "still shown", "no video selected",
                                       "no video", "stop", "stopped"));
    EXPECT_THAT(run.squareScope, ::testing::IsEmpty());
    for (const char* line :
         {"File integrity check passed.", "Initialized textures.", "Loaded settings.", "Initialization complete.",
          "(Bars 1080p59.94)", "Started Video Isolate", "Saved frame at ", "Updated reference frame at ",
          "All sources stopped.", "Disposed Textures.", "Released GPU Memory.", "Exiting..."}) {
        EXPECT_TRUE(logged(line)) << line;
    }
    EXPECT_EQ(AppLogger::instance().fatalsSinceReset(), 0);
    EXPECT_EQ(uiStateHolder().state().appState, AppState::shutdown);
}

} // namespace
} // namespace qrw

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
