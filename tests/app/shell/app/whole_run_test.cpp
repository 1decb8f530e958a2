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
bool panelsLookedAt();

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

std::string noVideoFault(MainWindowManager& window)
{
    if (std::string fault = staleMarkFault(window, SignalState::noSignal); !fault.empty()) {
        return fault;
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
    if (!image || image->width != 256) {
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
// and slides the legend in beside it; c again takes both away. Its own steps,
// one a tick, between the first frames and the layout shots.
class FalseColourCheck {
public:
    // True once done; its outcome is then in `reached`.
    bool finished(MainWindowManager& window, std::vector<std::string>& reached)
    {
        // The view has no meta-object of its own: found by name.
        auto* picture = dynamic_cast<PictureView*>(window.findChild<QWidget*>("pictureView"));
        if (picture == nullptr) {
            reached.push_back("false_colour: no picture view");
            return true;
        }
        const auto waited = std::chrono::steady_clock::now() - m_since;
        switch (m_step) {
        case 0:
            pressKey(Qt::Key_C, window);
            next();
            return false;
        case 1:
            // The legend's slide, then frames rendered with the table.
            if (picture->legend()->width() == FalseColorLegend::kWidth && waited > std::chrono::seconds(1)) {
                m_fault = pictureFault(*picture) + legendFault(*picture->legend());
                if (m_fault.empty() || waited > std::chrono::seconds(15)) {
                    shoot(window, "run_false_colour");
                    pressKey(Qt::Key_C, window);
                    next();
                }
            }
            return false;
        default:
            if (picture->legend()->width() != 0 && waited < std::chrono::seconds(5)) {
                return false;
            }
            reached.push_back(m_fault.empty() ? "false_colour" : "false_colour:" + m_fault);
            return true;
        }
    }

private:
    static void pressKey(Qt::Key key, QWidget& window)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key);
    }

    void next()
    {
        ++m_step;
        m_since = std::chrono::steady_clock::now();
    }

    // The bars, the ramp and black in the default colormap's colours: nearly
    // every pixel of the picture is one of them, and at least five of them
    // cover a fair share each.
    static std::string pictureFault(PictureView& picture)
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
        const auto wide = std::count_if(counts.begin(), counts.end(),
                                        [total](const auto& count) { return count.second * 200 >= total; });
        if (matched * 10 < total * 9 || wide < 5) {
            return " picture has " + std::to_string(matched * 100 / total) + " % colormap pixels in "
                   + std::to_string(wide) + " colours";
        }
        return {};
    }

    // The legend's band at 95 IRE and a label beside the scale.
    static std::string legendFault(FalseColorLegend& legend)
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

    int m_step = 0;
    std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
    std::string m_fault;
};
// ---- end of false colour --------------------------------------------------

// ---- The metadata panel, the timecode strip and the logs panel ---------------
// While the source runs, the metadata panel, the timecode strip and the logs
// panel are switched on: the metadata panel must list the source and its
// frames and show the stand-in's metadata as XML, the strip a time that
// moves on, the logs panel the run's log up to its newest entry at its end.
// Then all go off again, and the script below goes on.

constexpr auto kPanelsBound = std::chrono::seconds(30);

class PanelsCheck : public QObject {
public:
    PanelsCheck()
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    bool done() const { return m_done; }
    // Empty when everything was seen.
    std::vector<std::string> faults;

private:
    void tick()
    {
        MainWindowManager* window = findWindow();
        if (m_done || window == nullptr || sourceStatsProvider().read().width <= 0) {
            return;
        }
        if (!m_on) {
            // Opening the logs panel resets the counters the run's end checks.
            if (AppLogger::instance().fatalsSinceReset() != 0) {
                m_fatalsBefore = AppLogger::instance().fatalsSinceReset();
            }
            uiStateHolder().toggleMetadata(true);
            uiStateHolder().toggleTimecode(true);
            uiStateHolder().toggleLogs(true);
            m_on = true;
            m_since = std::chrono::steady_clock::now();
            return;
        }
        std::vector<std::string> missing = look(*window);
        if (missing.empty() || std::chrono::steady_clock::now() - m_since > kPanelsBound) {
            shoot(*window, "run_metadata");
            if (auto* screen = window->findChild<MainScreen*>()) {
                // The logs panel stands below the metadata panel in the scrolled column.
                if (auto* logs = window->findChild<LogsPanel*>()) {
                    screen->sidePanels().ensureWidgetVisible(logs, 0, 0);
                    QApplication::processEvents();
                    shoot(*window, "run_logs");
                }
            }
            faults = std::move(missing);
            if (m_fatalsBefore != 0) {
                faults.push_back(std::to_string(m_fatalsBefore) + " fatal entries before the logs panel opened");
            }
            uiStateHolder().toggleMetadata(false);
            uiStateHolder().toggleTimecode(false);
            uiStateHolder().toggleLogs(false);
            m_done = true;
        }
    }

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

