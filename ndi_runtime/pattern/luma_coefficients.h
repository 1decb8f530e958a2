#pragma once

#include <cstdint>

namespace qrw::ndi {

// Luma weights of one colour standard; Y'CbCr follows from them alone.
struct LumaCoefficients {
    double kr;
    double kb;
};

inline constexpr LumaCoefficients kBt601Coefficients{0.299, 0.114};
inline constexpr LumaCoefficients kBt709Coefficients{0.2126, 0.0722};
inline constexpr LumaCoefficients kBt2020Coefficients{0.2627, 0.0593};

// 8-bit studio (narrow) range quantisation shared by the three standards.
inline constexpr double kStudioLumaBlack8 = 16.0;
inline constexpr double kStudioLumaSpan8 = 219.0;
inline constexpr double kStudioChromaZero8 = 128.0;
inline constexpr double kStudioChromaSpan8 = 224.0;
// Full-range 8-bit R'G'B'.
inline constexpr double kFullRangeSpan8 = 255.0;

// Non-linear R'G'B', each in [0, 1].
struct RgbPrime {
    double r;
    double g;
    double b;
};

struct YCbCr8 {
    std::uint8_t y;
    std::uint8_t cb;
    std::uint8_t cr;
    friend bool operator==(const YCbCr8&, const YCbCr8&) = default;
};

// R'G'B' to 8-bit studio-range Y'CbCr with the given weights, rounded to nearest.
YCbCr8 studioYCbCr8(RgbPrime rgb, LumaCoefficients k);

// One R'G'B' component to a full-range 8-bit code, rounded to nearest.
std::uint8_t fullRange8(double value);

} // namespace qrw::ndi
