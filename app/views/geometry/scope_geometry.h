#pragma once

// Where a signal value lands on the renderer's scope images and on the
// graticule canvases drawn over them. The renderer's kernels put the traces
// here and the graticule painters draw their scales here, so a flat field
// sits on the line of its value. Pure maths: no toolkit, no device.
//
// Image coordinates: waveform images are 580 x 256, square-scope images
// 256 x 256, row 0 at the top; a pixel (column, row) covers [c, c+1) x [r, r+1).
// Canvas coordinates: the waveform tile is 600 x 276 with the image's top-left
// corner at (left margin, 10); square scopes are 276 x 276 with the image at (10, 10).

#include <render_images.h>
#include <scope_bins.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace qrw::geometry {

// Same values as the renderer's qrw_rocl_colorspace_e (without "automatic").
enum class ColorSpace : std::uint32_t { bt601 = 1, bt709 = 2, bt2020 = 3 };

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

struct Chromaticity {
    double x = 0.0;
    double y = 0.0;
};

// ---------------------------------------------------------------------------
// Standards: luma weights, primaries, white point, studio range.

struct LumaWeights {
    double kr = 0.0;
    double kb = 0.0;
    constexpr double kg() const { return 1.0 - kr - kb; }
};

inline constexpr LumaWeights bt601Luma{0.299, 0.114};    // ITU-R BT.601
inline constexpr LumaWeights bt709Luma{0.2126, 0.0722};  // ITU-R BT.709
inline constexpr LumaWeights bt2020Luma{0.2627, 0.0593}; // ITU-R BT.2020

constexpr LumaWeights lumaWeights(ColorSpace space)
{
    switch (space) {
    case ColorSpace::bt601:
        return bt601Luma;
    case ColorSpace::bt709:
        return bt709Luma;
    case ColorSpace::bt2020:
        return bt2020Luma;
    }
    return bt709Luma;
}

struct Primaries {
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
};

// BT.601 here means the 625-line (EBU) primaries.
inline constexpr Primaries bt601Primaries{{0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}};
inline constexpr Primaries bt709Primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
inline constexpr Primaries bt2020Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
inline constexpr Chromaticity d65{0.3127, 0.3290};

constexpr Primaries primaries(ColorSpace space)
{
    switch (space) {
    case ColorSpace::bt601:
        return bt601Primaries;
    case ColorSpace::bt709:
        return bt709Primaries;
    case ColorSpace::bt2020:
        return bt2020Primaries;
    }
    return bt709Primaries;
}

// 8-bit studio (limited) range.
inline constexpr double fullScale = 255.0;
inline constexpr double kStudioBlack = 16.0;
inline constexpr double kStudioWhite = 235.0;
inline constexpr double kStudioLumaRange = 219.0;   // 235 - 16
inline constexpr double kStudioChromaRange = 224.0; // 240 - 16
inline constexpr double kChromaZero = 128.0;

// ---------------------------------------------------------------------------
// Colour differences and luma of 8-bit full-range R'G'B'.

// Cb and Cr weights of 8-bit R'G'B', already scaled to the studio chroma range.
struct ChromaWeights {
    double cbR = 0.0, cbG = 0.0, cbB = 0.0;
    double crR = 0.0, crG = 0.0, crB = 0.0;
};

constexpr ChromaWeights chromaWeights(ColorSpace space)
{
    const LumaWeights k = lumaWeights(space);
    const double s = kStudioChromaRange / fullScale;
    const double cb = 0.5 / (1.0 - k.kb);
    const double cr = 0.5 / (1.0 - k.kr);
    return {-k.kr * cb * s, -k.kg() * cb * s, 0.5 * s, 0.5 * s, -k.kg() * cr * s, -k.kb * cr * s};
}

struct YCbCr {
    double y = 0.0;
    double cb = 0.0;
    double cr = 0.0;
};

