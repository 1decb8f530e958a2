#pragma once

#include "signal_watch.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace qrw {

// How the picture and the scopes mark a live image whose frame is no longer
// current: the image stays visible, dimmed, and the picture carries a label
// saying why. Stills drawn over the live images are left as they are.

// The black laid over a stale live image.
inline constexpr double kStaleDimOpacity = 0.6;

// "No signal", "Source stopped"; empty while live.
QString staleLabelText(SignalState state);

void dimStaleImage(QPainter& painter, const QRectF& target);

// Where the label goes: the middle of the part of `live` that the still's
// visible part `stillCut` (none without an overlay) leaves uncovered; the
// larger part when the still splits the picture.
QRectF staleLabelArea(const QRectF& live, const std::optional<QRectF>& stillCut);

// The label centred in `area` (painter coordinates, unscaled), on a dark
// plate so it reads over any picture.
void paintStaleLabel(QPainter& painter, const QRectF& area, const QString& text);

} // namespace qrw
