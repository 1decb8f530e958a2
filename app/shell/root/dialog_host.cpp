/*
 * Keeps the open dialogs and popups as child widgets in m_dialogs, the last entry being the top
 * one. Both open functions go through present(), which shows, lays out and focuses the new
 * content; the barrier, Escape and closeTop() all end in close(), which removes the entry before
 * it runs the on-closed action. One shared barrier widget is moved by placeDim() as the stack
 * changes, and an event filter on the parent keeps the host at the parent's size.
 */
#include "dialog_host.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qrw {

namespace {

// The toolkit's default modal barrier: black at 54 %.
const QColor barrierColor{0, 0, 0, 138};

// The dimmed barrier. It takes the presses that land on it, so that nothing
// under it reacts, and hands them to the host.
class DimBarrier : public QWidget {
public:
    explicit DimBarrier(QWidget* host) : QWidget(host) { hide(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), barrierColor);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        // The cast holds because the host creates the barrier as its own child.
        static_cast<DialogHost*>(parentWidget())->closeTop();
    }
};

} // namespace

DialogHost::DialogHost(QWidget* parent) : QWidget(parent), m_dim(new DimBarrier(this))
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
    parent->installEventFilter(this);
}

DialogHost::DialogId DialogHost::open(QWidget* content, std::function<void()> onClosed)
{
    return present({m_nextId++, content, std::move(onClosed), std::nullopt});
}

DialogHost::DialogId DialogHost::openPopup(QWidget* content, QPoint topLeft, std::function<void()> onClosed)
{
    return present({m_nextId++, content, std::move(onClosed), topLeft});
}

DialogHost::DialogId DialogHost::present(Dialog dialog)
{
    QWidget* content = dialog.content;
    const DialogId id = dialog.id;
    content->setParent(this);
    m_dialogs.push_back(std::move(dialog));
    followParent();
    show();
    raise();
    content->show();
    layoutDialogs();
    content->raise();
    placeDim();
    content->setFocus(Qt::PopupFocusReason);
    // When neither the content nor a child of it took the focus, the host takes it, so that Escape
    // still reaches keyPressEvent().
    if (!content->hasFocus() && !content->isAncestorOf(focusWidget())) {
        setFocus(Qt::PopupFocusReason);
    }
    return id;
}

bool DialogHost::close(DialogId id)
{
    const auto found = std::find_if(m_dialogs.begin(), m_dialogs.end(), [id](const Dialog& d) { return d.id == id; });
    if (found == m_dialogs.end()) {
        return false;
    }
    // Moved out before the erase, so that the on-closed action outlives its entry and runs when
    // the id no longer counts as open; it may then open another dialog.
    Dialog dialog = std::move(*found);
    m_dialogs.erase(found);
    dialog.content->hide();
    // Deleted later, as the call may come from a handler of a widget inside this content.
    dialog.content->deleteLater();
    placeDim();
    if (m_dialogs.empty()) {
        hide();
    } else {
        m_dialogs.back().content->setFocus(Qt::PopupFocusReason);
    }
    if (dialog.onClosed) {
        dialog.onClosed();
    }
    return true;
}

bool DialogHost::closeTop()
{
    return !m_dialogs.empty() && close(m_dialogs.back().id);
}

bool DialogHost::isOpen(DialogId id) const
{
    return std::any_of(m_dialogs.begin(), m_dialogs.end(), [id](const Dialog& d) { return d.id == id; });
}

QWidget* DialogHost::topContent() const
{
    return m_dialogs.empty() ? nullptr : m_dialogs.back().content;
}

void DialogHost::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Presses a dialog does not take itself come here too; only the barrier closes.
    const QWidget* top = topContent();
    // Both the geometry and the position are in the host's coordinates. This also closes a popup
    // that has no dim under it.
    if (top && !top->geometry().contains(event->position().toPoint())) {
        closeTop();
    }
}

void DialogHost::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_dialogs.empty()) {
        event->accept();
        closeTop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DialogHost::resizeEvent(QResizeEvent*)
{
    layoutDialogs();
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        followParent();
    }
    return QWidget::eventFilter(watched, event);
}

void DialogHost::followParent()
{
    if (auto* owner = parentWidget()) {
        setGeometry(owner->rect());
    }
}

void DialogHost::layoutDialogs()
{
    m_dim->setGeometry(rect());
    for (const Dialog& dialog : m_dialogs) {
        // The minimum size wins over the host's size: a hint of 900 with a minimum of 640 gives
        // 800 in a host 800 wide, but 640 in one 600 wide.
        const QSize size = dialog.content->sizeHint().boundedTo(this->size()).expandedTo(dialog.content->minimumSize());
        QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
        if (dialog.anchor) {
            // A popup 200 wide anchored at x 700 in a host 800 wide moves to 600. The outer bound
            // of 0 keeps the top-left corner visible when the popup is larger than the host.
            at = QPoint(std::max(0, std::min(dialog.anchor->x(), width() - size.width())),
                        std::max(0, std::min(dialog.anchor->y(), height() - size.height())));
        }
        dialog.content->setGeometry(QRect(at, size));
    }
}

void DialogHost::placeDim()
{
    // Searched from the top down, passing over popups; with only popups open there is no dim.
    const auto topDialog =
        std::find_if(m_dialogs.rbegin(), m_dialogs.rend(), [](const Dialog& d) { return !d.anchor; });
    if (topDialog == m_dialogs.rend()) {
        m_dim->hide();
        return;
    }
    m_dim->setGeometry(rect());
    m_dim->show();
    m_dim->stackUnder(topDialog->content);
}

} // namespace qrw
