/*
 * Draws a decorated panel filled by one child, with a close button floating above it. Escape and
 * the button run the same close callback. Application-wide focus changes switch the border, while
 * an event filter on the panel and the objects below it brings the focus back on mouse presses.
 */
#include "closable_panel.h"

#include "app_style.h"
#include "icon_button.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace qrw {

namespace {
constexpr double kFocusBorderWidth = 0.5;
} // namespace

ClosablePanel::ClosablePanel(std::function<void()> onClose, QWidget* child, Qt::Alignment closeButtonAlignment,
                             QWidget* parent)
    : QWidget(parent),
      m_onClose(std::move(onClose)),
      m_child(child),
      m_closeButton(new IconButton(icons::close, this)),
      m_closeButtonAlignment(closeButtonAlignment)
{
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_child);
    m_closeButton->setIconColor(colorDisabledIcon);
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->raise();

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The default context would react across the whole window. This one needs the focus on the
    // panel or a descendant, so Escape relies on showEvent and eventFilter bringing it here.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_onClose) {
            m_onClose();
        }
    });
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_onClose) {
            m_onClose();
        }
        // The focus is read after the callback, which may have moved it, and is cleared only if it
        // is still inside the panel.
        if (QWidget* focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus))) {
            focus->clearFocus();
        }
    });
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    watchClicks(this);
}

ClosablePanel::~ClosablePanel()
{
    // Base class destruction can still move the focus, and Qt would drop this connection only in
    // ~QObject, after the ClosablePanel part is gone.
    disconnect(m_focusWatch);
}

PanelDecoration ClosablePanel::decoration() const
{
    PanelDecoration d = panelDecoration();
    if (m_hasFocus) {
        d.border = colorActiveIcon;
        d.borderWidth = kFocusBorderWidth;
    }
    return d;
}

void ClosablePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    decoration().paint(painter, QRectF(rect()));
}

void ClosablePanel::resizeEvent(QResizeEvent*)
{
    placeCloseButton();
}

void ClosablePanel::showEvent(QShowEvent*)
{
    placeCloseButton();
    setFocus(Qt::OtherFocusReason);
}

bool ClosablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Any press in the panel brings the focus back to it; the press
        // still reaches the control under it.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The close button is exempt because its click handler gives the focus away.
        if (widget && widget != m_closeButton) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !(focus == this || isAncestorOf(focus))) {
                setFocus(Qt::MouseFocusReason);
            }
        }
    } else if (event->type() == QEvent::ChildAdded) {
        // Covers children added later; nested ones follow because a watched object reports its own
        // ChildAdded here too.
        watchClicks(static_cast<QChildEvent*>(event)->child());
    }
    return QWidget::eventFilter(watched, event);
}

void ClosablePanel::watchClicks(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        watchClicks(child);
    }
}

void ClosablePanel::followFocus(QWidget* now)
{
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside != m_hasFocus) {
        m_hasFocus = inside;
        update();
    }
}

void ClosablePanel::placeCloseButton()
{
    const QSize size = m_closeButton->size();
    // Passing the layout direction mirrors left and right alignment in right-to-left layouts.
    const QRect placed = QStyle::alignedRect(layoutDirection(), m_closeButtonAlignment, size, rect());
    m_closeButton->move(placed.topLeft());
    // The child fills the panel to its edges, so the button has to stay on top of it.
    m_closeButton->raise();
}

} // namespace qrw
