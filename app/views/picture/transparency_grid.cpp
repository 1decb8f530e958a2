/*
 * Supplies the checkerboard from the installed image or, failing that, from a pattern drawn in
 * code, both in the same premultiplied format.
 */
#include "transparency_grid.h"

#include "app_logger.h"

#include <QColor>
#include <QPainter>

namespace qrw {

QImage generatedTransparencyGrid()
{
    QImage image(kTransparencyGridSide, kTransparencyGridSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QColor grey(0xCC, 0xCC, 0xCC);
    for (int y = 0; y < kTransparencyGridSide; y += kTransparencyGridSquare) {
        // Odd rows start one square in: with squares of 10, row y = 0 is grey at x = 0, 20, 40 and
        // row y = 10 at 10, 30, 50.
        for (int x = (y / kTransparencyGridSquare) % 2 * kTransparencyGridSquare; x < kTransparencyGridSide;
             x += 2 * kTransparencyGridSquare) {
            painter.fillRect(x, y, kTransparencyGridSquare, kTransparencyGridSquare, grey);
        }
    }
    return image;
}

const QImage& transparencyGrid()
{
    // The static's initialiser runs once, so a failed load is logged once too.
    static const QImage grid = [] {
        QImage loaded(kTransparencyGridPath);
        if (loaded.isNull()) {
            logWarning("The checkerboard image \"" + kTransparencyGridPath.toStdString()
                       + "\" did not load; a generated one is shown");
            return generatedTransparencyGrid();
        }
        return loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return grid;
}

} // namespace qrw
