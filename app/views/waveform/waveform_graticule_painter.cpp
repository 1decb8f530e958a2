#include "waveform_graticule_painter.h"

#include "waveform_kind.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrw {

namespace {

QFont labelFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Thin);
    return font;
}

double digitHeight(int pixelSize)
{
    return QFontMetricsF(labelFont(pixelSize)).tightBoundingRect(QStringLiteral("0123456789")).height();
}

// The least size whose digits are as high as wanted; hinting makes the
// height step unevenly, so it is found by trying.
int readablePixelSize()
{
    int size = graticuleLabelPixelSize;
    while (size > 1 && digitHeight(size - 1) >= kWaveformScaleLabelMinimumDigitHeight) {
        --size;
    }
    while (digitHeight(size) < kWaveformScaleLabelMinimumDigitHeight && size < 4 * graticuleLabelPixelSize) {
        ++size;
    }
    return size;
}

// Between the digits of two labels one above the other.
constexpr double kLabelGap = 2.0;

// Labels closer than `pitch` would run into each other: every second one is
// left out (every fourth, and so on), keeping the zero, or else the bottom
// label, as the scales' own label steps do.
std::vector<ScreenScaleLabel> thinnedToFit(std::vector<ScreenScaleLabel> labels, double pitch)
{
    if (labels.size() < 2) {
        return labels;
    }
    double spacing = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < labels.size(); ++i) {
        spacing = std::min(spacing, std::abs(labels[i].box.center().y() - labels[i - 1].box.center().y()));
    }
    std::size_t step = 1;
    while (spacing * static_cast<double>(step) < pitch && step < labels.size()) {
        step *= 2;
    }
    if (step == 1) {
        return labels;
    }
    const auto zero =
        std::find_if(labels.begin(), labels.end(), [](const ScreenScaleLabel& label) { return label.text == "0"; });
    const std::size_t anchor =
        zero != labels.end() ? static_cast<std::size_t>(zero - labels.begin()) : labels.size() - 1;
    std::vector<ScreenScaleLabel> kept;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if ((i > anchor ? i - anchor : anchor - i) % step == 0) {
            kept.push_back(std::move(labels[i]));
        }
    }
    return kept;
}

} // namespace

void WaveformGraticulePainter::paint(QPainter& painter, const QSizeF& size) const
{
    paint(painter, graticule(size.width()));
}

WaveformGraticule WaveformGraticulePainter::graticule(double canvasWidth) const
{
    return waveformGraticule(waveformGraticuleInput(m_settings, m_slot, canvasWidth));
}

int WaveformGraticulePainter::labelPixelSize(double scale)
{
    const int scaled = static_cast<int>(std::lround(graticuleLabelPixelSize * scale));
    return std::max(scaled, readablePixelSize());
}

LabelGutters WaveformGraticulePainter::gutters(const WaveformGraticule& graticule, double scale)
{
    const QFontMetricsF metrics(labelFont(labelPixelSize(scale)));
    LabelGutters out;
    for (const GraticuleLabel& label : graticule.labels) {
        const double room = metrics.horizontalAdvance(QString::fromStdString(label.text)) + 2 * kLabelGutterPad;
        if (label.align == GraticuleLabelAlign::centre) {
            out.left = std::max({out.left, room, geometry::kLabelledLeftMargin * scale});
        } else {
            out.right = std::max(out.right, room);
        }
    }
    return out;
}

std::vector<ScreenScaleLabel> WaveformGraticulePainter::screenLabels(const WaveformGraticule& graticule,
                                                                     const QTransform& toScreen)
{
    // The canvas is only scaled and moved; its vertical factor sizes the text.
    const double scale = std::abs(toScreen.m22());
    const int pixelSize = labelPixelSize(scale);
    const QFontMetricsF metrics(labelFont(pixelSize));
    // The digits' ink, from the baseline.
    const QRectF digits = metrics.tightBoundingRect(QStringLiteral("0123456789"));
    const LabelGutters room = gutters(graticule, scale);
    // The margin's labels centred in the gutter that ends at the image.
    const double marginMiddle = toScreen.map(QPointF(geometry::kLabelledLeftMargin, 0.0)).x() - room.left / 2.0;
    const double top = toScreen.map(QPointF(0.0, 0.0)).y();
    const double bottom = toScreen.map(QPointF(0.0, geometry::kWaveformCanvasHeight)).y();
    // Each column of labels (the margin's, the chroma scale's) is thinned on its own.
    std::vector<std::vector<ScreenScaleLabel>> columns;
    std::vector<double> columnXs;
    for (const GraticuleLabel& label : graticule.labels) {
        const bool inMargin = label.align == GraticuleLabelAlign::centre;
        // Its digits on its line, which lies as far below the box's top as
        // the image below the canvas's.
        const QPointF line = toScreen.map(QPointF(label.topLeft.x, label.topLeft.y + geometry::kWaveformImageTop));
        const QString text = QString::fromStdString(label.text);
        const double advance = metrics.horizontalAdvance(text);
        const double width = inMargin ? std::max(advance, kGraticuleLabelWidth * scale) : advance;
        const double boxLeft = inMargin ? marginMiddle - width / 2.0 : line.x() + kLabelGutterPad;
        // Nor do its digits reach past the canvas's top or bottom.
        const double inkTop = metrics.ascent() + digits.top();
        const double inkBottom = metrics.ascent() + digits.bottom();
        const double centred = line.y() - (inkTop + inkBottom) / 2.0;
        const double boxTop = std::clamp(centred, top - inkTop, std::max(top - inkTop, bottom - inkBottom));
        const auto index =
            static_cast<std::size_t>(std::find(columnXs.begin(), columnXs.end(), label.topLeft.x) - columnXs.begin());
        if (index == columnXs.size()) {
            columnXs.push_back(label.topLeft.x);
            columns.emplace_back();
        }
        columns[index].push_back({text, QRectF(boxLeft, boxTop, width, metrics.height()), pixelSize});
    }
    std::vector<ScreenScaleLabel> labels;
    for (std::vector<ScreenScaleLabel>& column : columns) {
        for (ScreenScaleLabel& label : thinnedToFit(std::move(column), digits.height() + kLabelGap)) {
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

void WaveformGraticulePainter::paint(QPainter& painter, const WaveformGraticule& graticule)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const GraticuleLine& line : graticule.lines) {
        QColor color(Qt::white);
        color.setAlphaF(static_cast<float>(line.opacity));
        QPen pen(color, kGraticuleLineWidth);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }
    const std::vector<ScreenScaleLabel> labels = screenLabels(graticule, painter.worldTransform());
    // The clip, kept in device coordinates, stays the canvas's.
    painter.setWorldTransform(QTransform());
    painter.setPen(waveformScaleLabelColor);
    for (const ScreenScaleLabel& label : labels) {
        painter.setFont(labelFont(label.pixelSize));
        painter.drawText(label.box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         label.text);
    }
    painter.restore();
}

} // namespace qrw
