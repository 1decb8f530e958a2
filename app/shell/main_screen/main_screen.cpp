/*
 * Builds the screen's widgets from factories, then drives them in two ways: state changes open and
 * close the strips, and geometry events place the grid. The constructor fills in missing
 * factories, builds the picture column and the side panel area inside one upper row, and registers
 * its watches last. A notification runs applyFlags, which only tells the strips which end to head
 * for; they animate there and ask for layout as their sizes change. Qt layouts arrange the inside
 * of the upper row, while layOut computes the geometry of the screen's direct children by hand.
 */
#include "main_screen.h"

#include "app_settings_notifier.h"
#include "placeholder_view.h"
#include "toolbar_strip.h"
#include "ui_state_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

// The waveform slot's box and the square scope's canvas, for the stand-ins.
constexpr double kWaveformSlotAspect = 600.0 / 306.0;
constexpr int kSquareScopeCanvas = 276;
constexpr int kTimecodeStripHeight = 50;

// Name, size and aspect are captured by value, so the returned factory can still be called after
// the arguments are gone.
MainScreenViews::Factory placeholder(const QString& name, QSize size, double aspect = 0.0)
{
    return
        [name, size, aspect](QWidget* parent) -> QWidget* { return new PlaceholderView(name, size, aspect, parent); };
}

// Every view that has no factory yet gets its stand-in.
void fillPlaceholders(MainScreenViews& views)
{
    const auto fill = [](MainScreenViews::Factory& factory, MainScreenViews::Factory stand) {
        if (!factory) {
            factory = std::move(stand);
        }
    };
    fill(views.picture, placeholder(QStringLiteral("Picture"), {640, 360}));
    fill(views.toolbar, placeholder(QStringLiteral("Toolbar"), {300, 45}));
    fill(views.squareScope, placeholder(QStringLiteral("Square scope"), {kSquareScopeCanvas, kSquareScopeCanvas}, 1.0));
    // The panels' heights are their own; these only give the stand-ins a plausible one.
    fill(views.settingsPanel, placeholder(QStringLiteral("Settings"), {sidePanelWidth(SidePanel::settings), 420}));
    fill(views.colorFilterMenu,
         placeholder(QStringLiteral("Colour filter"), {sidePanelWidth(SidePanel::colorFilterMenu), 360}));
    fill(views.metadataPanel, placeholder(QStringLiteral("Metadata"), {sidePanelWidth(SidePanel::metadata), 320}));
    fill(views.logsPanel, placeholder(QStringLiteral("Logs"), {sidePanelWidth(SidePanel::logs), 420}));
    fill(views.timecode, placeholder(QStringLiteral("Timecode"), {0, kTimecodeStripHeight}));
    fill(views.stillsBrowser, placeholder(QStringLiteral("Stills browser"), {0, MainScreen::stillsBrowserHeight}));
    fill(views.cubeDropOverlay, [](QWidget* parent) -> QWidget* {
        // Shows nothing until the drop target is built; never takes a click.
        auto* overlay = new QWidget(parent);
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->hide();
        return overlay;
    });
    // This factory also takes the slot number, so its type does not fit fill. Slots count from 0
    // but titles from 1: slot 0 is titled "Waveform 1".
    if (!views.waveformSlot) {
        views.waveformSlot = [](int slot, QWidget* parent) -> QWidget* {
            return new PlaceholderView(QStringLiteral("Waveform %1").arg(slot + 1), {600, 306}, kWaveformSlotAspect,
                                       parent);
        };
    }
}

// A column without margins or gaps.
QVBoxLayout* tightColumn(QWidget* owner)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Keeps the expanded floating toolbar off what lies below it.
AnimatedStrip* newToolbarSpacer(bool expanded, const QString& name, QWidget* parent)
{
    // With no content the strip is an empty box whose height follows its progress: half open, it
    // asks for 25 of the 50 pixels. Nothing in it can hold the focus, so it gets no fallback.
    auto* spacer = new AnimatedStrip(nullptr, {.contentHeight = MainScreen::toolbarSpacerHeight}, expanded, parent);
    spacer->setObjectName(name);
    return spacer;
}

// A name the view gave itself is kept, so a look-up by the default name finds only views that came
// without one.
void nameIfUnnamed(QWidget* widget, const QString& name)
{
    if (widget->objectName().isEmpty()) {
        widget->setObjectName(name);
    }
}

} // namespace

