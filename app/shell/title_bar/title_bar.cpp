/*
 * Lays out and runs the bar of a frameless window, and holds the window actions its buttons share
 * with other callers. Two inputs drive it: a UI state change goes through rebuild, which sets the
 * visible buttons and the flags, and new source statistics go through setStatusInputs. Both end in
 * refreshTitle, which composes the text runs from the stored flags and inputs. Presses on the
 * middle part reach the bar's own mouse handlers, which move or maximise the window.
 */
#include "title_bar.h"

#include "app_style.h"
#include "build_facts.h"
#include "icon_button.h"
#include "logo_art.h"
#include "title_strip.h"
#include "ui_state_notifier.h"
#include "version_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace qrw {

namespace {

constexpr int kIconBoxWidth = 48;
constexpr double kIconOpacity = 0.8;
constexpr double kTitleOpacity = 0.5;
constexpr double kStatusOpacity = 0.2;

TextStyle barText(double opacity)
{
    return baseTextStyle().withSize(TitleBar::textSize).withColor(withOpacity(Qt::white, opacity));
}

IconButtonStyle closeButtonStyle()
{
    IconButtonStyle style = iconButtonStyle();
    style.focused = colorRedAccent;
    style.pressed = colorRedAccent;
    style.hovered = withOpacity(colorRedAccent, 0.5);
    return style;
}

IconButton* windowButton(const IconGlyph& glyph, const QString& name, const IconButtonStyle& style, QWidget* parent)
{
    auto* button = new IconButton(glyph, parent);
    button->setButtonStyle(style);
    // The bar is lower than the button style; the button keeps its width.
    button->setFixedSize(style.size, TitleBar::barHeight);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

QPixmap fadedIcon()
{
    // DestinationIn keeps the picture's own pixels and multiplies their alpha by that of the fill,
    // so at 0.8 an alpha of 200 becomes 160 and clear areas stay clear.
    QPixmap icon = logoArt::iconShadow();
    QPainter painter(&icon);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(icon.rect(), withOpacity(Qt::white, kIconOpacity));
    return icon;
}

// A window whose minimum and maximum size are equal has a fixed size; maximizeRestoreAction then
// falls through to showNormal.
bool canMaximize(const QWidget& window)
{
    return window.minimumSize() != window.maximumSize();
}

} // namespace

void minimizeAction(QWidget& window)
{
    if (!window.isMinimized()) {
        window.showMinimized();
    }
}

void maximizeRestoreAction(QWidget& window)
{
    if (canMaximize(window) && !window.isMaximized()) {
        window.showMaximized();
    } else {
        window.showNormal();
    }
}

void toggleFullscreenAction(UIStateNotifier& uiState, QWidget& window)
{
    const UIState state = uiState.toggleFullscreen();
    // Only the full-screen flag changes, so a maximised window comes back
    // maximised (showFullScreen and showNormal would both drop that).
    const Qt::WindowStates before = window.windowState() & ~Qt::WindowMinimized;
    // The minimised flag was masked out above because a window that kept it would stay minimised
    // instead of appearing in its new state.
    window.setWindowState(state.isFullscreen ? before | Qt::WindowFullScreen : before & ~Qt::WindowFullScreen);
    window.show();
}

// The version line reads m_hooks, not the moved-from parameter, so m_hooks must stay declared
// before m_version in the class.
TitleBar::TitleBar(UIStateNotifier& uiState, Hooks hooks, QWidget* parent)
    : QWidget(parent),
      m_uiState(uiState),
      m_hooks(std::move(hooks)),
      m_title(new TitleStrip(this)),
      m_version(new VersionLine(m_hooks.updates, this)),
      m_minimize(windowButton(icons::minimize, QStringLiteral("Minimize"), iconButtonStyle(), this)),
      m_maximize(windowButton(icons::maximize, QStringLiteral("Maximize"), iconButtonStyle(), this)),
      m_close(windowButton(icons::close, QStringLiteral("Close"), closeButtonStyle(), this))
{
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(fadedIcon().scaled(barHeight, barHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(kIconBoxWidth, barHeight);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(icon);
    row->addWidget(m_title, 1);
    row->addWidget(m_version);
    // Without the hook m_help stays null, which rebuild checks before it touches the button.
    if (m_hooks.helpButton) {
        m_help = m_hooks.helpButton(this);
        row->addWidget(m_help);
    }
    row->addWidget(m_minimize);
    row->addWidget(m_maximize);
    row->addWidget(m_close);

    // The window is looked up at each click, not stored, so the button acts on whichever window
    // holds the bar at that time.
    connect(m_minimize, &QAbstractButton::clicked, this, [this] { minimizeAction(*window()); });
    connect(m_maximize, &QAbstractButton::clicked, this, [this] { maximizeRestoreAction(*window()); });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.closeWindow) {
            m_hooks.closeWindow();
        } else {
            window()->close();
        }
    });

    // The first call sets the bar up for the state as it is now; the watch then passes on later
    // changes.
    rebuild(m_uiState.state());
    m_watch = m_uiState.watch([this](const UIState& state) { rebuild(state); });
}

void TitleBar::setStatusInputs(const SourceStatusInputs& inputs)
{
    if (inputs == m_inputs) {
        return;
    }
    // Inputs are stored in every phase, though the title shows them only in the main one, so the
    // status is current as soon as that phase begins.
    m_inputs = inputs;
    refreshTitle();
}

QString TitleBar::titleText() const
{
    return m_title->text();
}

void TitleBar::rebuild(const UIState& state)
{
    m_isMain = state.appState == AppState::main;
    m_movesWindow = !state.isFullscreen;
    if (m_help) {
        m_help->setVisible(m_isMain);
    }
    // The close button is left out here and stays visible in full screen.
    m_minimize->setVisible(!state.isFullscreen);
    m_maximize->setVisible(!state.isFullscreen);
    refreshTitle();
}

void TitleBar::refreshTitle()
{
    std::vector<TitleStrip::Run> runs{{QStringLiteral("Quarvo by Brellwick"), barText(kTitleOpacity)}};
    if (m_isMain) {
        runs.push_back(
            {QStringLiteral("  -  ") + QString::fromStdString(sourceSummaryText(m_inputs)) + QStringLiteral("  -  "),
             barText(kStatusOpacity)});
        // The tint follows the load: 20000 microseconds at 25 fps gives 50 / 25 = 2, which is
        // clamped to full green.
        runs.push_back({QString::fromStdString(frameStatsText(m_inputs)),
                        textMono().withSize(textSize).withColor(frameStatsColor(processingLoad(m_inputs)))});
    }
    m_title->setRuns(std::move(runs));
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorBar);
}

bool TitleBar::isMoveArea(QPoint point) const
{
    // The united rectangle spans both widgets and the space between them. The icon and the buttons
    // lie outside it.
    return m_movesWindow && m_title->geometry().united(m_version->geometry()).contains(point);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isMoveArea(event->position().toPoint())) {
        // The native handle is null until the window has been created. The platform then carries
        // out the drag, so no move events are handled here.
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The same area and button as for moving apply, so in full screen a double click does not
    // change the window.
    if (event->button() == Qt::LeftButton && isMoveArea(event->position().toPoint())) {
        maximizeRestoreAction(*window());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace qrw
