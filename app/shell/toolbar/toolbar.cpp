/*
 * Builds the floating tool strip and keeps it in step with the state holders. The constructor
 * creates the widgets and subscribes to the holders; from then on their notifications run build(),
 * which rewrites the fields and visibility of the existing buttons. Button callbacks change a
 * holder rather than the button itself, so the new look comes back through that holder's
 * notification. Collapsing is a width factor from 0 to 1: build() passes the target to
 * animateTo(), and applyWidth() turns the current factor into geometry. Resetting the mask and
 * showing error notices are separate paths that use the same services.
 */
#include "toolbar.h"

#include "app_logger.h"
#include "app_settings_notifier.h"
#include "app_style.h"
#include "count_badge.h"
#include "message_bar_service.h"
#include "ndi_service.h"
#include "overlay_state.h"
#include "panel_decoration.h"
#include "shortcut_table.h"
#include "still_capture_state.h"
#include "texture_registry.h"
#include "title_bar.h"
#include "ui_state_notifier.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrw {

namespace {

namespace toolbarIcons {
inline constexpr IconGlyph splitVertical = shortcutIcons::splitVertical;
inline constexpr IconGlyph splitHorizontal = icons::splitHorizontal;
// The flip icon while the split is horizontal, and otherwise.
inline constexpr IconGlyph kFlipHorizontalSplit = shortcutIcons::splitSide;
inline constexpr IconGlyph kFlipVerticalSplit{"flipVerticalSplit", iconFamily::regular, 58925};
inline constexpr IconGlyph resetMask{"resetMask", iconFamily::regular, 61856};
inline constexpr IconGlyph kExitFullscreen{"exitFullscreen", iconFamily::regular, 59016};
} // namespace toolbarIcons

// The box behind the collapsed strip and behind the still group.
constexpr double kCollapsedBoxOpacity = 0.4;
constexpr double kStillGroupOpacity = 0.3;

// Read from the shortcut table on each call, so the key a button shows cannot differ from the
// table's entry.
ShortcutKeys keysOf(ShortcutAction action)
{
    return {shortcutEntryFor(action).activator.key};
}

// A toggle that wears its shortcut's glyph and key.
IconActionButton::Fields toggleFields(QString label, ShortcutAction action, bool active,
                                      std::function<void()> onPressed)
{
    return {.label = std::move(label),
            .onPressed = std::move(onPressed),
            .icon = shortcutEntryFor(action).icon,
            .active = active,
            .shortcutKeys = keysOf(action)};
}

// Empty both when there is no registry and when the slot has no notifier; maskResetFrameSize()
// then moves on to its next choice.
std::optional<std::pair<double, double>> registrySlotSize(int slot)
{
    TextureRegistry* registry = TextureRegistry::instance();
    TextureSlotNotifier* notifier = registry ? registry->slot(slot) : nullptr;
    if (!notifier) {
        return std::nullopt;
    }
    return notifier->read().size();
}

} // namespace

// A row of buttons on a rounded box of its own colour.
class Toolbar::GroupBox : public QWidget {
public:
    explicit GroupBox(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }
    // Hides QWidget::layout() to hand out the box layout by reference, without a cast.
    QHBoxLayout& layout() { return *m_layout; }
    void setFill(const QColor& fill)
    {
        m_fill = fill;
        update();
    }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PanelDecoration{m_fill, kRadiusLarge}.paint(painter, QRectF(rect()));
    }

private:
    QHBoxLayout* m_layout;
    // The mask group keeps this default, since build() sets a fill for the still group alone.
    QColor m_fill = Qt::transparent;
};

// The values match the members of ToolbarServices by position, so both orders must change
// together. The two members left out, toggleFullscreen and noticeHost, keep their defaults, which
// make the toolbar act on its own window.
ToolbarServices standardToolbarServices(NdiService& ndi)
{
    return {uiStateHolder(),       appSettingsHolder(),           OverlayState::instance(),
            MaskState::instance(), StillCaptureState::instance(), AppEvents::instance(),
            AppLogger::instance(), ndiMaskBroadcast(ndi),         &registrySlotSize};
}

