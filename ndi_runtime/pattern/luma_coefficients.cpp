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
    const double cb = (rgb.b - y) / (2.0 * (1.0 - k.kb));
    const double cr = (rgb.r - y) / (2.0 * (1.0 - k.kr));
    return {quantise(studioLumaBlack8 + studioLumaSpan8 * y), quantise(studioChromaZero8 + studioChromaSpan8 * cb),
            quantise(studioChromaZero8 + studioChromaSpan8 * cr)};
}

std::uint8_t fullRange8(double value)
{
    return quantise(fullRangeSpan8 * value);
}

} // namespace qrw::ndi
