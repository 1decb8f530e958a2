#pragma once

#include "app_settings.h"

#include <array>

class QImage;

// The picture's colour-matrix filter: four rows of five numbers, row k
// giving output channel k (R', G', B', A') from R, G, B, A in 0..255 and an
// offset in the same units, each result clamped to 0..255. The filter is
// applied to the picture as displayed (device pixels), never to the source
// frame, so its cost follows the window and not the source resolution.
namespace qrw {

using ColorMatrix = std::array<double, AppSettings::kColorFilterSize>;

inline constexpr ColorMatrix kIdentityColorMatrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

bool isIdentity(const ColorMatrix& matrix);

// The matrix the picture is drawn through: the settings' filter while it is
// switched on and false colour is off, else the identity.
ColorMatrix pictureColorMatrix(const AppSettings& settings, bool falseColor);

// Applies the matrix in place to premultiplied pixels: each pixel is
// unpremultiplied, filtered, clamped and premultiplied again. The image must
// be Format_ARGB32_Premultiplied; std::invalid_argument otherwise.
void applyColorMatrix(QImage& image, const ColorMatrix& matrix);

} // namespace qrw
