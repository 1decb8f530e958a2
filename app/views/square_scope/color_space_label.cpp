/*
 * Works out the colour space of the shown frame from the settings override and the frame's size,
 * and shows its name as a small label. Three watches lead to refresh, which reads the current
 * settings and frame size afresh, so it doesn't matter which of them fired. A changed text resizes
 * the widget, and the view that owns the label can react to that resize.
 */
#include "color_space_label.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "chroma_color_space.h"
#include "live_road_state.h"
#include "scope_kinds.h"
#include "waveform_graticule_painter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrw {

namespace {

// A frame side as the rule's integer; sizes come from frames, but a NaN or a
// huge value must not reach the conversion.
int side(double value)
{
    // Written as a negation so that NaN, which fails every comparison, gives 0 along with zero and
    // negative sizes.
    if (!(value > 0)) {
        return 0;
    }
    return static_cast<int>(std::min(value, static_cast<double>(std::numeric_limits<int>::max())));
}

QFont labelFont()
{
    return TextStyle{fontFamilyBase, ColorSpaceLabel::textSize, QFont::Thin, graticuleLabelColor}.font();
}

} // namespace

YUVColorSpaces frameColorSpace(const AppSettings& settings, const ShownFrameSize& frame)
{
    return chromaColorSpace(settings.colorSpaceOverride, side(frame.width), side(frame.height));
}

geometry::ColorSpace geometryColorSpace(YUVColorSpaces space)
{
    switch (space) {
    case YUVColorSpaces::bt601:
        return geometry::ColorSpace::bt601;
    case YUVColorSpaces::bt709:
        return geometry::ColorSpace::bt709;
    case YUVColorSpaces::bt2020:
        return geometry::ColorSpace::bt2020;
    }
    // Reached only by a value outside the enumerators; it is treated as BT.709.
    return geometry::ColorSpace::bt709;
}

ColorSpaceLabel::ColorSpaceLabel(QWidget* parent) : QWidget(parent)
{
    // Lets pointer moves over the label reach the view below, so hovering works there too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_settingsWatch = AppSettingsNotifier::instance().watch([this](const AppSettings&) { refresh(); });
    m_statsWatch = sourceStatsProvider().watch([this](const SourceStats&) { refresh(); });
    m_frameWatch = shownFrameSizeProvider().watch([this](const ShownFrameSize&) { refresh(); });
    // Gives the label its first text and size without waiting for a change.
    refresh();
}

QSizeF ColorSpaceLabel::logicalSize() const
{
    const QFontMetricsF metrics(labelFont());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

void ColorSpaceLabel::setScale(double scale)
{
    m_scale = scale;
    resizeToText();
}

void ColorSpaceLabel::resizeToText()
{
    // Rounded up so the last partly covered pixel is not cut off: 33.2 x 12 at scale 1.5 is 49.8 x
    // 18 and becomes 50 x 18. An empty text still gets one pixel of width.
    const QSizeF size = logicalSize() * m_scale;
    resize(std::max(1, static_cast<int>(std::ceil(size.width()))),
           std::max(1, static_cast<int>(std::ceil(size.height()))));
    // Needed besides the resize, as two texts can take the same size and then no resize event
    // repaints the label.
    update();
}

void ColorSpaceLabel::refresh()
{
    const std::string_view label =
        yuvColorSpaceLabel(frameColorSpace(AppSettingsNotifier::instance().state(), shownFrameSizeProvider().read()));
    const QString text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    if (text != m_text) {
        m_text = text;
        resizeToText();
    }
}

void ColorSpaceLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The font stays at its logical size and the painter scales it, matching the size computed in
    // resizeToText.
    painter.scale(m_scale, m_scale);
    painter.setFont(labelFont());
    painter.setPen(graticuleLabelColor);
    painter.drawText(QRectF(QPointF(0, 0), logicalSize()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
}

} // namespace qrw
