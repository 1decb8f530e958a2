/*
 * Times and words a tooltip for one widget. Events of the watched widget drive a single-shot
 * timer: entering starts it, and leaving, pressing or hiding stops it and hides the tooltip. When
 * it runs out, show composes the text from the label and keys held then, so changes made during
 * the wait are seen.
 */
#include "shortcut_tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QToolTip>
#include <QWidget>

#include <array>
#include <utility>

namespace qrw {

namespace {

// Qt's special keys start here; every code below it is a character.
constexpr int kFirstSpecialKey = 0x01000000;

// Searched before the ranges in keyName, so these names win over Qt's own for the same keys.
constexpr std::array<std::pair<int, const char*>, 15> keyNames{{
    {Qt::Key_Escape, "Escape"},
    {Qt::Key_Delete, "Delete"},
    {Qt::Key_Backspace, "Backspace"},
    {Qt::Key_Return, "Enter"},
    {Qt::Key_Enter, "Numpad Enter"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Insert, "Insert"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},
    {Qt::Key_PageUp, "Page Up"},
    {Qt::Key_PageDown, "Page Down"},
    {Qt::Key_Left, "Arrow Left"},
    {Qt::Key_Right, "Arrow Right"},
    {Qt::Key_Up, "Arrow Up"},
    {Qt::Key_Down, "Arrow Down"},
}};

} // namespace

ShortcutTooltip::ShortcutTooltip(const QString& label, QWidget* child, std::chrono::milliseconds wait,
                                 std::optional<ShortcutKeys> keys)
    : QObject(child), m_label(label), m_child(child), m_keys(std::move(keys))
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(wait);
    connect(&m_wait, &QTimer::timeout, this, &ShortcutTooltip::show);
    child->installEventFilter(this);
}

QString ShortcutTooltip::keyName(int key)
{
    for (const auto& [code, name] : keyNames) {
        if (code == key) {
            return QString::fromLatin1(name);
        }
    }
    if (key < kFirstSpecialKey) {
        const char32_t code = static_cast<char32_t>(key);
        return QString::fromUcs4(&code, 1).toUpper();
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // Relies on the function key codes being consecutive: Key_F5 is Key_F1 + 4, giving F5.
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    }
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QString ShortcutTooltip::text(const QString& label, const std::optional<ShortcutKeys>& keys)
{
    QString keyText;
    if (keys) {
        QStringList names;
        for (const int key : *keys) {
            names.append(keyName(key));
        }
        // Key_A and Key_Delete give "[A + Delete]"; a list that is present but empty gives "[]".
        keyText = "[" + names.join(" + ") + "]";
    }
    return label + " " + keyText;
}

bool ShortcutTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child) {
        switch (event->type()) {
        case QEvent::Enter:
            m_wait.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            m_wait.stop();
            QToolTip::hideText();
            break;
        // Consumed here, so the widget's own tooltip does not appear beside this one.
        case QEvent::ToolTip:
            // The wait is ours, not the style's.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ShortcutTooltip::show()
{
    // Checked again at the timeout, as the pointer may no longer be over the widget.
    if (m_child->underMouse()) {
        QToolTip::showText(QCursor::pos(), text(), m_child);
    }
}

} // namespace qrw