    QTimer m_timer;
    bool m_on = false;
    bool m_done = false;
    std::int64_t m_fatalsBefore = 0;
    QString m_firstTime;
    std::chrono::steady_clock::time_point m_since;
};

PanelsCheck* g_panelsCheck = nullptr;

bool panelsLookedAt()
{
    return g_panelsCheck == nullptr || g_panelsCheck->done();
}

// ---- end of the metadata panel, timecode strip and logs panel ------------------

// ---- stills: b opens the browser, q captures the running source, the
// still appears as a tile with its thumbnail, a tap lays it over the picture.
class StillsSteps {
public:
    // True once the block has ended, passed or not; what it reached is in `reached`.
    bool tick(MainWindowManager& window, std::vector<std::string>& reached)
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_step == 0) {
            m_since = now;
        }
        if (now - m_since > std::chrono::seconds(40)) {
            reached.push_back("stills: timed out at step " + std::to_string(m_step));
            return true;
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        auto* browser = window.findChild<StillsBrowser*>();
        switch (m_step) {
        case 0:
            QTest::keyClick(target, Qt::Key_B);
            QTest::keyClick(target, Qt::Key_Q);
            ++m_step;
            return false;
        case 1: {
            StillTile* tile = browser ? firstTile(*browser) : nullptr;
            if (tile != nullptr && browser->height() > 50 && tile->thumbnail().image()) {
                shoot(window, "run_stills");
                QTest::mouseClick(tile, Qt::LeftButton);
                m_tapped = tile->entry();
                ++m_step;
            }
            return false;
        }
        case 2:
            if (OverlayState::instance().active() && selectedStillState().read() == m_tapped) {
                QApplication::processEvents();
                shoot(window, "run_still_overlay");
                reached.push_back("still shown");
                return true;
            }
            return false;
        default:
            return true;
        }
    }

private:
    static StillTile* firstTile(StillsBrowser& browser)
    {
        const std::vector<StillTile*> tiles = browser.stillsList().tiles();
        return tiles.empty() ? nullptr : tiles.front();
    }

    int m_step = 0;
    std::chrono::steady_clock::time_point m_since;
    StillEntryPtr m_tapped;
};

// One step of the script a tick; each waits for its condition.
class Script : public QObject {
public:
    Script()
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        m_started = std::chrono::steady_clock::now();
    }
    std::vector<std::string> reached;
    std::vector<std::string> squareScope{"not looked at"};