MainScreen::MainScreen(UIStateNotifier& uiState, AppSettingsNotifier& settings, MainScreenViews views, QWidget* parent)
    : QWidget(parent), m_uiState(uiState), m_settings(settings)
{
    setObjectName(QStringLiteral("mainScreen"));
    // Has to precede the build steps: they call the factories unchecked, and calling an empty
    // std::function throws.
    fillPlaceholders(views);
    // Bottom to top: the grid, the toolbar strip, the drop overlay.
    m_upperRow = new QWidget(this);
    auto* upper = new QHBoxLayout(m_upperRow);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    buildPictureColumn(views, m_upperRow);
    upper->addWidget(m_pictureColumn, 1);
    m_sideArea = buildSidePanelArea(views, m_upperRow);
    upper->addWidget(m_sideArea, 0);

    // The scope and the slots are direct children of the screen and belong to no Qt layout; layOut
    // alone gives them their geometry.
    m_squareScope = views.squareScope(this);
    nameIfUnnamed(m_squareScope, QStringLiteral("squareScope"));
    for (int slot = 0; slot < waveformSlotCount; ++slot) {
        m_slots[slot] = views.waveformSlot(slot, this);
        nameIfUnnamed(m_slots[slot], QStringLiteral("waveformSlot%1").arg(slot));
    }

    m_toolbarStrip = new ToolbarStrip(views.toolbar(this), this);
    m_dropOverlay = views.cubeDropOverlay(this);
    nameIfUnnamed(m_dropOverlay, QStringLiteral("cubeDropOverlay"));
    m_toolbarStrip->raise();
    m_dropOverlay->raise();

    // Registered after the whole tree is built, because applyFlags dereferences the strips and the
    // side column without a null check.
    m_uiWatch = m_uiState.watch([this](const UIState&) { applyFlags(); });
    m_settingsWatch = m_settings.watch([this](const AppSettings&) { applyFlags(); });
}

void MainScreen::buildPictureColumn(MainScreenViews& views, QWidget* parent)
{
    // The strips take their first flags from the current state, so they start fully open or closed
    // instead of animating at startup.
    const UIState& ui = m_uiState.state();
    m_pictureColumn = new QWidget(parent);
    m_pictureColumn->setObjectName(QStringLiteral("pictureColumn"));
    m_pictureColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pictureColumn->setMinimumWidth(kMinimumPictureColumnWidth);
    QVBoxLayout* column = tightColumn(m_pictureColumn);
    m_toolbarSpacer = newToolbarSpacer(ui.isToolbarExpanded, QStringLiteral("toolbarSpacer"), m_pictureColumn);
    // The content is created without a parent because AnimatedStrip reparents it. With no
    // contentHeight the strip uses the content's own height; centred, a content 50 high in a strip
    // 25 high sits at top -12, cut at both ends.
    m_timecodeStrip = new AnimatedStrip(views.timecode(nullptr), {.centred = true}, ui.showTimecode, m_pictureColumn);
    m_timecodeStrip->setObjectName(QStringLiteral("timecodeStrip"));
    m_picture = views.picture(m_pictureColumn);
    nameIfUnnamed(m_picture, QStringLiteral("pictureView"));
    m_stillsStrip = new AnimatedStrip(views.stillsBrowser(nullptr), {.contentHeight = stillsBrowserHeight},
                                      ui.showFrameBrowser, m_pictureColumn);
    m_stillsStrip->setObjectName(QStringLiteral("stillsBrowserStrip"));
    for (AnimatedStrip* strip : {m_timecodeStrip, m_stillsStrip}) {
        strip->setFocusFallback(this);
    }
    column->addWidget(m_toolbarSpacer);
    column->addWidget(m_timecodeStrip);
    // The only stretch in the column: the picture takes the height the strips leave and gives it
    // back as they grow.
    column->addWidget(m_picture, 1);
    column->addWidget(m_stillsStrip);
}

QWidget* MainScreen::buildSidePanelArea(MainScreenViews& views, QWidget* parent)
{
    const UIState& ui = m_uiState.state();
    // The same condition as in applyFlags; if the two differed, the panel would start in one state
    // and jump to the other at the next notification.
    const bool logsShown = ui.showLogs && m_settings.state().enableLogging;
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("sidePanelArea"));
    area->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QVBoxLayout* column = tightColumn(area);
    // Above the scrolled column, so a scrolled panel never slides under the toolbar either.
    m_sideToolbarSpacer = newToolbarSpacer(ui.isToolbarExpanded, QStringLiteral("sidePanelToolbarSpacer"), area);
    // Views and flags are matched by position, so both lists must keep the same panel order.
    m_sideColumn = new SidePanelColumn({views.settingsPanel(nullptr), views.colorFilterMenu(nullptr),
                                        views.metadataPanel(nullptr), views.logsPanel(nullptr)},
                                       {ui.showSettings, ui.showFilterMenu, ui.showMetadata, logsShown}, area);
    m_sideColumn->setFocusFallback(this);
    // Its newest entries stay in sight without scrolling the column.
    m_sideColumn->fitToVisibleHeight(SidePanel::logs);
    column->addWidget(m_sideToolbarSpacer);
    column->addWidget(m_sideColumn, 1);
    return area;
}

