#pragma once

#include "shortcut_table.h"

#include <map>
#include <optional>

class QKeyEvent;
class QWidget;

namespace qrw {

// The key maps made from the shortcut table, built once on first use. The
// text-field map names the keys a guarded text field keeps for its input:
// there the table's keys type their characters and trigger no action.
class ShortcutRegistry {
public:
    // Leaves the key to the text input; does nothing itself.
    struct TextFieldIntent {
        bool operator==(const TextFieldIntent&) const = default;
    };

    static const ShortcutRegistry& instance();

    const std::map<SingleKeyActivator, ShortcutAction>& shortcuts() const { return m_shortcuts; }
    const std::map<SingleKeyActivator, TextFieldIntent>& textFieldShortcuts() const { return m_textFieldShortcuts; }

    // The table's action for this key event, if any.
    std::optional<ShortcutAction> actionFor(const QKeyEvent& event) const;

private:
    ShortcutRegistry();

    std::map<SingleKeyActivator, ShortcutAction> m_shortcuts;
    std::map<SingleKeyActivator, TextFieldIntent> m_textFieldShortcuts;
};

// The single key of a press; none while Ctrl, Shift, Alt or Meta is held.
// The keypad flag (Num Lock) and Caps Lock do not matter; auto-repeats match
// like the first press.
std::optional<SingleKeyActivator> activatorOf(const QKeyEvent& event);

// Puts the text-field map around `field` and everything inside it, for text
// inputs that are not a line or text edit of Qt (those are guarded always).
void guardTextField(QWidget& field);
// Whether `widget` keeps the table's keys for its own input: an editable
// line or text edit, or a view inside a guarded one.
bool isTextFieldGuarded(const QWidget* widget);

} // namespace qrw
