#pragma once

#include "cube_drop_flags.h"
#include "state_holder.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace qrw {

// The layer over the whole main screen while files are dragged over it: a
// grey veil with "Drop Cube Files" that turns green when a drop held cube
// files and red when it held none, fading in and out. It never takes a
// pointer event. UI thread only.
class CubeDropOverlay : public QWidget {
public:
    static constexpr int kFadeMs = 200;
    static constexpr double kVeilOpacity = 0.7;
    static constexpr int kTextPixelSize = 20;
    inline static const QString kText = QStringLiteral("Drop Cube Files");

    CubeDropOverlay(StateHolder<CubeDropFlags>& flags, QWidget* parent);

    // The veil's colour for a drop result: grey, green or red, at 70 %.
    static QColor veilColor(const std::optional<bool>& dropResult);

    // Where the animations are heading and where they are now.
    double targetOpacity() const { return m_targetOpacity; }
    QColor targetColor() const { return m_targetColor; }
    double opacity() const { return m_opacity; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const CubeDropFlags& flags);

    StateWatch m_watch;
    QVariantAnimation* m_fade;
    QVariantAnimation* m_tint;
    double m_targetOpacity = 0.0;
    QColor m_targetColor;
    double m_opacity = 0.0;
    QColor m_color;
};

// Makes `stack` (the main screen) the cube-file drop target, whose drag and
// drop events set the flags and import the cube files into the folder that
// `folder` names at the drop, and gives the overlay for its top layer.
QWidget* buildCubeDropOverlay(StateHolder<CubeDropFlags>& flags, QWidget* stack, std::function<QString()> folder = {});

} // namespace qrw
