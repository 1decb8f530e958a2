/*
 * Builds the application's text styles, icon button colours and size animation curve. The named
 * text styles start from baseTextStyle() and pass through the with... methods, which change a
 * copy, so a shared style is never altered. A finished style becomes a QFont or a CSS string.
 */
#include "app_style.h"

#include <QPointF>

namespace qrw {

QFont TextStyle::font() const
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

TextStyle TextStyle::withSize(int size) const
{
    TextStyle s = *this;
    s.pixelSize = size;
    return s;
}

TextStyle TextStyle::withWeight(int value) const
{
    TextStyle s = *this;
    s.weight = value;
    return s;
}

TextStyle TextStyle::withColor(const QColor& value) const
{
    TextStyle s = *this;
    s.color = value;
    return s;
}

// Must describe the same look as font(). HexArgb puts alpha first, so opaque white is written
// "#ffffffff".
QString TextStyle::css() const
{
    return QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3; color: %4;")
        .arg(family)
        .arg(pixelSize)
        .arg(weight)
        .arg(color.name(QColor::HexArgb));
}

TextStyle baseTextStyle()
{
    return TextStyle{fontFamilyBase, 25, QFont::Normal, Qt::white};
}

TextStyle textBody()
{
    return baseTextStyle().withSize(15);
}

TextStyle textHeading()
{
    return baseTextStyle().withSize(20).withWeight(QFont::Bold);
}

TextStyle textThin()
{
    return baseTextStyle().withSize(20).withWeight(QFont::Thin);
}

TextStyle textMono()
{
    // Keeps the base size of 25, as only family and weight are set.
    TextStyle s = baseTextStyle();
    s.family = fontFamilyMono;
    s.weight = QFont::Normal;
    return s;
}

QColor IconButtonStyle::background(bool isFocused, bool isPressed, bool isHovered) const
{
    // The order sets the priority: a button that is focused and pressed shows the focus colour.
    if (isFocused) {
        return focused;
    }
    if (isPressed) {
        return pressed;
    }
    if (isHovered) {
        return hovered;
    }
    return rest;
}

IconButtonStyle iconButtonStyle()
{
    return IconButtonStyle{45, kRadiusLarge, colorFocus, colorPrimary, withOpacity(colorPrimary, 0.5)};
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor c = color;
    // Scales the alpha already there: a half-transparent colour at opacity 0.5 ends at 0.25.
    c.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return c;
}

QEasingCurve sizeAnimationCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Two control points, then the end point, which must be (1, 1) for the curve to finish at full
    // progress. It starts and ends slowly.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace qrw
