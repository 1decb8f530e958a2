#pragma once

#include "square_scope_canvas.h"
#include "vectorscope_graticule.h"
#include "vectorscope_marker_painter.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <optional>

namespace qrw {

class ColorSpaceLabel;

// The UV vectorscope on the square scope's canvas: inside a black frame
// inset by 4, the live vectorscope texture (the still's over it while the
// overlay is on) magnified by the stored scale about the canvas's centre,
// the graticule at the same scale and the colour-space label in the top
// left corner. The graticule takes a new scale at once; the image moves to
// it over 250 ms from wherever it is. UI thread.
class VectorscopeView : public SquareScopeCanvas {
public:
    static constexpr int scaleAnimationMs = 250;
    static constexpr int labelInset = 8;

    // The ease-in-out cubic (0.645, 0.045), (0.355, 1.0) of the image's move.
    static QEasingCurve scaleCurve();

    explicit VectorscopeView(QWidget* parent = nullptr);
    ~VectorscopeView() override;

    void setScale(double scale) override;

    // The zoom the image is drawn at now, and where that puts it on the canvas.
    double imageZoom() const { return m_imageZoom; }
    geometry::SquareRect imageRect() const;
    QVariantAnimation& zoomAnimation() { return m_animation; }

    const VectorscopeGraticule& graticule() const { return *m_graticule; }
    ColorSpaceLabel& label() const { return *m_label; }

protected:
    void paintUnder(QPainter& painter) const override;
    void paintOver(QPainter& painter) const override;

private:
    void followScale(double stored);

    double m_imageZoom = 1.0;
    double m_targetZoom = 1.0;
    QVariantAnimation m_animation;
    std::optional<VectorscopeGraticulePainter> m_painter;
    std::optional<VectorscopeMarkerPainter> m_markers;
    std::optional<VectorscopeGraticule> m_graticule;
    ColorSpaceLabel* m_label;
    StateWatch m_settingsWatch;
    StateWatch m_pickerWatch;
};

} // namespace qrw
