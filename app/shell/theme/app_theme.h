#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace qrw {

// The application's one dark look: palette, base font and the style sheet
// of the standard controls. Built once; the root view applies it.
struct AppTheme {
    QPalette palette;
    QFont baseFont;
    QString styleSheet;

    // Gives the widget and its children this look, and tooltips too.
    void applyTo(QWidget& widget) const;
};

// The theme, built on first use and the same object for the rest of the run.
const AppTheme& buildAppTheme();

} // namespace qrw
