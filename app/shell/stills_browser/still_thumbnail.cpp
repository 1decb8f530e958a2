/*
 * Requests one thumbnail on construction and paints it once it has been delivered. Until then
 * paintEvent() draws nothing and a child progress ring, kept centred by resizeEvent(), fills the
 * gap.
 */
#include "still_thumbnail.h"

#include "progress_ring.h"
#include "still_thumbnails.h"

#include <QPainter>
#include <QPointer>

namespace qrw {

namespace {

constexpr int kRingDiameter = 24;

} // namespace

StillThumbnail::StillThumbnail(StillEntryPtr entry, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_progress(new ProgressRing(kRingDiameter, 3, Qt::white, this))
{
    // The callback can outlive the widget, so it holds a guarded pointer instead of this.
    QPointer<StillThumbnail> self = this;
    thumbnailImage(m_entry, [self](std::optional<QImage> image) {
        if (self.isNull() || !image) {
            return;
        }
        self->m_image = std::move(image);
        self->m_progress->hide();
        self->update();
    });
}

void StillThumbnail::resizeEvent(QResizeEvent*)
{
    m_progress->move((width() - kRingDiameter) / 2, (height() - kRingDiameter) / 2);
}

void StillThumbnail::paintEvent(QPaintEvent*)
{
    if (!m_image) {
        return;
    }
    // The 160 x 90 canvas, scaled to fit the view and centred in it.
    const QSizeF canvas(ReferenceFrame::kThumbnailWidth, ReferenceFrame::kThumbnailHeight);
    // A view of 320 x 90 gives a fitted size of 160 x 90 and a left edge at 80; one of 128 x 72 is
    // filled exactly.
    const QSizeF fitted = canvas.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *m_image);
}

} // namespace qrw
