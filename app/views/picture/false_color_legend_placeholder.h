#pragma once

#include "overlay_state.h"

#include <QWidget>

class QVariantAnimation;

namespace qrw {

// Holds the place of the false-colour legend beside the picture: as wide as
// the legend while false colour is on, 0 px while it is off, sliding between
// the two. It draws nothing yet. UI thread only.
class FalseColorLegendPlaceholder : public QWidget {
public:
    static constexpr int kWidth = 82;
    static constexpr int kSlideMs = 250;

    FalseColorLegendPlaceholder(OverlayState& overlay, QWidget* parent);
    ~FalseColorLegendPlaceholder() override;

private:
    void slideTo(int width);

    OverlayState& m_overlay;
    HandlerId m_listener = 0;
    QVariantAnimation* m_slide;
    int m_target;
};

} // namespace qrw
