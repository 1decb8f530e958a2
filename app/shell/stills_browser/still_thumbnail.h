#pragma once

#include "selected_still_state.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace qrw {

class ProgressRing;

// The 160 x 90 picture of one still, contained and centred in the view. It
// asks for the thumbnail once, when it is created, and shows a progress ring
// until an image arrives (for good when none does); an image that arrives
// after the view is gone is dropped. UI thread.
class StillThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit StillThumbnail(StillEntryPtr entry, QWidget* parent = nullptr);

    const std::optional<QImage>& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    StillEntryPtr m_entry;
    std::optional<QImage> m_image;
    ProgressRing* m_progress;
};

} // namespace qrw