// The two limits differ: a live slot of 1 x 1 is taken, a still slot of 1 x 1 is not. With slot 0
// at 0 x 0 and slot 1 at 1280 x 720 the result is 1280 x 720; were slot 1 at 1 x 1, it would be
// the fallback. An empty size counts like one that is too small.
MaskFrameSize maskResetFrameSize(bool texturesInitialized, std::optional<std::pair<double, double>> slot0,
                                 std::optional<std::pair<double, double>> slot1)
{
    if (!texturesInitialized) {
        return kFallbackMaskFrame;
    }
    if (slot0 && std::min(slot0->first, slot0->second) > 0) {
        return {slot0->first, slot0->second};
    }
    if (slot1 && std::min(slot1->first, slot1->second) > 1) {
        return {slot1->first, slot1->second};
    }
    return kFallbackMaskFrame;
}

// Passes the four edges, not a position and a size: 1920 x 1080 gives 640, 360, 1280, 720.
MaskState::Rect centreThird(const MaskFrameSize& frame)
{
    const double left = frame.width / 3.0;
    const double top = frame.height / 3.0;
    return {left, top, left + frame.width / 3.0, top + frame.height / 3.0};
}

// The widgets must exist before the first build(), which writes to all of them, and the width
// factors must be set before it too. The subscriptions capture this and are undone in the
// destructor.
Toolbar::Toolbar(std::function<void()> onSelectSource, std::function<void()> onCaptureStill, ToolbarServices services,
                 QWidget* parent)
    : QWidget(parent),
      m_onSelectSource(std::move(onSelectSource)),
      m_onCaptureStill(std::move(onCaptureStill)),
      m_services(std::move(services))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Makes a parent layout keep to sizeHint(), which follows the row's current width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // Keeps the layout from setting size limits on the toolbar, whose size comes from sizeHint()
    // through adjustSize() and has to shrink during a collapse.
    strip->setSizeConstraint(QLayout::SetNoConstraint);
    m_collapse = new IconActionButton({}, this);
    strip->addWidget(m_collapse, 0, Qt::AlignVCenter);
    // The row keeps its full width inside this narrower parent, so a collapse cuts it off from the
    // right instead of squeezing the buttons.
    m_clip = new QWidget(this);
    m_clip->setFixedHeight(kRowHeight);
    strip->addWidget(m_clip, 0, Qt::AlignVCenter);
    m_row = new QWidget(m_clip);
    buildButtonRow();
    // The clip's width is a share of the row's, so it has to follow when the row changes size;
    // eventFilter() does that.
    m_row->installEventFilter(this);

    // Both factors start at the stored state, so animateTo() finds nothing to do in the first
    // build() and the toolbar appears at its final width without an animation.
    m_widthFactor = m_targetFactor = m_services.uiState.state().isToolbarExpanded ? 1.0 : 0.0;
    m_widthAnimation.setDuration(static_cast<int>(kCollapseDuration.count()));
    m_widthAnimation.setEasingCurve(sizeAnimationCurve());
    connect(&m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_widthFactor = value.toDouble();
        applyWidth();
    });

    // Ignores the state it is handed, because build() reads all the holders itself; the generic
    // parameter lets one lambda serve both state types.
    const auto rebuild = [this](const auto&) { build(); };
    m_watches.push_back(m_services.uiState.watch(rebuild));
    m_watches.push_back(m_services.settings.watch(rebuild));
    m_overlayListener = m_services.overlay.listen([this] { build(); });
    m_maskListener = m_services.mask.listen([this] { build(); });
    m_stillsListener = m_services.stills.listen([this] { build(); });
    m_errorLogged = m_services.events.errorLogged.subscribe([this](const NoArgs&) {
        // A hidden toolbar catches up when it is shown again.
        if (isVisible()) {
            build();
        }
    });
    // The logs panel resets the counters after its state has changed.
    m_countersReset = m_services.events.logCountersReset.subscribe([this](const NoArgs&) { build(); });
    // Unlike the error count, this does not depend on the toolbar being visible: the notice
    // appears in the host view.
    m_errorNotice =
        m_services.events.errorNotice.subscribe([this](const ErrorNoticeArgs& notice) { showErrorNotice(notice); });
    build();
}

