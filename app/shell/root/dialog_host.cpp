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
} // namespace

DialogHost::DialogHost(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
    parent->installEventFilter(this);
}

DialogHost::DialogId DialogHost::open(QWidget* content, std::function<void()> onClosed)
{
    const DialogId id = m_nextId++;
    content->setParent(this);
    m_dialogs.push_back({id, content, std::move(onClosed)});
    followParent();
    show();
    raise();
    content->show();
    layoutDialogs();
    content->raise();
    content->setFocus(Qt::PopupFocusReason);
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
    Dialog dialog = std::move(*found);
    m_dialogs.erase(found);
    dialog.content->hide();
    dialog.content->deleteLater();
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

void DialogHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), barrierColor);
}

void DialogHost::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Presses a dialog does not take itself come here too; only the barrier closes.
    const QWidget* top = topContent();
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
    for (const Dialog& dialog : m_dialogs) {
        const QSize size = dialog.content->sizeHint().boundedTo(this->size()).expandedTo(dialog.content->minimumSize());
        dialog.content->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

} // namespace qrw
