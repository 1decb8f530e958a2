#pragma once

#include <QPixmap>

// The application's logo images, drawn in code so the installation ships no
// image files for them: the white logo of the loading screen and the
// application icon of the title bar. Need a QGuiApplication.
namespace qrw::logoArt {

// A white word mark with a small trace, on transparent ground.
QPixmap logoWhite();
// The square application icon with a soft shadow, 48 x 48 logical pixels.
QPixmap iconShadow();

} // namespace qrw::logoArt