private:
    void tick()
    {
        MainWindowManager* window = findWindow();
        if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(150)) {
            reached.push_back("timeout");
            if (window) {
                window->close();
            } else {
                QApplication::exit(2);
            }
            m_timer.stop();
            return;
        }
        if (window == nullptr) {
            return;
        }
        switch (m_step) {
        case 0:
            if (uiStateHolder().state().appState == AppState::main) {
                shoot(*window, "run_main");
                reached.push_back("main");
                pressSourceKey(*window);
                ++m_step;
            }
            break;
        case 1:
            // Names carry their machine, "HOST (Bars 1080p59.94)": typed into
            // the search, the source sorts first.
            if (auto* dialog = window->findChild<SourceSelectorDialog*>()) {
                dialog->searchField().setText(QString::fromLatin1(kSource));
                const std::vector<QString> shown = dialog->shownNames();
                if (!shown.empty() && shown.front().contains(QString::fromLatin1(kSource))) {
                    QApplication::processEvents();
                    shoot(*window, "run_selector");
                    reached.push_back("listed");
                    window->findChild<QPushButton*>(shown.front())->click();
                    m_chosen = std::chrono::steady_clock::now();
                    ++m_step;
                }
            }
            break;
        case 2:
            // Frames for a while, so the shots show the picture and its scopes;
            // a renderer on the CPU may take long for the first one.
            if (std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(3)
                && ((sourceStatsProvider().read().width > 0 && panelsLookedAt())
                    || std::chrono::steady_clock::now() - m_chosen > kFirstFrameBound)) {
                if (!m_falseColour.finished(*window, reached)) {
                    break;
                }
                reached.push_back("running");
                shoot(*window, "run_source");
                // Its waits run the event loop: no tick meanwhile.
                m_timer.stop();
                squareScope = squareScopeFaults(*window);
                m_timer.start();
                window->resize(kLayoutShots[0].size);
                m_chosen = std::chrono::steady_clock::now();
                m_step = kLayoutStep;
            }
            break;
        case kLayoutStep:
        case kLayoutStep + 1:
        case kLayoutStep + 2:
        case kLayoutStep + 3:
        case kLayoutStep + 4: {
            // A tick after the resize, so the layout pass has run.
            const int index = m_step - kLayoutStep;
            const LayoutShot& shot = kLayoutShots[index];
            std::string fault = gridFault(*window, shot.narrow);
            if (fault.empty() && shot.narrow) {
                fault = squareHeaderFault(*window);
            }
            if (fault.empty() && shot.sidePanels) {
                fault = sidePanelFault(*window);
            }
            if (fault.empty()) {
                fault = toolbarFault(*window);
            }
            if (fault.empty() || std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(5)) {
                shoot(*window, shot.name);
                reached.push_back(fault.empty() ? shot.name : shot.name + (": " + fault));
                if (shot.sidePanels) {
                    showSidePanels(false);
                }
                if (index + 1 < kLayoutShotCount) {
                    window->resize(kLayoutShots[index + 1].size);
                    if (const std::int64_t fatals = showSidePanels(kLayoutShots[index + 1].sidePanels); fatals != 0) {
                        reached.push_back(std::to_string(fatals) + " fatal entries before the side panels opened");
                    }
                    ++m_step;
                } else {
                    // The overview in the smallest window, opened by its key.
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_H);
                    m_step = kShortcutsStep;
                }
                m_chosen = std::chrono::steady_clock::now();
            }
            break;
        }
        case kShortcutsStep:
            if (auto* overview = window->findChild<KeyboardShortcutsDialog*>(); overview && overview->isVisible()) {
                std::string fault = shortcutsFault(*window, *overview);
                if (fault.empty() || std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(5)) {
                    shoot(*window, "run_shortcuts_800x600");
                    reached.push_back(fault.empty() ? "shortcuts" : "shortcuts: " + fault);
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_H);
                    ++m_step;
                    m_chosen = std::chrono::steady_clock::now();
                }
            } else if (std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(5)) {
                reached.push_back("no shortcut overview");
                m_step = kStillsStep;
            }
            break;
        case kShortcutsStep + 1:
            if (window->findChild<KeyboardShortcutsDialog*>() == nullptr
                || std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(5)) {
                if (window->findChild<KeyboardShortcutsDialog*>() != nullptr) {
                    reached.push_back("the overview stays open");
                }
                // The stills are looked at in the window of the side panels' shot.
                window->resize(kLayoutShots[kLayoutShotCount - 2].size);
                m_step = kStillsStep;
                m_chosen = std::chrono::steady_clock::now();
            }
            break;
        case kStillsStep:
            if (m_stills.tick(*window, reached)) {
                pressSourceKey(*window);
                m_chosen = std::chrono::steady_clock::now();
                m_step = kNoVideoStep;
            }
            break;
        case kNoVideoStep:
            // A source whose format is never rendered: the 1080p picture stays.
            if (auto* dialog = window->findChild<SourceSelectorDialog*>()) {
                dialog->searchField().setText(QString::fromLatin1(kNoVideoSource));
                const std::vector<QString> shown = dialog->shownNames();
                if (!shown.empty() && shown.front().contains(QString::fromLatin1(kNoVideoSource))) {
                    window->findChild<QPushButton*>(shown.front())->click();
                    m_chosen = std::chrono::steady_clock::now();
                    ++m_step;
                }
            } else if (std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(5)) {
                reached.push_back("no selector for the source without video");
                pressSourceKey(*window);
                m_step = 5;
            }
            break;
        case kNoVideoStep + 1: {
            const bool refused = logged("unsupported pixel format");
            std::string fault = noVideoFault(*window);
            if ((refused && fault.empty() && std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(2))
                || std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(15)) {
                if (!refused) {
                    fault = "no frame refused";
                }
                shoot(*window, "run_no_video");
                reached.push_back(fault.empty() ? "no video" : "no video: " + fault);
                pressSourceKey(*window);
                m_chosen = std::chrono::steady_clock::now();
                m_step = 5;
            }
            break;
        }
        case 5:
            if (auto* dialog = window->findChild<SourceSelectorDialog*>()) {
                dialog->findChild<QPushButton*>("stopButton")->click();
                m_chosen = std::chrono::steady_clock::now();
                ++m_step;
            } else if (std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(5)) {
                reached.push_back("no selector for the stop");
                window->close();
                m_step = 7;
            }
            break;
        case 6:
            // The stop ends each worker within its own poll bound; under load
            // both may use all of it before the line is logged.
            if (logged("All sources stopped.") || std::chrono::steady_clock::now() - m_chosen > kStopBound) {
                shoot(*window, "run_stopped");
                const std::string fault = staleMarkFault(*window, SignalState::stopped);
                reached.push_back(fault.empty() ? "stopped" : "stopped: " + fault);
                window->close();
                ++m_step;
            }
            break;
        default:
            break;
        }
    }

    static constexpr int kLayoutStep = 10;
    static_assert(kLayoutShotCount == 5, "one case of the step switch per layout shot");
    static constexpr int kShortcutsStep = 50;
    static constexpr int kNoVideoStep = 60;
    static constexpr int kStillsStep = 100;

    QTimer m_timer;
    FalseColourCheck m_falseColour;
    StillsSteps m_stills;
    int m_step = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_chosen;
};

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
    PanelsCheck panels;
    g_panelsCheck = &panels;
    // Stills of earlier runs would stand in the browser before this run's capture.
    QDir(knownFolders::documents() + "/Quarvo/stills").removeRecursively();
    Script script;
    AppEntryOptions options;
    options.installFolder = QStringLiteral(QRW_STAGE_FOLDER);
    options.showBox = [](const std::string& text, int) { ADD_FAILURE() << "start failed: " << text; };

    EXPECT_EQ(runApp(app, options), 0);
    EXPECT_THAT(script.reached, ::testing::ElementsAre("main", "listed", "false_colour", "running", "run_wide",
                                                       "run_narrow", "run_narrow_900", "run_side_panels", "run_800x600",
                                                       "shortcuts", "still shown", "no video", "stopped"));
    EXPECT_THAT(script.squareScope, ::testing::IsEmpty());
    for (const char* line :
         {"File integrity check passed.", "Initialized textures.", "Loaded settings.", "Initialization complete.",
          "(Bars 1080p59.94)", "Started Video Isolate", "Saved frame at ", "Updated reference frame at ",
          "All sources stopped.", "Disposed Textures.", "Released GPU Memory.", "Exiting..."}) {
        EXPECT_TRUE(logged(line)) << line;
    }
    EXPECT_EQ(AppLogger::instance().fatalsSinceReset(), 0);
    EXPECT_EQ(uiStateHolder().state().appState, AppState::shutdown);

    // The metadata panel, the timecode strip and the logs panel.
    EXPECT_TRUE(panels.done());
    EXPECT_THAT(panels.faults, ::testing::IsEmpty());
    g_panelsCheck = nullptr;
}

} // namespace
} // namespace qrw

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
