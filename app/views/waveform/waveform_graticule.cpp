/*
 * Computes the lines and value labels of a waveform scale as plain canvas geometry, keeping
 * nothing between calls. The left margin and right edge are settled first, then two local helpers
 * append rows for one component at a time, so the YUV parade runs them twice. Lines and labels are
 * switched separately but take their rows from the same scale.
 */
#include "waveform_graticule.h"

#include <cmath>

namespace qrw {

namespace geo = geometry;

std::string graticuleLabelText(double value)
{
    // The steps are fractions such as 38.4 / 19, so a whole value may arrive
    // a few ulps below itself and would otherwise lose one.
    constexpr double snap = 1e-9;
    // With the snap 37.9999999999 gives "38", while 38.4 still gives "38" by truncation. Going
    // through an integer also turns -0.4 into "0", not "-0".
    const double nearest = std::round(value);
    const double v = std::fabs(value - nearest) < snap ? nearest : value;
    const long long whole = static_cast<long long>(std::trunc(v));
    return std::to_string(whole);
}

WaveformGraticule waveformGraticule(const WaveformGraticuleInput& input)
{
    const double left = waveformLeftMargin(input.labels);
    // Hiding the labels moves both edges left by the same amount, so the image stays canvasWidth -
    // kLabelledLeftMargin wide.
    const double right = input.canvasWidth - (geo::kLabelledLeftMargin - left);
    // The YUV parade's chroma thirds have a scale of their own, drawn from
    // the first separator on and labelled once, right of the Cr third.
    const bool yuv = input.kind == geo::WaveformKind::yuvParade;
    const double lumaRight = yuv ? left + geo::paradeSeparatorOffset(1) : right;

    WaveformGraticule out;
    const auto addScale = [&](geo::YuvComponent component, double from, double to) {
        const geo::GraticuleScale scale = geo::graticuleScale(input.kind, input.scale, component);
        // Both ends of the scale get a line, so n intervals make n + 1 lines.
        for (int i = 0; i <= scale.intervals && input.lines; ++i) {
            const double y = geo::graticuleLineCanvasY(input.kind, input.scale, i, component);
            out.lines.push_back({{from, y}, {to, y}, kGraticuleLineOpacity});
        }
    };
    const auto addLabels = [&](geo::YuvComponent component, double x, GraticuleLabelAlign align) {
        const geo::GraticuleScale scale = geo::graticuleScale(input.kind, input.scale, component);
        for (int i = 0; i <= scale.intervals && input.labels; ++i) {
            // Counted from the last row up, so that row keeps its label: 10 intervals with a step
            // of 4 label rows 2, 6 and 10.
            if ((scale.intervals - i) % scale.labelStep == 0) {
                out.labels.push_back(
                    {graticuleLabelText(geo::graticuleLineValue(input.kind, input.scale, i, component)),
                     {x, geo::graticuleLineRow(input.kind, input.scale, i, component)},
                     align});
            }
        }
    };
    addScale(geo::YuvComponent::luma, left, lumaRight);
    addLabels(geo::YuvComponent::luma, kGraticuleLabelLeft, GraticuleLabelAlign::centre);
    if (yuv) {
        addScale(geo::YuvComponent::cb, lumaRight, right);
        addLabels(geo::YuvComponent::cb, right, GraticuleLabelAlign::left);
    }
    // The labels are already in place; limit lines and separators go with the lines switch.
    if (!input.lines) {
        return out;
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