// 8-bit studio-range Y'CbCr (unrounded) of 8-bit full-range R'G'B'.
constexpr YCbCr studioYCbCr(double r, double g, double b, ColorSpace space)
{
    const LumaWeights k = lumaWeights(space);
    const ChromaWeights c = chromaWeights(space);
    return {kStudioBlack + kStudioLumaRange / fullScale * (k.kr * r + k.kg() * g + k.kb * b),
            kChromaZero + c.cbR * r + c.cbG * g + c.cbB * b, kChromaZero + c.crR * r + c.crG * g + c.crB * b};
}

// IRE of a studio luma code: 16 is 0, 235 is 100.
constexpr double ire(double lumaCode)
{
    return (lumaCode - kStudioBlack) * 100.0 / kStudioLumaRange;
}

// ---------------------------------------------------------------------------
// Waveform images.

inline constexpr int kWaveformWidth = static_cast<int>(kWaveformImageWidth);
inline constexpr int kWaveformHeight = static_cast<int>(kWaveformImageHeight);
inline constexpr int kParadeParts = 3;
// Each parade component takes a third of 192 columns. A dark column lies
// before the first, between each two (the separators, 193 and 386) and after
// the last, so no column holds two components.
inline constexpr int kParadeThirdWidth = 192;
// Black level magnifies the lowest 15 % of the 256 code values.
inline constexpr double kBlackLevelRange = 38.4;

// Column of frame column x in a frame w wide: floor(x * 580 / w).
constexpr int waveformColumn(std::uint32_t x, std::uint32_t w)
{
    return static_cast<int>(static_cast<std::uint64_t>(x) * kWaveformWidth / w);
}

// First column of parade component k (0, 1, 2 from the left): 1, 194, 387.
constexpr int paradeThirdLeft(int k)
{
    return 1 + (kParadeThirdWidth + 1) * k;
}

// The dark column before parade component `border` (1 or 2): 193, 386.
constexpr int paradeSeparatorColumn(int border)
{
    return paradeThirdLeft(border) - 1;
}

// Column within its third of waveform column o: the parade folds the 580
// columns into 192, three or four to a column.
constexpr int paradeThirdColumn(int o)
{
    return o * kParadeThirdWidth / kWaveformWidth;
}

// Column of frame column x for parade component k.
constexpr int paradeColumn(int k, std::uint32_t x, std::uint32_t w)
{
    return paradeThirdLeft(k) + paradeThirdColumn(waveformColumn(x, w));
}

// Row of an 8-bit code (studio Y' for luma, full-range code for RGB).
constexpr int waveformRow(int code)
{
    return (kWaveformHeight - 1) - code;
}

// Row of a code on the black-level image: min(255, floor(256 - c * 256 / 38.4));
// none for codes above 38.4, which fall off the top.
constexpr std::optional<int> blackLevelRow(int code)
{
    // 256 / 38.4 = 20 / 3, so the row is floor((768 - 20 c) / 3).
    const int numerator = 3 * kWaveformHeight - 20 * code;
    if (numerator < 0) {
        return std::nullopt;
    }
    const int row = numerator / 3;
    return row > kWaveformHeight - 1 ? kWaveformHeight - 1 : row;
}

// ---------------------------------------------------------------------------
// Waveform graticule (the 600 x 276 tile canvas).

// Same order as the application's waveform kinds.
enum class WaveformKind { luma, rgbOverlayed, rgbParade, yuvParade, rgbBlackLevel };
enum class WaveformScale { percentage, bits };
// Which component of a YUV parade a value belongs to.
enum class YuvComponent { luma, cb, cr };

inline constexpr double kWaveformCanvasWidth = 600.0;
inline constexpr double kWaveformCanvasHeight = 276.0;
inline constexpr double kWaveformImageTop = 10.0;
inline constexpr double kLabelledLeftMargin = 22.0;
inline constexpr double kUnlabelledLeftMargin = 10.0;

// The row that an 8-bit code lights on a kind's image (255 - code; on the
// black-level image the magnified row, or -1 above its top).
constexpr int waveformCodeRow(WaveformKind kind, int code)
{
    if (kind == WaveformKind::rgbBlackLevel) {
        return blackLevelRow(code).value_or(-1);
    }
    return waveformRow(code);
}

