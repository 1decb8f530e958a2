#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QString>

// The shared text styles, colours and radii that every view of the
// application starts from. Plain values, so they can be read without a
// running GUI and pinned by tests.
namespace qrw {

// One text style: family, pixel size, weight and colour.
struct TextStyle {
    QString family;
    int pixelSize = 25;
    int weight = QFont::Normal;
    QColor color = Qt::white;

    QFont font() const;
    TextStyle withSize(int size) const;
    TextStyle withWeight(int value) const;
    TextStyle withColor(const QColor& value) const;
    // CSS of this style, for style sheets.
    QString css() const;

    bool operator==(const TextStyle&) const = default;
};

// The families the views ask for; the font registry makes them resolve.
inline const QString fontFamilyBase = QStringLiteral("OpenSans");
inline const QString fontFamilyMono = QStringLiteral("RobotoMono");

// Every text starts from this: OpenSans, white, 25 px.
TextStyle baseTextStyle();
TextStyle textBody();
TextStyle textHeading();
TextStyle textThin();
TextStyle textMono();

inline const QColor colorPanel{0x14, 0x14, 0x14};
inline const QColor colorBar{0x05, 0x05, 0x05};
inline const QColor colorFocus{0x09, 0x4E, 0xBD};
inline const QColor colorPrimary{0x15, 0x65, 0xE6};
inline const QColor colorDeepBlue{0x0F, 0x1D, 0x2B};
inline const QColor colorBadge{0xD3, 0x11, 0x11};
// Icons of controls without an action, close buttons.
inline const QColor colorDisabledIcon{0x9E, 0x9E, 0x9E};
// Active icons and the focus border of panels.
inline const QColor colorActiveIcon{0x21, 0x96, 0xF3};
// Error texts and the close button's highlight.
inline const QColor colorRedAccent{0xFF, 0x52, 0x52};

// The property that gives a label the theme's slider value-indicator look.
inline constexpr const char* kValueIndicatorProperty = "valueIndicator";

inline constexpr int kRadiusLarge = 10;
inline constexpr int kRadiusSmall = 5;

// Background of an icon button by state, the first that applies.
struct IconButtonStyle {
    int size = 45;
    int radius = kRadiusLarge;
    QColor focused;
    QColor pressed;
    QColor hovered;
    // Behind the icon at rest: a plate that keeps it readable over any picture.
    QColor rest = Qt::transparent;

    QColor background(bool isFocused, bool isPressed, bool isHovered) const;
};

IconButtonStyle iconButtonStyle();

// The given colour at a fraction of its opacity.
QColor withOpacity(const QColor& color, double opacity);

// The theme's least text size, that of its small roles: text that scales
// with its view (the scope headers) stops shrinking here.
inline constexpr int kLeastTextPixelSize = 15;

// The ease-in-out curve (0.42, 0.0), (0.58, 1.0) on which the switchable
// parts of the main screen animate their size.
QEasingCurve sizeAnimationCurve();

} // namespace qrw
