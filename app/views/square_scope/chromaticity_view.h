#pragma once

#include "chromaticity_graticule_painter.h"
#include "square_scope_canvas.h"

#include <optional>

namespace qrw {

class ColorSpaceLabel;

// The CIE 1931 chromaticity diagram on the square scope's canvas: the live
// chromaticity texture (the still's over it while the overlay is on) inside
// the plot, the graticule over the whole canvas, the colour-space label in
// the top right corner. Hovering marks the nearest point of the Planckian
// locus with its temperature; leaving clears it. UI thread.
class ChromaticityView : public SquareScopeCanvas {
public:
    static constexpr int labelInsetX = 16;
    static constexpr int labelInsetY = 8;

    explicit ChromaticityView(QWidget* parent = nullptr);
    ~ChromaticityView() override;

    void setScale(double scale) override;

    std::optional<geometry::Chromaticity> hoverPoint() const { return m_hover; }
    // The pointer at a canvas position, and the pointer gone.
    void hoverAt(QPointF canvas);
    void hoverExit();

    const ChromaticityGraticulePainter& graticule() const { return m_painter; }
    ColorSpaceLabel& label() const { return *m_label; }

protected:
    void paintUnder(QPainter& painter) const override;
    void paintOver(QPainter& painter) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Keeps the label's right edge in place when its text changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPainter(ChromaticityGraticulePainter next);
    void placeLabel();

    std::optional<geometry::Chromaticity> m_hover;
    ChromaticityGraticulePainter m_painter{std::nullopt};
    ColorSpaceLabel* m_label;
};

} // namespace qrw