// The handlers capture this, so they are removed before the members they use go away. The
// constructor filled every handler id, which is why they are dereferenced without a check. The
// animation stops first, as its steps call applyWidth().
Toolbar::~Toolbar()
{
    m_widthAnimation.stop();
    m_watches.clear();
    m_services.overlay.unlisten(*m_overlayListener);
    m_services.mask.unlisten(*m_maskListener);
    m_services.stills.unlisten(*m_stillsListener);
    m_services.events.errorLogged.unsubscribe(*m_errorLogged);
    m_services.events.errorNotice.unsubscribe(*m_errorNotice);
    m_services.events.logCountersReset.unsubscribe(*m_countersReset);
}

// The enum value is the index, so m_buttons is in enum order whatever order the buttons are
// created in.
IconActionButton* Toolbar::addButton(ToolbarButton which, QWidget* parent)
{
    auto* created = new IconActionButton({}, parent);
    m_buttons[static_cast<std::size_t>(which)] = created;
    return created;
}

// Adds the buttons in the order of ToolbarButton, which shownLabels() relies on to read left to
// right; a button moved here has to move in the enum as well. Every enum value needs its button,
// because button() dereferences the entry without a check.
void Toolbar::buildButtonRow()
{
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row takes the size its layout asks for, so hiding a button narrows the row and causes
    // the Resize that eventFilter() waits for.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(addButton(ToolbarButton::selectSource, m_row));

    m_stillGroup = new GroupBox(m_row);
    for (ToolbarButton which : {ToolbarButton::captureStill, ToolbarButton::frameBrowser, ToolbarButton::disableOverlay,
                                ToolbarButton::splitDirection, ToolbarButton::flipSide}) {
        m_stillGroup->layout().addWidget(addButton(which, m_stillGroup));
    }
    row->addWidget(m_stillGroup);

    m_maskGroup = new GroupBox(m_row);
    m_maskGroup->layout().addWidget(addButton(ToolbarButton::mask, m_maskGroup));
    m_maskGroup->layout().addWidget(addButton(ToolbarButton::resetMask, m_maskGroup));
    row->addWidget(m_maskGroup);

    for (ToolbarButton which : {ToolbarButton::alphaGrid, ToolbarButton::falseColor, ToolbarButton::timecode,
                                ToolbarButton::metadata, ToolbarButton::colorFilter, ToolbarButton::settings}) {
        row->addWidget(addButton(which, m_row));
    }
    // Made without a parent because it is handed to the badge, and the badge is what goes into the
    // row.
    IconActionButton* logs = addButton(ToolbarButton::logs, nullptr);
    m_logsBadge = new CountBadge(logs, 0, false, m_row);
    row->addWidget(m_logsBadge);
    row->addWidget(addButton(ToolbarButton::fullscreen, m_row));
}

// Hidden buttons get their fields too, so a button is up to date at the moment it appears.
void Toolbar::setButton(ToolbarButton which, IconActionButton::Fields fields, bool shown)
{
    IconActionButton& target = button(which);
    target.setFields(std::move(fields));
    // The badge is the row's item for the logs button; hiding the button alone would leave the
    // badge in the row.
    QWidget& item = which == ToolbarButton::logs ? static_cast<QWidget&>(*m_logsBadge) : target;
    item.setVisible(shown);
}