// The whole code nearest to a level, halves up, as the renderer rounds.
constexpr int nearestCode(double level)
{
    const double raised = level + 0.5;
    const int whole = static_cast<int>(raised);
    return whole > raised ? whole - 1 : whole;
}

struct GraticuleScale {
    int intervals = 0;  // n: n + 1 lines
    double top = 0.0;   // value of line 0
    double range = 0.0; // value from line 0 to line n
    int labelStep = 1;  // a label on every labelStep-th line from the bottom
};

// The YUV parade's Y' third reads like luma (0 to 100 %, or codes 0 to
// 255), its chroma thirds about zero chroma (-50 % to +50 %, or -128 to 127).
// In 8 bit the lines stand every 32 codes, the top one on code 255.
constexpr GraticuleScale graticuleScale(WaveformKind kind, WaveformScale scale,
                                        YuvComponent component = YuvComponent::luma)
{
    const bool percent = scale == WaveformScale::percentage;
    const double codes = 2.56; // 8-bit values per percent of the 256-row height
    switch (kind) {
    case WaveformKind::yuvParade:
        if (component == YuvComponent::luma) {
            return percent ? GraticuleScale{10, 100.0, 100.0, 2} : GraticuleScale{8, 100.0 * codes, 100.0 * codes, 2};
        }
        return percent ? GraticuleScale{10, 50.0, 100.0, 1} : GraticuleScale{8, 50.0 * codes, 100.0 * codes, 1};
    case WaveformKind::rgbBlackLevel:
        return percent ? GraticuleScale{15, 15.0, 15.0, 3} : GraticuleScale{19, 15.0 * codes, 15.0 * codes, 3};
    default:
        return percent ? GraticuleScale{10, 100.0, 100.0, 2} : GraticuleScale{8, 100.0 * codes, 100.0 * codes, 2};
    }
}

constexpr bool usesStudioLines(WaveformKind kind, WaveformScale scale)
{
    return scale == WaveformScale::percentage && (kind == WaveformKind::luma || kind == WaveformKind::yuvParade);
}

// The graticule value of an 8-bit code on a waveform kind: luma codes are
// studio Y', RGB codes full range, YUV parade codes Y', Cb or Cr.
constexpr double graticuleValueOfCode(WaveformKind kind, WaveformScale scale, double code,
                                      YuvComponent component = YuvComponent::luma)
{
    const bool percent = scale == WaveformScale::percentage;
    switch (kind) {
    case WaveformKind::luma:
        return percent ? ire(code) : code;
    case WaveformKind::yuvParade:
        if (component == YuvComponent::luma) {
            return percent ? ire(code) : code;
        }
        return percent ? (code - kChromaZero) * 100.0 / kStudioChromaRange : code - kChromaZero;
    default:
        return percent ? code * 100.0 / fullScale : code;
    }
}

// The 8-bit code of a graticule value: the inverse of graticuleValueOfCode.
constexpr double codeOfGraticuleValue(WaveformKind kind, WaveformScale scale, double value,
                                      YuvComponent component = YuvComponent::luma)
{
    const bool percent = scale == WaveformScale::percentage;
    switch (kind) {
    case WaveformKind::luma:
        return percent ? kStudioBlack + value * kStudioLumaRange / 100.0 : value;
    case WaveformKind::yuvParade:
        if (component == YuvComponent::luma) {
            return percent ? kStudioBlack + value * kStudioLumaRange / 100.0 : value;
        }
        return percent ? kChromaZero + value * kStudioChromaRange / 100.0 : kChromaZero + value;
    default:
        return percent ? value * fullScale / 100.0 : value;
    }
}

// Image row of the line of a graticule value (in percent or 8-bit units):
// through the middle of the row that the level's nearest code lights, so a
// flat field of that level sits on the line.
constexpr double graticuleValueRow(WaveformKind kind, WaveformScale scale, double value,
                                   YuvComponent component = YuvComponent::luma)
{
    return waveformCodeRow(kind, nearestCode(codeOfGraticuleValue(kind, scale, value, component))) + 0.5;
}

