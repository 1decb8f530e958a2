/*
 * Turns a key event into a shortcut action and decides when a text input keeps the key instead.
 * The constructor fills two maps with the same keys, so each bound key is also one a guarded field
 * can hold back. actionFor() reduces the event with activatorOf() and looks it up without asking
 * about the guard, so a caller has to check isTextFieldGuarded() itself.
 */
#include "shortcut_registry.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qrw {

namespace {

constexpr const char* kGuardProperty = "qrwTextFieldShortcuts";

bool isEditableText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    return false;
}

} // namespace

const ShortcutRegistry& ShortcutRegistry::instance()
{
    static const ShortcutRegistry registry;
    return registry;
}

ShortcutRegistry::ShortcutRegistry()
{
    for (const ShortcutEntry& entry : shortcutTable) {
        // emplace keeps the first entry, so if two rows named one key, the earlier row would win.
        m_shortcuts.emplace(entry.activator, entry.action);
        m_textFieldShortcuts.emplace(entry.activator, TextFieldIntent{});
    }
}

std::optional<ShortcutAction> ShortcutRegistry::actionFor(const QKeyEvent& event) const
{
    const std::optional<SingleKeyActivator> activator = activatorOf(event);
    if (!activator) {
        return std::nullopt;
    }
    const auto found = m_shortcuts.find(*activator);
    if (found == m_shortcuts.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<SingleKeyActivator> activatorOf(const QKeyEvent& event)
{
    constexpr Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.modifiers() & held) {
        return std::nullopt;
    }
    int key = event.key();
    // Qt names letter keys by their upper-case code; a synthesised event may not.
    if (key >= 'a' && key <= 'z') {
        // 'a' is 97; taking off 32 gives 65, which is Qt::Key_A.
        key -= 'a' - 'A';
    }
    return SingleKeyActivator{key};
}

void guardTextField(QWidget& field)
{
    field.setProperty(kGuardProperty, true);
}

bool isTextFieldGuarded(const QWidget* widget)
{
    if (isEditableText(widget)) {
        return true;
    }
    // A read-only edit gets here too and is still guarded if it or an ancestor carries the
    // property. A null widget skips the loop.
    for (const QWidget* view = widget; view; view = view->parentWidget()) {
        if (view->property(kGuardProperty).toBool()) {
            return true;
        }
    }
    return false;
}

} // namespace qrw