// Updates the buttons first, then settles the layouts, then sets the width, since applyWidth()
// measures the finished row. The callbacks capture the holders and not the values read here, so a
// press acts on the state at that moment rather than at the last build.
void Toolbar::build()
{
    const UIState& ui = m_services.uiState.state();
    const AppSettings& settings = m_services.settings.state();
    OverlayState& overlay = m_services.overlay;
    UIStateNotifier& uiState = m_services.uiState;
    const bool overlayOn = overlay.active();
    // The split direction and the side mean something only in a split mode. With an active overlay
    // in opacity mode, Disable Overlay shows while the two split buttons stay hidden.
    const bool splitShown = overlayOn && overlay.mode() != OverlayMode::opacity;
    const bool horizontal = overlay.mode() == OverlayMode::splitHorizontal;

    m_collapse->setFields({.label = QStringLiteral("Toggle Toolbar"),
                           .onPressed = [&uiState] { uiState.toggleToolbar(); },
                           .icon = ui.isToolbarExpanded ? icons::toolbarCollapse : icons::toolbarExpand,
                           .shortcutKeys = keysOf(ShortcutAction::toggleToolbar)});

    setButton(ToolbarButton::selectSource,
              {.label = QStringLiteral("Select Source"),
               .onPressed =
                   [this] {
                       // With an empty callback the button still shows, and a press does nothing.
                       if (m_onSelectSource) {
                           m_onSelectSource();
                       }
                   },
               .icon = shortcutIcons::sourceSelector,
               .shortcutKeys = keysOf(ShortcutAction::openSourceSelector)},
              true);
    setButton(ToolbarButton::captureStill,
              {.label = QStringLiteral("Save Reference Frame"),
               .onPressed =
                   [this] {
                       if (m_onCaptureStill) {
                           m_onCaptureStill();
                       }
                   },
               .icon = shortcutIcons::captureStill,
               .shortcutKeys = keysOf(ShortcutAction::captureStill),
               .busy = m_services.stills.busy()},
              true);
    setButton(ToolbarButton::frameBrowser,
              {.label = (ui.showFrameBrowser ? QStringLiteral("Close") : QStringLiteral("Open"))
                        + QStringLiteral(" Reference Frame Browser"),
               .onPressed = [&uiState] { uiState.toggleFrameBrowser(); },
               .icon = shortcutIcons::stillsBrowser,
               .active = ui.showFrameBrowser,
               .shortcutKeys = keysOf(ShortcutAction::toggleStillsBrowser)},
              true);
    // The active look can be constant, because the button shows only while an overlay is on.
    setButton(ToolbarButton::disableOverlay,
              {.label = QStringLiteral("Disable Overlay"),
               .onPressed = [&overlay] { overlay.setActive(false); },
               .icon = shortcutIcons::disableOverlay,
               .active = true,
               .shortcutKeys = keysOf(ShortcutAction::disableStillOverlay),
               .highlightColor = kErrorRed},
              overlayOn);
    // The split button names the mode a press switches to.
    setButton(ToolbarButton::splitDirection,
              {.label = horizontal ? QStringLiteral("Split Vertical") : QStringLiteral("Split Horizontal"),
               .onPressed = [&overlay] { overlay.setMode(toolbarSplitToggle(overlay.mode())); },
               .icon = horizontal ? toolbarIcons::splitVertical : toolbarIcons::splitHorizontal,
               .shortcutKeys = keysOf(ShortcutAction::toggleSplitDirection)},
              splitShown);
    setButton(ToolbarButton::flipSide,
              {.label = QStringLiteral("Flip Overlay Side"),
               .onPressed = [&overlay] { overlay.setSideFlipped(!overlay.sideFlipped()); },
               .icon = horizontal ? toolbarIcons::kFlipHorizontalSplit : toolbarIcons::kFlipVerticalSplit,
               .shortcutKeys = keysOf(ShortcutAction::toggleSplitSide)},
              splitShown);
    setButton(
        ToolbarButton::mask,
        {.label = QStringLiteral("Toggle Rectangle Mask"),
         .onPressed = [this] { toggleMaskAndBroadcast(m_services.mask, m_services.broadcastMask, m_services.events); },
         .icon = shortcutIcons::mask,
         .active = m_services.mask.active(),
         .shortcutKeys = keysOf(ShortcutAction::toggleMask)},
        true);
    // The one button without shortcut keys.
    setButton(
        ToolbarButton::resetMask,
        {.label = QStringLiteral("Reset Mask"), .onPressed = [this] { resetMask(); }, .icon = toolbarIcons::resetMask},
        m_services.mask.active());
    setButton(ToolbarButton::alphaGrid,
              toggleFields(QStringLiteral("Toggle Alpha Grid"), ShortcutAction::toggleAlphaGrid, overlay.alphaGrid(),
                           [&overlay] { overlay.toggleAlphaGrid(); }),
              true);
    setButton(ToolbarButton::falseColor,
              toggleFields(QStringLiteral("Toggle False Color"), ShortcutAction::toggleFalseColor, overlay.falseColor(),
                           [&overlay] { overlay.toggleFalseColor(); }),
              true);
    setButton(ToolbarButton::timecode,
              toggleFields(QStringLiteral("Toggle Timecode"), ShortcutAction::toggleTimecode, ui.showTimecode,
                           [&uiState] { uiState.toggleTimecode(); }),
              true);
    setButton(ToolbarButton::metadata,
              toggleFields(QStringLiteral("Toggle Metadata"), ShortcutAction::toggleMetadata, ui.showMetadata,
                           [&uiState] { uiState.toggleMetadata(); }),
              true);
    // The active look follows the menu being open, not a filter being applied. The icon colour
    // below covers the latter, so either can show without the other.
    IconActionButton::Fields filter =
        toggleFields(QStringLiteral("Toggle Color Filter Menu"), ShortcutAction::toggleColorFilterMenu,
                     ui.showFilterMenu, [&uiState] { uiState.toggleFilterMenu(); });
    // Amber says the picture is altered by a LUT or a filter.
    if (settings.lutEnabled || settings.colorFilterEnabled) {
        filter.iconColor = kFilterOnColor;
    }
    setButton(ToolbarButton::colorFilter, std::move(filter), true);
    setButton(ToolbarButton::settings,
              toggleFields(QStringLiteral("Toggle Settings"), ShortcutAction::toggleSettings, ui.showSettings,
                           [&uiState] { uiState.toggleSettings(); }),
              true);
    setButton(ToolbarButton::logs,
              toggleFields(QStringLiteral("Toggle Logs"), ShortcutAction::toggleLogs, ui.showLogs,
                           [&uiState] { uiState.toggleLogs(); }),
              settings.enableLogging);
    // The sum is capped in 64 bits before it is narrowed for the badge: 3,000,000,000 errors show
    // as 2,147,483,647 instead of wrapping to a negative count.
    const std::int64_t errors = m_services.logger.errorsSinceReset() + m_services.logger.fatalsSinceReset();
    m_logsBadge->setCount(static_cast<int>(std::min<std::int64_t>(errors, std::numeric_limits<int>::max())));
    m_logsBadge->setBadgeEnabled(errors > 0);
    setButton(ToolbarButton::fullscreen,
              {.label = QStringLiteral("Toggle Fullscreen"),
               .onPressed =
                   [this] {
                       if (m_services.toggleFullscreen) {
                           m_services.toggleFullscreen();
                       } else {
                           // window() is asked at the press, so a toolbar that was moved to
                           // another window acts on the one it is in now.
                           toggleFullscreenAction(m_services.uiState, *window());
                       }
                   },
               .icon = ui.isFullscreen ? toolbarIcons::kExitFullscreen : shortcutIcons::fullscreen,
               .active = ui.isFullscreen,
               .shortcutKeys = keysOf(ShortcutAction::toggleFullscreen)},
              true);

    m_stillGroup->setFill(withOpacity(overlayOn ? colorDeepBlue : colorPanel, kStillGroupOpacity));
    // The row's width is needed now, not after the next layout pass.
    m_stillGroup->layout().activate();
    // The groups settle before the row, whose size is made up of theirs.
    m_maskGroup->layout().activate();
    m_row->layout()->activate();
    animateTo(ui.isToolbarExpanded ? 1.0 : 0.0);
    // Needed even when no animation starts, since the row may have gained or lost buttons above.
    applyWidth();
    update();
}