// Sets every strip from the full state, whichever notifier fired. That is cheap, since setShown
// returns at once for an unchanged flag, and the logs panel needs it because it depends on both
// notifiers.
void MainScreen::applyFlags()
{
    const UIState& ui = m_uiState.state();
    m_toolbarSpacer->setShown(ui.isToolbarExpanded);
    m_sideToolbarSpacer->setShown(ui.isToolbarExpanded);
    m_timecodeStrip->setShown(ui.showTimecode);
    m_stillsStrip->setShown(ui.showFrameBrowser);
    m_sideColumn->strip(SidePanel::settings).setShown(ui.showSettings);
    m_sideColumn->strip(SidePanel::colorFilterMenu).setShown(ui.showFilterMenu);
    m_sideColumn->strip(SidePanel::metadata).setShown(ui.showMetadata);
    m_sideColumn->strip(SidePanel::logs).setShown(ui.showLogs && m_settings.state().enableLogging);
}

bool MainScreen::event(QEvent* event)
{
    // A cell that asks for another height, a scope tile's header for one.
    if (event->type() == QEvent::LayoutRequest) {
        // The screen has no layout of its own to react to a child's new size hint, so the request
        // is answered here.
        layOut();
    }
    return QWidget::event(event);
}

void MainScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// layOut dereferences the result unchecked, so each cell a plan can contain needs a case here.
QWidget* MainScreen::cellWidget(GridCell cell) const
{
    switch (cell) {
    case GridCell::pictureAndPanels:
        return m_upperRow;
    case GridCell::squareScope:
        return m_squareScope;
    case GridCell::waveformSlot0:
        return m_slots[0];
    case GridCell::waveformSlot1:
        return m_slots[1];
    case GridCell::waveformSlot2:
        return m_slots[2];
    }
    return nullptr;
}

void MainScreen::layOut()
{
    const ScopeGridPlan plan = planScopeGrid(width(), height());
    m_narrow = plan.narrow;
    // Cell edges are rounded once, so neighbours meet without a gap.
    const auto left = [](const GridSpan& span) { return static_cast<int>(std::lround(span.x)); };
    // The width is the difference of two rounded edges, not a rounded width. Spans of 100.5 at 0
    // and at 100.5 become 0 to 101 and 101 to 201, so the second starts exactly where the first
    // ends.
    const auto widthOf = [&](const GridSpan& span) {
        return static_cast<int>(std::lround(span.x + span.width)) - left(span);
    };
    // The lower rows are measured first, each as high as its tallest cell, because the upper row
    // gets what remains.
    std::vector<int> rowHeights;
    int lowerHeight = 0;
    for (const auto& row : plan.lowerRows) {
        int tallest = 0;
        for (const GridSpan& span : row) {
            tallest = std::max(tallest, naturalHeight(*cellWidget(span.cell), widthOf(span)));
        }
        rowHeights.push_back(tallest);
        lowerHeight += tallest;
    }
    // A height of 700 with 306 below leaves 394. If the lower rows need more than the screen has,
    // the upper row drops to 0 and they run past the bottom edge.
    const int upperHeight = std::max(0, height() - lowerHeight);
    int partWidth = 0;
    for (const GridSpan& span : plan.upperRow) {
        int cellWidth = widthOf(span);
        if (span.cell == GridCell::pictureAndPanels) {
            // Taken before the cell is widened below, since the toolbar is fitted to the planned
            // width.
            partWidth = cellWidth;
            // Shown panels too wide to leave the picture its least width lie
            // over the cells to their right (the square scope), up to the
            // screen's edge, rather than narrow the picture; beyond the edge
            // they narrow.
            m_sideColumn->setWidthLimit(std::max(0, width() - left(span) - kMinimumPictureColumnWidth));
            const int wanted = kMinimumPictureColumnWidth + m_sideArea->sizeHint().width();
            // For a planned 700 and a wanted 900, the cell gets 900 if 1000 remain up to the
            // screen's edge, but 800 if only 800 do. It never becomes narrower than planned.
            cellWidth = std::max(cellWidth, std::min(wanted, width() - left(span)));
        }
        cellWidget(span.cell)->setGeometry(left(span), 0, cellWidth, upperHeight);
    }
    // A widened upper row overlaps the square scope and has to lie above it. This also puts it
    // above the toolbar and the overlay, hence the two raises at the end.
    m_upperRow->raise();
    int top = upperHeight;
    for (std::size_t row = 0; row < plan.lowerRows.size(); ++row) {
        for (const GridSpan& span : plan.lowerRows[row]) {
            QWidget* widget = cellWidget(span.cell);
            // The cap keeps a cell inside its row even if it now asks for more than when the row
            // was measured. Lower cells are centred: one 276 high in a row of 306 starts 15 below
            // the row's top.
            const int cellHeight = std::min(naturalHeight(*widget, widthOf(span)), rowHeights[row]);
            widget->setGeometry(left(span), top + (rowHeights[row] - cellHeight) / 2, widthOf(span), cellHeight);
        }
        top += rowHeights[row];
    }
    // Over the picture and the side panels only: in the wide layout the square
    // scope's header lies to their right, and a wider toolbar scrolls.
    m_toolbarStrip->fitInto(partWidth);
    m_toolbarStrip->move(0, 0);
    m_dropOverlay->setGeometry(rect());
    m_toolbarStrip->raise();
    m_dropOverlay->raise();
}

} // namespace qrw
