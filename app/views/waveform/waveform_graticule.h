#pragma once

// The scale of a waveform tile as geometry: the lines with their opacity and
// the value labels with their boxes, on the tile's 600 x 276 canvas. Pure:
// WaveformGraticulePainter only draws what this returns.

#include "views/geometry/scope_geometry.h"

#include <string>
#include <vector>

namespace qrw {

// A canvas position.
struct GraticulePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const GraticulePoint&) const = default;
};

struct GraticuleLine {
    GraticulePoint from;
    GraticulePoint to;
    // Of white.
    double opacity = 0.0;
    bool operator==(const GraticuleLine&) const = default;
};

// A label in the left margin is centred on its box; one right of the image
// (the chroma thirds' scale) starts at its box's left, clear of the traces.
enum class GraticuleLabelAlign { centre, left };

struct GraticuleLabel {
    std::string text;
    // Top-left corner of the label's box.
    GraticulePoint topLeft;
    GraticuleLabelAlign align = GraticuleLabelAlign::centre;
    bool operator==(const GraticuleLabel&) const = default;
};

struct WaveformGraticule {
    std::vector<GraticuleLine> lines;
    std::vector<GraticuleLabel> labels;
};

struct WaveformGraticuleInput {
    geometry::WaveformKind kind = geometry::WaveformKind::luma;
    geometry::WaveformScale scale = geometry::WaveformScale::percentage;
    bool lines = true;
    bool labels = true;
    double canvasWidth = geometry::kWaveformCanvasWidth;
};

inline constexpr double kGraticuleLineOpacity = 0.5;
// The studio-range limits, and the parade separators beside them.
inline constexpr double kGraticuleFaintOpacity = 0.2;
inline constexpr double kGraticuleLineWidth = 0.5;
inline constexpr double kGraticuleLabelWidth = 20.0;
inline constexpr double kGraticuleLabelLeft = 1.0;
// Canvas rows of the image's first and last rows: the limit lines and the separators' ends.
inline constexpr double kGraticuleTop = geometry::kWaveformImageTop;
inline constexpr double kGraticuleBottom = geometry::kWaveformImageTop + geometry::kWaveformHeight - 1;

// Left margin of the image on the canvas: room for the labels, or the plain margin.
constexpr double waveformLeftMargin(bool labels)
{
    return labels ? geometry::kLabelledLeftMargin : geometry::kUnlabelledLeftMargin;
}

// Lines from top to bottom (for the YUV parade the Y' third's, then the
// chroma thirds'), then the two limit lines, then the separators; labels
// from top to bottom, the Y' third's in the margin, then the chroma thirds'
// past the canvas's right edge, where their lines end: the two thirds share
// one chroma scale whose lines run across both.
WaveformGraticule waveformGraticule(const WaveformGraticuleInput& input);

// A label's text: the value truncated toward zero. Values a rounding error
// short of a whole number count as that number.
std::string graticuleLabelText(double value);

} // namespace qrw