// Label value of graticule line i (before truncation to an integer). No
// line stands above the top code: the 8-bit scale's 256 is 255, the row
// that code lights.
constexpr double graticuleLineValue(WaveformKind kind, WaveformScale scale, int i,
                                    YuvComponent component = YuvComponent::luma)
{
    const GraticuleScale g = graticuleScale(kind, scale, component);
    const double value = g.top - i * (g.range / g.intervals);
    const double topCode = graticuleValueOfCode(kind, scale, fullScale, component);
    return value > topCode ? topCode : value;
}

// Image row of graticule line i (0 at the top).
constexpr double graticuleLineRow(WaveformKind kind, WaveformScale scale, int i,
                                  YuvComponent component = YuvComponent::luma)
{
    return graticuleValueRow(kind, scale, graticuleLineValue(kind, scale, i, component), component);
}

// Canvas row of graticule line i.
constexpr double graticuleLineCanvasY(WaveformKind kind, WaveformScale scale, int i,
                                      YuvComponent component = YuvComponent::luma)
{
    return graticuleLineRow(kind, scale, i, component) + kWaveformImageTop;
}

// x of the separator before parade component `border` (1 or 2), from the
// image's left edge: the middle of its dark column.
constexpr double paradeSeparatorOffset(int border)
{
    return paradeSeparatorColumn(border) + 0.5;
}

// ---------------------------------------------------------------------------
// Square scopes (256 x 256 images on 276 x 276 canvases).

inline constexpr int kSquareScopeSize = static_cast<int>(kSquareScopeImageSide);
inline constexpr double kSquareCanvasSize = 276.0;
inline constexpr double kSquareImageOffset = 10.0;

constexpr Point toSquareCanvas(Point image)
{
    return {image.x + kSquareImageOffset, image.y + kSquareImageOffset};
}

// Vectorscope: the point of (unrounded) 8-bit Cb and Cr codes, on the rule
// the renderer bins by: column Cb, row 255 - Cr, a whole code at the middle
// of its pixel.
constexpr Point vectorscopePointOfCodes(double cbCode, double crCode)
{
    return {cbCode + 0.5, kVectorscopeTopCode - crCode + 0.5};
}

// The same for 8-bit R'G'B' of the colour space.
constexpr Point vectorscopePoint(double r, double g, double b, ColorSpace space)
{
    const ChromaWeights c = chromaWeights(space);
    return vectorscopePointOfCodes(kChromaZero + c.cbR * r + c.cbG * g + c.cbB * b,
                                   kChromaZero + c.crR * r + c.crG * g + c.crB * b);
}

// A colour with components from 0 to 1.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

constexpr Rgb rgbOfHex(std::uint32_t rgb)
{
    return {((rgb >> 16) & 0xFF) / fullScale, ((rgb >> 8) & 0xFF) / fullScale, (rgb & 0xFF) / fullScale};
}

// The graticule's published weights: each standard's Cb and Cr weights times
// 224 / 255, to five places. chromaWeights derives the same from the luma weights.
inline constexpr ChromaWeights bt601VectorscopeWeights{-0.14822, -0.29099, 0.43922, 0.43922, -0.36779, -0.07143};
inline constexpr ChromaWeights bt709VectorscopeWeights{-0.10064, -0.33857, 0.43922, 0.43922, -0.39894, -0.04027};
inline constexpr ChromaWeights bt2020VectorscopeWeights{-0.12266, -0.31656, 0.43922, 0.43922, -0.40389, -0.03533};

constexpr ChromaWeights vectorscopeWeights(ColorSpace space)
{
    switch (space) {
    case ColorSpace::bt601:
        return bt601VectorscopeWeights;
    case ColorSpace::bt709:
        return bt709VectorscopeWeights;
    case ColorSpace::bt2020:
        return bt2020VectorscopeWeights;
    }
    return bt709VectorscopeWeights;
}

