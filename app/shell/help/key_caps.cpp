/*
 * Turns a key and its modifiers into cap texts, and computes the sizes of caps and of the
 * overview's grid without touching a widget.
 */
#include "key_caps.h"

#include "shortcut_tooltip.h"

namespace qrw {

namespace {

constexpr int kCapPixelsPerCharacter = 2;
constexpr int kCapBaseSize = 25;
constexpr double kThreeColumnHalfWidth = 700;

} // namespace

QString keyCapText(int key)
{
    switch (key) {
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Delete:
        return QStringLiteral("⌫");
    default:
        return ShortcutTooltip::keyName(key);
    }
}

QStringList keyCapTexts(int key, Qt::KeyboardModifiers modifiers)
{
    QStringList caps;
    if (modifiers & Qt::ControlModifier) {
        caps << QStringLiteral("ctrl");
    }
    if (modifiers & Qt::ShiftModifier) {
        caps << QStringLiteral("⇧");
    }
    if (modifiers & Qt::AltModifier) {
        caps << QStringLiteral("alt");
    }
    caps << keyCapText(key);
    return caps;
}

QSize keyCapBoxSize(const QString& text)
{
    // Counts code points, so a character stored as a surrogate pair counts once. "ctrl" gives a
    // width of 2 * 4 + 25 = 33, "⇧" gives 27.
    const auto characters = static_cast<int>(text.toUcs4().size());
    return {kCapPixelsPerCharacter * characters + kCapBaseSize, kCapBaseSize};
}

ShortcutGridLayout shortcutGridLayout(double windowWidth)
{
    ShortcutGridLayout layout;
    layout.boxWidth = windowWidth / 2;
    // A 1400 px window gives a 700 px box with three cells of about 233.3 px; at 1398 px the box
    // is 699 px and holds two of 349.5.
    layout.columns = layout.boxWidth >= kThreeColumnHalfWidth ? 3 : 2;
    layout.cellWidth = layout.boxWidth / layout.columns;
    return layout;
}

} // namespace qrw
