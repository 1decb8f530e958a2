#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

namespace qrw {

// The cap of one key: arrows and Delete as symbols, letters in upper case,
// every other key by its label ("F1", "F11").
QString keyCapText(int key);

// The caps of a combination, in order: "ctrl", "⇧", "alt" for the held
// modifiers, then the key's own cap.
QStringList keyCapTexts(int key, Qt::KeyboardModifiers modifiers = {});

// The box a cap's text is centred in: 2 px a character plus 25, 25 high.
QSize keyCapBoxSize(const QString& text);

// How the shortcut overview lays out its cells in the window's width: in a
// box half as wide, three cells a row when that half is 700 px or more,
// else two.
struct ShortcutGridLayout {
    double boxWidth = 0;
    int columns = 2;
    double cellWidth = 0;

    bool operator==(const ShortcutGridLayout&) const = default;
};

ShortcutGridLayout shortcutGridLayout(double windowWidth);

} // namespace qrw
