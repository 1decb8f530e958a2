#pragma once

#include "shortcut_actions.h"

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace qrw {

// Runs the shortcut table's handlers for the key presses of one window: an
// application-wide event filter, so the keys work on whatever view or dialog
// of that window has the focus, and a table key never reaches a view unless
// a guarded text field has the focus, which keeps the key for its input.
// Qt's own shortcuts would also fire on Shift+S for some layouts; this one
// matches the logical key with the modifiers up. UI thread.
class ShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    // `inForce` tells whether the keys work now (the main phase).
    ShortcutDispatcher(QWidget& window, ShortcutActionMap actions, std::function<bool()> inForce,
                       QObject* parent = nullptr);
    ~ShortcutDispatcher() override;

    const ShortcutActionMap& actions() const { return m_actions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The action this press should run here, if any.
    std::optional<ShortcutAction> claim(QObject* receiver, const QKeyEvent& event) const;

    QWidget& m_window;
    ShortcutActionMap m_actions;
    std::function<bool()> m_inForce;
};

} // namespace qrw
