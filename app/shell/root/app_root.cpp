#include "app_root.h"

#include "app_theme.h"
#include "crash_reporter.h"
#include "loading_screen.h"
#include "resize_band.h"
#include "shortcut_dispatcher.h"
#include "shutdown_screen.h"
#include "ui_state_notifier.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLinearGradient>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace qrw {

namespace {

const QColor backgroundTopLeft{0x05, 0x05, 0x05};
const QColor backgroundBottomRight{0x0F, 0x0F, 0x0F};

// The window's rounded gradient panel over `rect`.
void paintBackground(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, backgroundTopLeft);
    gradient.setColorAt(1.0, backgroundBottomRight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect), AppRoot::cornerRadius, AppRoot::cornerRadius);
}

// A drag over selectable text selects it; such views scroll by wheel and scroll bar.
bool selectsTextByMouse(const QAbstractScrollArea& area)
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (const auto* text = qobject_cast<const QTextEdit*>(&area)) {
        flags = text->textInteractionFlags();
    } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&area)) {
        flags = plain->textInteractionFlags();
    }
    return flags.testFlag(Qt::TextSelectableByMouse);
}

// Whether a drag that starts at `at` in `area` begins over selectable text
// that lies inside it, such as the logs text in a scrolling column.
bool startsOnSelectableText(QWidget& area, QPointF at)
{
    for (QWidget* under = area.childAt(at.toPoint()); under != nullptr && under != &area;
         under = under->parentWidget()) {
        const auto* view = qobject_cast<const QAbstractScrollArea*>(under);
        if (view != nullptr && selectsTextByMouse(*view)) {
            return true;
        }
    }
    return false;
}

} // namespace

AppRoot::AppRoot(UIStateNotifier& uiState, Parts parts, QWidget* parent)
    : QWidget(parent), m_uiState(uiState), m_parts(std::move(parts)), m_column(new QVBoxLayout(this))
{
    buildAppTheme().applyTo(*this);
    setAttribute(Qt::WA_TranslucentBackground);
    // The root holds the focus until a view asks for it, so that no window
    // button starts out painted as focused.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_column->setSpacing(0);
    m_titleBar = new TitleBar(uiState, m_parts.titleBar, this);
    m_column->addWidget(m_titleBar);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_dialogs = new DialogHost(this);
    for (const Qt::Edge side : {Qt::TopEdge, Qt::BottomEdge, Qt::LeftEdge, Qt::RightEdge}) {
        m_bands.push_back(new ResizeBand(*this, side, resizeEdge));
    }
    // A dialog host raised over them for a new dialog puts them back on top.
    m_dialogs->installEventFilter(this);
    // Every scroll area of the window's views, as it first shows, can be dragged
    // with the mouse, except those whose text the mouse selects.
    qApp->installEventFilter(this);
    rebuild(uiState.state());
    m_watch = uiState.watch([this](const UIState& state) { rebuild(state); });
}

QWidget* AppRoot::screenForAppState(AppState state)
{
    switch (state) {
    case AppState::loading:
        return new LoadingScreen(m_uiState, this);
    case AppState::main:
        if (m_parts.mainScreen) {
            return m_parts.mainScreen(this);
        }
        return new QWidget(this);
    case AppState::shutdown:
        return new ShutdownScreen(m_uiState, this);
    }
    return new QWidget(this);
}

void AppRoot::rebuild(const UIState& state)
{
    m_hasResizeEdges = !state.isFullscreen;
    for (ResizeBand* band : m_bands) {
        band->setVisible(m_hasResizeEdges);
    }
    if (m_screen && state.appState == m_shownState) {
        return;
    }
    QWidget* next = screenForAppState(state.appState);
    if (m_screen) {
        // The layout hands back the old screen's item for us to delete.
        delete m_column->replaceWidget(m_screen, next);
        m_screen->hide();
        m_screen->deleteLater();
    } else {
        m_column->addWidget(next, 1);
    }
    m_screen = next;
    m_shownState = state.appState;
    m_screen->show();
    m_dialogs->raise();
    raiseBands();
}

void AppRoot::raiseBands()
{
    // Over everything, the dialogs included: the edges stay where the window ends.
    for (ResizeBand* band : m_bands) {
        band->raise();
    }
}