// Compares with the target and not with the current factor, so a build() during the animation does
// not restart it. Exact comparison works because build() passes just 0.0 or 1.0.
void Toolbar::animateTo(double factor)
{
    if (factor == m_targetFactor) {
        return;
    }
    m_targetFactor = factor;
    // The focus leaves a row that goes away for the button that brings it back.
    if (factor == 0.0 && m_row->isAncestorOf(QApplication::focusWidget())) {
        m_collapse->setFocus(Qt::OtherFocusReason);
    }
    m_widthAnimation.stop();
    // From where the row is now, so a change mid-way turns back smoothly.
    m_widthAnimation.setStartValue(m_widthFactor);
    // The duration does not shrink with the distance: turning back at 0.4 takes the full 100 ms to
    // reach 1.
    m_widthAnimation.setEndValue(factor);
    m_widthAnimation.start();
}

// A row 600 pixels wide at factor 0.25 gives 150. The clip and sizeHint() both use this value, so
// they agree at every step of the animation.
int Toolbar::rowWidth() const
{
    return static_cast<int>(std::lround(m_widthFactor * m_row->width()));
}

void Toolbar::applyWidth()
{
    // A collapsed row is out of the focus chain.
    m_row->setVisible(m_widthFactor > 0.0);
    // Centres the row vertically: a row 37 pixels high in the 45 pixel strip starts at 4.
    m_row->move(0, (kRowHeight - m_row->height()) / 2);
    m_clip->setFixedWidth(rowWidth());
    // sizeHint() has just changed with the row width. This tells a parent layout to ask again, and
    // adjustSize() resizes the toolbar where no layout does.
    updateGeometry();
    adjustSize();
}

