#pragma once

#include "icon_button.h"
#include "shortcut_tooltip.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace qrw {

// The shared action button: an icon with a shortcut tooltip, an active look
// and a busy look that keeps the button's footprint. Without an action it is
// disabled and grey. UI thread.
class IconActionButton : public IconButton {
    Q_OBJECT
public:
    struct Fields {
        QString label = {};
        std::function<void()> onPressed = {};
        IconGlyph icon = {};
        std::optional<bool> active = {};
        std::optional<ShortcutKeys> shortcutKeys = {};
        std::optional<bool> busy = {};
        std::optional<QColor> iconColor = {};
        std::optional<QColor> highlightColor = {};
    };

    static constexpr std::chrono::milliseconds tooltipWait{333};
    // The busy indicator's inset from the button's edge.
    static constexpr int busyInset = 12;

    explicit IconActionButton(Fields fields, QWidget* parent = nullptr);

    // Rebuilds the button from new fields.
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    bool isBusy() const { return m_fields.busy.value_or(false); }
    QString tooltipText() const { return m_tooltip->text(); }

    // The icon's colour for these fields.
    static QColor iconColorFor(const Fields& fields);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    ShortcutTooltip* m_tooltip;
    QTimer m_spin;
    int m_spinAngle = 0;
};

} // namespace qrw