// The colour's point on the vectorscope image: its channels rounded to 8
// bits, then the point of its Cb and Cr, Cb to the right, Cr upwards.
inline Point rgbToVectorscopePoint(Rgb color, ColorSpace space)
{
    const ChromaWeights w = vectorscopeWeights(space);
    const double r = std::round(color.r * fullScale);
    const double g = std::round(color.g * fullScale);
    const double b = std::round(color.b * fullScale);
    return vectorscopePointOfCodes(kChromaZero + r * w.cbR + g * w.cbG + b * w.cbB,
                                   kChromaZero + r * w.crR + g * w.crG + b * w.crB);
}

// CIE 1931: x and y from 0 to 0.9 cover the image.
inline constexpr double kChromaticitySpan = 0.9;

constexpr Point chromaticityPoint(Chromaticity c)
{
    const double k = kSquareScopeSize / kChromaticitySpan;
    return {c.x * k, kSquareScopeSize - c.y * k};
}

struct Matrix3 {
    double m[3][3] = {};
};

constexpr Matrix3 inverse(const Matrix3& a)
{
    const auto& m = a.m;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    Matrix3 r;
    r.m[0][0] = c00 / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = c01 / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = c02 / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// Linear RGB to XYZ for the primaries with a D65 white of luminance 1.
constexpr Matrix3 rgbToXyz(ColorSpace space)
{
    const Primaries p = primaries(space);
    const Chromaticity c[3] = {p.red, p.green, p.blue};
    Matrix3 xyz; // columns: XYZ of each primary with Y = 1
    for (int i = 0; i < 3; ++i) {
        xyz.m[0][i] = c[i].x / c[i].y;
        xyz.m[1][i] = 1.0;
        xyz.m[2][i] = (1.0 - c[i].x - c[i].y) / c[i].y;
    }
    const double white[3] = {d65.x / d65.y, 1.0, (1.0 - d65.x - d65.y) / d65.y};
    const Matrix3 inv = inverse(xyz);
    double s[3] = {};
    for (int i = 0; i < 3; ++i) {
        s[i] = inv.m[i][0] * white[0] + inv.m[i][1] * white[1] + inv.m[i][2] * white[2];
    }
    Matrix3 result;
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            result.m[r][col] = xyz.m[r][col] * s[col];
        }
    }
    return result;
}

// Scene-linear value of a non-linear component from 0 to 1: the inverse of the
// BT.709 transfer function, which BT.601 and BT.2020 share.
inline double linearize(double v)
{
    return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
}

// Chromaticity of 8-bit R'G'B'; none for black.
inline std::optional<Chromaticity> chromaticityOf(double r, double g, double b, ColorSpace space)
{
    const double lin[3] = {linearize(r / fullScale), linearize(g / fullScale), linearize(b / fullScale)};
    const Matrix3 m = rgbToXyz(space);
    double xyz[3] = {};
    for (int i = 0; i < 3; ++i) {
        xyz[i] = m.m[i][0] * lin[0] + m.m[i][1] * lin[1] + m.m[i][2] * lin[2];
    }
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (sum <= 0.0) {
        return std::nullopt;
    }
    return Chromaticity{xyz[0] / sum, xyz[1] / sum};
}

// Diamond: the upper diamond plots blue against green, the lower red against
// green; components from 0 to 1. Rows are clamped to the image by the renderer.
inline constexpr Point kDiamondCentre{128.0, 128.0};
inline constexpr Point kDiamondBlueAxis{127.0, -64.0};
inline constexpr Point kDiamondRedAxis{127.0, 64.0};
inline constexpr Point kDiamondUpperGreenAxis{-128.0, -64.0};
inline constexpr Point kDiamondLowerGreenAxis{-128.0, 64.0};

constexpr Point upperDiamondPoint(double g, double b)
{
    return {kDiamondCentre.x + b * kDiamondBlueAxis.x + g * kDiamondUpperGreenAxis.x,
            kDiamondCentre.y + b * kDiamondBlueAxis.y + g * kDiamondUpperGreenAxis.y};
}

constexpr Point lowerDiamondPoint(double r, double g)
{
    return {kDiamondCentre.x + r * kDiamondRedAxis.x + g * kDiamondLowerGreenAxis.x,
            kDiamondCentre.y + r * kDiamondRedAxis.y + g * kDiamondLowerGreenAxis.y};
}

} // namespace qrw::geometry
