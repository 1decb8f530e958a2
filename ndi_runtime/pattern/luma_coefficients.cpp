/*
 * Turns normalised colours into 8-bit codes through a weighted luma sum, two scaled colour
 * differences and one shared rounding and clamping step.
 */
#include "luma_coefficients.h"

#include <algorithm>
#include <cmath>

namespace qrw::ndi {

namespace {

std::uint8_t quantise(double code)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(code), 0L, 255L));
}

} // namespace

YCbCr8 studioYCbCr8(RgbPrime rgb, LumaCoefficients k)
{
    const double kg = 1.0 - k.kr - k.kb;
    const double y = k.kr * rgb.r + kg * rgb.g + k.kb * rgb.b;
    // The divisor scales the difference to [-0.5, 0.5]: pure blue gives 0.5, hence code 128 + 112
    // = 240.
    const double cb = (rgb.b - y) / (2.0 * (1.0 - k.kb));
    const double cr = (rgb.r - y) / (2.0 * (1.0 - k.kr));
    return {quantise(kStudioLumaBlack8 + kStudioLumaSpan8 * y), quantise(kStudioChromaZero8 + kStudioChromaSpan8 * cb),
            quantise(kStudioChromaZero8 + kStudioChromaSpan8 * cr)};
}

std::uint8_t fullRange8(double value)
{
    return quantise(kFullRangeSpan8 * value);
}

} // namespace qrw::ndi