QSize Toolbar::sizeHint() const
{
    return {m_collapse->sizeHint().width() + rowWidth(), kRowHeight};
}

// isHidden() reports what setButton() chose for the item itself. isVisible() would also be false
// for every button while the row is collapsed or the window is not shown.
bool Toolbar::isShown(ToolbarButton which) const
{
    const QWidget& item = which == ToolbarButton::logs ? static_cast<const QWidget&>(*m_logsBadge) : button(which);
    return !item.isHidden();
}

std::vector<QString> Toolbar::shownLabels() const
{
    std::vector<QString> labels;
    for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
        if (isShown(static_cast<ToolbarButton>(i))) {
            labels.push_back(m_buttons[i]->fields().label);
        }
    }
    return labels;
}

// Follows the stored state, not the animated factor, so the box appears as soon as a collapse
// begins and goes as soon as an expansion begins.
QColor Toolbar::boxColor() const
{
    return m_services.uiState.state().isToolbarExpanded ? QColor(Qt::transparent)
                                                        : withOpacity(colorPanel, kCollapsedBoxOpacity);
}

QColor Toolbar::stillGroupColor() const
{
    return m_stillGroup->fill();
}

// Stores the new rectangle first, then broadcasts it, and last announces the changed render
// parameters, so that handlers of that event find the new mask in place.
void Toolbar::resetMask()
{
    const bool initialized = m_services.uiState.state().texturesInitialized;
    const SlotSizeReader& size = m_services.slotSize;
    // A missing reader gives the same result as an unregistered slot, which leads to the fallback
    // frame.
    const auto slotSize = [&size](int slot) { return size ? size(slot) : std::nullopt; };
    const MaskFrameSize frame = maskResetFrameSize(initialized, slotSize(TextureRegistry::kPictureSlot),
                                                   slotSize(TextureRegistry::kPictureSlot + 1));
    MaskState& mask = m_services.mask;
    mask.setRect(centreThird(frame));
    // The rectangle is read back from the holder, so what goes out is what the holder kept. It is
    // sent even while the mask is off, with the active flag false.
    if (m_services.broadcastMask) {
        m_services.broadcastMask(maskRectOf(mask.rect()), mask.active());
    }
    m_services.events.renderParametersChanged.broadcast();
}

// The host's one service takes the notice, so notices for the same view queue there. The action
// captures the UI state holder and not the toolbar, so it does not need the toolbar to be alive
// when pressed.
void Toolbar::showErrorNotice(const ErrorNoticeArgs& notice)
{
    QWidget& host = m_services.noticeHost ? *m_services.noticeHost : *window();
    UIStateNotifier& uiState = m_services.uiState;
    MessageBarService::of(host).show({.text = QString::fromStdString(notice.message),
                                      .background = kErrorRed,
                                      .width = kNoticeWidth,
                                      .radius = kNoticeRadius,
                                      .duration = kNoticeDuration,
                                      .actionLabel = kOpenLogs,
                                      .onAction = [&uiState] { uiState.toggleLogs(true); }});
}

void Toolbar::paintEvent(QPaintEvent*)
{
    const QColor color = boxColor();
    if (color.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    PanelDecoration{color, kRadiusLarge}.paint(painter, QRectF(rect()));
}

// Catches changes of the row's width that come from its own layout, outside build(). The event is
// passed on, so the row still handles it.
bool Toolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_row && event->type() == QEvent::Resize) {
        applyWidth();
    }
    return QWidget::eventFilter(watched, event);
}

// The errorLogged handler skips a hidden toolbar, so the count is read again here.
void Toolbar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    build();
}

} // namespace qrw
