#pragma once

#include <QImage>
#include <QString>

// The checkerboard shown behind transparent pixels. The installation ships it
// as an image file; the same pattern is generated here for the build that
// writes that file and for an installation that lacks it.
namespace qrw {

inline const QString kTransparencyGridPath = QStringLiteral("assets/graphics/transparency500.png");
inline constexpr int kTransparencyGridSide = 500;
inline constexpr int kTransparencyGridSquare = 10;

// Light grey and white squares of kTransparencyGridSquare pixels, opaque.
QImage generatedTransparencyGrid();

// The installed image, read once; the generated pattern, with a warning in
// the log, when the file does not load. Needs a QGuiApplication; UI thread.
const QImage& transparencyGrid();

} // namespace qrw
