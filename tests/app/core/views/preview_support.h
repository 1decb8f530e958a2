#pragma once

#include "font_registry.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace qrw::test {

// A preview program's start, once its application exists: the installation's
// fonts registered, and the folder its PNG files go to (the first argument,
// else the current folder) made.
inline QString startPreview(int argc, char** argv)
{
    FontRegistry::registerFolder(FontRegistry::defaultFolder());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    return folder;
}

// The widget with an open popup drawn where it hangs: popups are windows of their own.
inline QImage withPopup(QWidget& widget, QWidget& popup)
{
    QImage shot = widget.grab().toImage();
    QPainter painter(&shot);
    painter.drawImage(widget.mapFromGlobal(popup.mapToGlobal(QPoint(0, 0))), popup.grab().toImage());
    painter.end();
    return shot;
}

} // namespace qrw::test
