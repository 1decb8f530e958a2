#include "waveform_graticule.h"

#include <cmath>

namespace qrw {

namespace geo = geometry;

std::string graticuleLabelText(double value)
{
    // The steps are fractions such as 38.4 / 19, so a whole value may arrive
    // a few ulps below itself and would otherwise lose one.
    constexpr double snap = 1e-9;
    const double nearest = std::round(value);
    const double v = std::fabs(value - nearest) < snap ? nearest : value;
    const long long whole = static_cast<long long>(std::trunc(v));
    return std::to_string(whole);
}

WaveformGraticule waveformGraticule(const WaveformGraticuleInput& input)
{
    const geo::GraticuleScale scale = geo::graticuleScale(input.kind, input.scale);
    const double left = waveformLeftMargin(input.labels);
    const double right = input.canvasWidth - (geo::kLabelledLeftMargin - left);
    // In percent the YUV parade's chroma thirds have a scale of their own,
    // drawn from the first separator on.
    const bool chromaScale =
        input.kind == geo::WaveformKind::yuvParade && input.scale == geo::WaveformScale::percentage;
    const double lumaRight = chromaScale ? left + geo::paradeSeparatorOffset(1) : right;

    WaveformGraticule out;
    for (int i = 0; i <= scale.intervals; ++i) {
        const double row = geo::graticuleLineRow(input.kind, input.scale, i);
        if (input.labels && (scale.intervals - i) % scale.labelStep == 0) {
            out.labels.push_back(
                {graticuleLabelText(geo::graticuleLineValue(input.kind, input.scale, i)), {kGraticuleLabelLeft, row}});
        }
        if (input.lines) {
            const double y = row + geo::kWaveformImageTop;
            out.lines.push_back({{left, y}, {lumaRight, y}, kGraticuleLineOpacity});
        }
    }
    if (!input.lines) {
        return out;
    }
    if (chromaScale) {
        const geo::GraticuleScale chroma = geo::graticuleScale(input.kind, input.scale, geo::YuvComponent::cb);
        for (int i = 0; i <= chroma.intervals; ++i) {
            const double y = geo::graticuleLineCanvasY(input.kind, input.scale, i, geo::YuvComponent::cb);
            out.lines.push_back({{lumaRight, y}, {right, y}, kGraticuleLineOpacity});
        }
    }
    double opacity = kGraticuleLineOpacity;
    if (geo::usesStudioLines(input.kind, input.scale)) {
        opacity = kGraticuleFaintOpacity;
        out.lines.push_back({{left, kGraticuleTop}, {right, kGraticuleTop}, opacity});
        out.lines.push_back({{left, kGraticuleBottom}, {right, kGraticuleBottom}, opacity});
    }
    if (input.kind == geo::WaveformKind::rgbParade || input.kind == geo::WaveformKind::yuvParade) {
        for (int border = 1; border < geo::kParadeParts; ++border) {
            const double x = left + geo::paradeSeparatorOffset(border);
            out.lines.push_back({{x, kGraticuleTop}, {x, kGraticuleBottom}, opacity});
        }
    }
    return out;
}

} // namespace qrw