AppRoot::~AppRoot()
{
    qApp->removeEventFilter(this);
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialogs && event->type() == QEvent::ZOrderChange) {
        raiseBands();
    } else if (event->type() == QEvent::Show) {
        enableDragScrolling(watched);
    } else if (event->type() == QEvent::ScrollPrepare) {
        // An outer area's drag would take the press from the text: it does not start.
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        auto* viewport = qobject_cast<QWidget*>(watched);
        if (viewport != nullptr && isAncestorOf(viewport) && startsOnSelectableText(*viewport, prepare->startPos())) {
            prepare->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppRoot::enableDragScrolling(QObject* shown)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(shown);
    // Only areas inside this window; popups (a dropdown's list) keep their clicks.
    if (area == nullptr || !isAncestorOf(area) || QScroller::hasScroller(area->viewport())
        || selectsTextByMouse(*area)) {
        return;
    }
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
}

void AppRoot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (ResizeBand* band : m_bands) {
        band->place();
    }
}

void AppRoot::openSourceSelector()
{
    if (isSourceDialogOpen() || !m_parts.sourceSelector) {
        return;
    }
    crashReporter().addBreadcrumb("Opening source dialog", "ui.interaction", "info");
    // The id is known only after open() returns; the close function looks it up then.
    auto id = std::make_shared<DialogHost::DialogId>(DialogHost::noDialog);
    QWidget* content = m_parts.sourceSelector([this, id] { m_dialogs->close(*id); });
    *id = m_dialogs->open(content, [this] {
        m_sourceDialog = DialogHost::noDialog;
        crashReporter().addBreadcrumb("Closed source dialog", "ui.interaction", "info");
    });
    m_sourceDialog = *id;
}

void AppRoot::toggleSourceSelector()
{
    if (isSourceDialogOpen()) {
        m_dialogs->close(m_sourceDialog);
    } else {
        openSourceSelector();
    }
}

void AppRoot::openShortcutOverview()
{
    if (m_uiState.state().showKeyboardShortcuts || !m_parts.shortcutOverview) {
        return;
    }
    m_uiState.setShowKeyboardShortcuts(true);
    auto id = std::make_shared<DialogHost::DialogId>(DialogHost::noDialog);
    QWidget* content = m_parts.shortcutOverview([this, id] { m_dialogs->close(*id); });
    *id = m_dialogs->open(content, [this] {
        m_shortcutDialog = DialogHost::noDialog;
        m_uiState.setShowKeyboardShortcuts(false);
    });
    m_shortcutDialog = *id;
}

void AppRoot::toggleShortcutOverview()
{
    if (m_uiState.state().showKeyboardShortcuts) {
        // Only the overview this view opened; never whatever lies on top.
        if (m_shortcutDialog != DialogHost::noDialog) {
            m_dialogs->close(m_shortcutDialog);
        }
    } else {
        openShortcutOverview();
    }
}

void AppRoot::buildShortcutActions(ShortcutServices services)
{
    ShortcutRootActions actions{[this] { toggleSourceSelector(); }, [this] { toggleShortcutOverview(); },
                                [this] { toggleFullscreenAction(m_uiState, *window()); }};
    delete m_shortcuts;
    m_shortcuts = new ShortcutDispatcher(
        *this, shortcutActionMap(services, actions), [this] { return m_shownState == AppState::main; }, this);
}

void AppRoot::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // Copied unscaled only where logical pixels are whole device pixels.
    if (ratio != std::floor(ratio)) {
        paintBackground(painter, rect());
        return;
    }
    const QSize device = size() * static_cast<int>(ratio);
    if (m_background.size() != device || m_background.devicePixelRatio() != ratio) {
        m_background = QImage(device, QImage::Format_ARGB32_Premultiplied);
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter into(&m_background);
        paintBackground(into, rect());
    }
    // The window's pixels under the root are cleared (transparent), so the
    // drawing's pixels are copied rather than blended over them: the same
    // pixels. One copy a rectangle: under a clip of several rectangles the
    // painter blends in spans again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        painter.drawImage(part.topLeft(), m_background,
                          QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
}

} // namespace qrw
