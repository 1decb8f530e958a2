#pragma once

#include "app_style.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace qrw {

// The text roles of the theme, each the base style at a size of its own.
struct TextTheme {
    TextStyle titleLarge;
    TextStyle bodyLarge;
    TextStyle titleMedium;
    TextStyle bodyMedium;
    TextStyle titleSmall;
    TextStyle bodySmall;
};

// The application's one dark look: palette, base font, text roles and the
// style sheet of the standard controls. Built once; the root view applies
// it. A widget without a font of its own takes body medium, not the base
// style's 25 px.
struct AppTheme {
    QPalette palette;
    QFont baseFont;
    TextTheme text;
    QString styleSheet;

    // Gives the widget and its children this look, and tooltips too.
    void applyTo(QWidget& widget) const;
};

// The theme, built on first use and the same object for the rest of the run.
const AppTheme& buildAppTheme();

} // namespace qrw
