#pragma once

#include "app_style.h"

#include <QLabel>

namespace qrw {

// A label in a text style on a transparent background. Plain text always:
// labels carry texts from outside (messages, paths, versions), never markup.
QLabel* plainTextLabel(const QString& text, const TextStyle& style, QWidget* parent);

} // namespace qrw
