/*
 * Marks an outdated live image in separate steps: a dimming fill, the choice of text, the choice
 * of the uncovered area and the label itself. The functions keep no state; the area and text
 * chosen by two of them are what paintStaleLabel() takes.
 */
#include "stale_mark.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace qrw {

namespace {

constexpr int kLabelPixelSize = 18;
constexpr double kPlatePaddingX = 14;
constexpr double kPlatePaddingY = 8;
constexpr double kPlateRadius = 6;
constexpr double kPlateOpacity = 0.75;

double areaOf(const QRectF& rect)
{
    // An inverted strip has a negative side and must count as 0, not as a product.
    return rect.isEmpty() ? 0.0 : rect.width() * rect.height();
}

} // namespace

QString staleLabelText(SignalState state)
{
    switch (state) {
    case SignalState::live:
        break;
    case SignalState::noSignal:
        return QStringLiteral("No signal");
    case SignalState::stopped:
        return QStringLiteral("Source stopped");
    }
    // Reached for live; paintStaleLabel() draws nothing for the empty text.
    return {};
}

void dimStaleImage(QPainter& painter, const QRectF& target)
{
    QColor dim(Qt::black);
    dim.setAlphaF(static_cast<float>(kStaleDimOpacity));
    painter.fillRect(target, dim);
}

QRectF staleLabelArea(const QRectF& live, const std::optional<QRectF>& stillCut)
{
    if (!stillCut) {
        return live;
    }
    // Limited to the live image, so a still reaching past it cannot yield strips outside the
    // picture.
    const QRectF cut = stillCut->intersected(live);
    if (cut.isEmpty()) {
        return live;
    }
    // The four strips of `live` around the cut; a split leaves one of them.
    const std::array<QRectF, 4> strips = {
        QRectF(QPointF(live.left(), live.top()), QPointF(cut.left(), live.bottom())),
        QRectF(QPointF(cut.right(), live.top()), QPointF(live.right(), live.bottom())),
        QRectF(QPointF(live.left(), live.top()), QPointF(live.right(), cut.top())),
        QRectF(QPointF(live.left(), cut.bottom()), QPointF(live.right(), live.bottom())),
    };
    // For a live area of 100 by 50 with the cut from x = 60 to the right edge, the left strip has
    // 3000 and the others 0. On a tie the earlier strip wins, since max_element returns the first
    // maximum.
    const auto largest = std::max_element(strips.begin(), strips.end(),
                                          [](const QRectF& a, const QRectF& b) { return areaOf(a) < areaOf(b); });
    // A still that covers all of the picture: the label still says what lies beneath.
    return areaOf(*largest) > 0 ? *largest : live;
}

void paintStaleLabel(QPainter& painter, const QRectF& area, const QString& text)
{
    if (text.isEmpty() || area.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(kLabelPixelSize);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The font's height, not the text's own bounds, keeps the plate equally tall for every text.
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    // Padding counts on both sides: a text of 100 by 22 gets a plate of 128 by 38.
    QRectF plate(QPointF(0, 0), textSize + QSizeF(2 * kPlatePaddingX, 2 * kPlatePaddingY));
    plate.moveCenter(area.center());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backing(Qt::black);
    backing.setAlphaF(static_cast<float>(kPlateOpacity));
    QPainterPath path;
    path.addRoundedRect(plate, kPlateRadius, kPlateRadius);
    painter.fillPath(path, backing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace qrw
