#include "shortcut_dispatcher.h"

#include "shortcut_registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qrw {

ShortcutDispatcher::ShortcutDispatcher(QWidget& window, ShortcutActionMap actions, std::function<bool()> inForce,
                                       QObject* parent)
    : QObject(parent), m_window(window), m_actions(std::move(actions)), m_inForce(std::move(inForce))
{
    qApp->installEventFilter(this);
}

ShortcutDispatcher::~ShortcutDispatcher()
{
    qApp->removeEventFilter(this);
}

namespace {

// Whether `widget` is part of `window`: inside it, or inside a popup (an
// options popup, a dropdown's list) that a widget of it opened.
bool belongsTo(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* top = widget.window(); top != nullptr;) {
        if (top == &window) {
            return true;
        }
        const QWidget* opener = top->parentWidget();
        top = opener != nullptr && top->windowType() == Qt::Popup ? opener->window() : nullptr;
    }
    return false;
}

} // namespace

std::optional<ShortcutAction> ShortcutDispatcher::claim(QObject* receiver, const QKeyEvent& event) const
{
    // The event reaches the window object first and then the focus widget;
    // only widgets of this window count, so each press is claimed once.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (!widget || !belongsTo(*widget, *m_window.window()) || (m_inForce && !m_inForce())) {
        return std::nullopt;
    }
    const ShortcutRegistry& registry = ShortcutRegistry::instance();
    const std::optional<ShortcutAction> action = registry.actionFor(event);
    if (!action) {
        return std::nullopt;
    }
    // A key a text field ignores travels on to its parents: ask the focus
    // widget, not the receiver.
    const QWidget* focus = QApplication::focusWidget();
    if (isTextFieldGuarded(focus ? focus : widget) && registry.textFieldShortcuts().contains(*activatorOf(event))) {
        return std::nullopt;
    }
    return action;
}

bool ShortcutDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const std::optional<ShortcutAction> action = claim(watched, key);
    if (!action) {
        return false;
    }
    event->accept();
    // Accepting the override keeps Qt's own shortcuts from taking the key;
    // the press that follows runs the handler.
    if (event->type() == QEvent::KeyPress) {
        const auto handler = m_actions.find(*action);
        if (handler != m_actions.end() && handler->second) {
            // A copy: the handler may replace this dispatcher.
            const std::function<void()> run = handler->second;
            run();
        }
    }
    return true;
}

} // namespace qrw
