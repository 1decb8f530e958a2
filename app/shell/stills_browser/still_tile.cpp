/*
 * Draws one still as a clickable, focusable tile with two small buttons over its thumbnail.
 * Changes of the selection or of the overlay both end in refresh(), which works out m_selected
 * anew, shows or hides the buttons and asks for a repaint. The tile does not change the selection
 * itself: clicks and keys call the supplied actions, and the new look comes back through the
 * watch. Empty actions are allowed and do nothing.
 */
#include "still_tile.h"

#include "app_style.h"
#include "icon_button.h"
#include "overlay_state.h"
#include "still_thumbnail.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qrw {

namespace {

constexpr int kActionIconSize = 20;
constexpr double kActionPlateOpacity = 0.7;
// The installed Material Icons font numbers its glyphs by meaning: its "close".
constexpr IconGlyph kClearIcon = icons::close;
constexpr IconGlyph kExportIcon{"exportStill", iconFamily::regular, 59978};

IconButton* actionButton(const IconGlyph& glyph, QWidget* parent)
{
    auto* button = new IconButton(glyph, parent);
    button->setIconPixelSize(kActionIconSize);
    IconButtonStyle style = iconButtonStyle();
    // A 20 px icon on a 24 px plate leaves 2 px on each side.
    style.size = kActionIconSize + 4;
    style.radius = kRadiusSmall;
    // White on a dark plate reads on the white end of a thumbnail as on its black one.
    style.rest = withOpacity(Qt::black, kActionPlateOpacity);
    button->setButtonStyle(style);
    button->setIconColor(Qt::white);
    button->setStyleSheet({});
    return button;
}

} // namespace

StillTile::StillTile(StillEntryPtr entry, Actions actions, QWidget* parent)
    : QWidget(parent),
      m_entry(std::move(entry)),
      m_actions(std::move(actions)),
      m_thumbnail(new StillThumbnail(m_entry, this)),
      m_clear(actionButton(kClearIcon, this)),
      m_export(actionButton(kExportIcon, this))
{
    // Tab reaches the tile, but a click does not give it the focus, so clicking leaves no focus
    // colour behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_actions.clear) {
            m_actions.clear();
        }
    });
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (m_actions.exportStill) {
            m_actions.exportStill();
        }
    });
    m_selectionWatch = selectedStillState().watch([this](const StillEntryPtr&) { refresh(); });
    m_overlayListener = OverlayState::instance().listen([this] { refresh(); });
    // Gives the tile its right look from the start, as a still may already be selected when the
    // tile is built.
    refresh();
}

StillTile::~StillTile()
{
    // The listener captures this, so it must be gone before the tile is.
    if (m_overlayListener) {
        OverlayState::instance().unlisten(*m_overlayListener);
    }
}

void StillTile::refresh()
{
    m_selected = selectedStillState().read() == m_entry && OverlayState::instance().active();
    m_clear->setVisible(m_selected);
    m_export->setVisible(m_selected);
    update();
}

void StillTile::resizeEvent(QResizeEvent*)
{
    // The inset leaves a 2 px rim around the thumbnail, where the background colour of
    // paintEvent() shows.
    m_thumbnail->setGeometry(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding));
    const QSize button = m_clear->sizeHint();
    m_clear->setGeometry(QRect(QPoint(kPadding, kPadding), button));
    // The export button takes the clear button's size and sits in the opposite corner: for a 132 x
    // 76 tile and 24 px buttons its top left is at 106, 50.
    m_export->setGeometry(
        QRect(QPoint(width() - kPadding - button.width(), height() - kPadding - button.height()), button));
    m_clear->raise();
    m_export->raise();
}

void StillTile::paintEvent(QPaintEvent*)
{
    QColor background = Qt::transparent;
    // Selection and hover come before focus, so a focused tile under the pointer has the accent
    // colour.
    if (m_selected || m_hovered) {
        background = colorPrimary;
    } else if (hasFocus()) {
        background = colorFocus;
    }
    if (background.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), kRadiusSmall, kRadiusSmall);
}

void StillTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // bounds test lets a press be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.select) {
        m_actions.select(m_entry);
    }
}

void StillTile::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && m_actions.select) {
        m_actions.select(m_entry);
        return;
    }
    // The base class ignores keys it has no use for, which lets them travel on to the parent
    // widgets.
    QWidget::keyPressEvent(event);
}

void StillTile::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void StillTile::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

} // namespace qrw
