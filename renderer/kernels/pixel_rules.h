// The pixel rules that the kernels and the C++ side (the CPU decodes, the
// frame byte counts, the kernels' references) must apply alike: the colour
// matrices, the chromaticity and diamond bins, the 10-bit code rule and the
// bytes of the NV12 and packed 10-bit layouts. All are whole-number maths, so
// that every OpenCL implementation gives the same bytes. Plain C that OpenCL C and C++ both
// compile: the kernel source takes it as its first part, the C++ side
// includes it.
//
// Colour spaces are the renderer's numbers: 1 BT.601, 3 BT.2020, any other
// BT.709 (the host resolves 0 before it reaches here).
#ifndef QRW_PIXEL_RULES_H
#define QRW_PIXEL_RULES_H

#ifdef __cplusplus
#include <cstdint>
#define QRW_PIXEL_RULE constexpr
#define QRW_PIXEL_TABLE inline constexpr
namespace qrw::renderer {
using RuleBytes = std::uint64_t;
using RuleWord = std::uint32_t;
using RuleSigned = std::int64_t;
#else
#define QRW_PIXEL_RULE static inline
#define QRW_PIXEL_TABLE __constant
typedef ulong RuleBytes;
typedef uint RuleWord;
typedef long RuleSigned;
#endif

// 8-bit studio range: Y' from 16, Cb and Cr about 128.
#define QRW_STUDIO_BLACK 16
#define QRW_CHROMA_ZERO 128

// The colour matrices in fixed point, as broadcast converters work: each
// coefficient is the standard's, derived from its luma weights, times 2^16
// and rounded; the products are summed exactly in 32-bit integers and the sum
// is rounded once, halves up. So every device, every compiler's contraction
// and relaxed maths give the same codes, within 0.01 of a code of the exact
// matrices. Colour spaces as above; the test of these rules derives each
// number from the luma weights the graticules are drawn with.
#define QRW_FIXED_BITS 16
#define QRW_FIXED_HALF (1 << (QRW_FIXED_BITS - 1))

// Full-range R'G'B' of studio Y'CbCr: R = luma (Y' - 16) + crToR (Cr - 128),
// G = luma (Y' - 16) - cbToG (Cb - 128) - crToG (Cr - 128), B = luma (Y' -
// 16) + cbToB (Cb - 128); luma is 255 / 219.
#define QRW_DECODE_LUMA 76309

QRW_PIXEL_RULE int decodeCrToR(unsigned int cs)
{
    return cs == 1u ? 104597 : cs == 3u ? 110014 : 117489;
}

QRW_PIXEL_RULE int decodeCbToG(unsigned int cs)
{
    return cs == 1u ? 25675 : cs == 3u ? 12277 : 13975;
}

QRW_PIXEL_RULE int decodeCrToG(unsigned int cs)
{
    return cs == 1u ? 53279 : cs == 3u ? 42626 : 34925;
}

QRW_PIXEL_RULE int decodeCbToB(unsigned int cs)
{
    return cs == 1u ? 132201 : cs == 3u ? 140363 : 138438;
}

// A fixed-point sum, its half already added, as a code from 0 to 255.
QRW_PIXEL_RULE unsigned int fixedToByte(int sum)
{
    const int top = 255 << QRW_FIXED_BITS;
    return (unsigned int)(sum < 0 ? 0 : sum > top ? top : sum) >> QRW_FIXED_BITS;
}

// Studio Y' of full-range R'G'B': 16 + (219 / 255) (kr R' + kg G' + kb B').
// The green weight is what the scale leaves, so greys keep their level.
#define QRW_ENCODE_LUMA_SCALE 56284

QRW_PIXEL_RULE int encodeLumaR(unsigned int cs)
{
    return cs == 1u ? 16829 : cs == 3u ? 14786 : 11966;
}

QRW_PIXEL_RULE int encodeLumaB(unsigned int cs)
{
    return cs == 1u ? 6416 : cs == 3u ? 3338 : 4064;
}

// Cb = 128 + (224 / 255) (B' - Y') / (2 (1 - kb)), Cr = 128 + (224 / 255)
// (R' - Y') / (2 (1 - kr)). Their own component weighs 112 / 255 in both;
// the other two weights sum to minus that, so greys have no colour.
#define QRW_ENCODE_CHROMA_OWN 28784

QRW_PIXEL_RULE int encodeCbR(unsigned int cs)
{
    return cs == 1u ? -9714 : cs == 3u ? -8038 : -6596;
}

QRW_PIXEL_RULE int encodeCrB(unsigned int cs)
{
    return cs == 1u ? -4681 : cs == 3u ? -2315 : -2639;
}

// 8-bit studio-range Y', Cb or Cr of full-range codes r, g, b.
QRW_PIXEL_RULE unsigned int encodeLuma(int r, int g, int b, unsigned int cs)
{
    const int kr = encodeLumaR(cs), kb = encodeLumaB(cs);
    return fixedToByte(((QRW_STUDIO_BLACK << QRW_FIXED_BITS) + QRW_FIXED_HALF) + kr * r
                       + (QRW_ENCODE_LUMA_SCALE - kr - kb) * g + kb * b);
}

QRW_PIXEL_RULE unsigned int encodeCb(int r, int g, int b, unsigned int cs)
{
    const int kr = encodeCbR(cs);
    return fixedToByte(((QRW_CHROMA_ZERO << QRW_FIXED_BITS) + QRW_FIXED_HALF) + kr * r
                       - (QRW_ENCODE_CHROMA_OWN + kr) * g + QRW_ENCODE_CHROMA_OWN * b);
}

QRW_PIXEL_RULE unsigned int encodeCr(int r, int g, int b, unsigned int cs)
{
    const int kb = encodeCrB(cs);
    return fixedToByte(((QRW_CHROMA_ZERO << QRW_FIXED_BITS) + QRW_FIXED_HALF) + QRW_ENCODE_CHROMA_OWN * r
                       - (QRW_ENCODE_CHROMA_OWN + kb) * g + kb * b);
}

// Full-range R', G' or B' of studio codes y, cb, cr.
QRW_PIXEL_RULE unsigned int decodeR(int y, int cr, unsigned int cs)
{
    return fixedToByte(QRW_FIXED_HALF + QRW_DECODE_LUMA * (y - QRW_STUDIO_BLACK)
                       + decodeCrToR(cs) * (cr - QRW_CHROMA_ZERO));
}

QRW_PIXEL_RULE unsigned int decodeG(int y, int cb, int cr, unsigned int cs)
{
    return fixedToByte(QRW_FIXED_HALF + QRW_DECODE_LUMA * (y - QRW_STUDIO_BLACK)
                       - decodeCbToG(cs) * (cb - QRW_CHROMA_ZERO) - decodeCrToG(cs) * (cr - QRW_CHROMA_ZERO));
}

QRW_PIXEL_RULE unsigned int decodeB(int y, int cb, unsigned int cs)
{
    return fixedToByte(QRW_FIXED_HALF + QRW_DECODE_LUMA * (y - QRW_STUDIO_BLACK)
                       + decodeCbToB(cs) * (cb - QRW_CHROMA_ZERO));
}

// ---------------------------------------------------------------------------
// Chromaticity and diamond bins of the square scopes (256 x 256, row 0 at
// the top), in whole numbers: no device's division or power can move a
// point across a bin border.

// Linear light of each 8-bit code, the inverse of the BT.709 transfer
// function (which BT.601 and BT.2020 share), times 2^20 and rounded.
QRW_PIXEL_TABLE RuleWord linearLightOfCode[256] = {
    0,      914,    1828,   2741,    3655,    4569,    5483,    6397,    7310,    8224,   9138,   10052,  10966,
    11879,  12793,  13707,  14621,   15534,   16448,   17362,   18276,   19132,   20064,  21020,  22000,  23006,
    24035,  25090,  26170,  27275,   28405,   29560,   30740,   31947,   33178,   34436,  35719,  37028,  38363,
    39724,  41111,  42524,  43964,   45430,   46922,   48441,   49987,   51560,   53159,  54785,  56439,  58119,
    59827,  61561,  63323,  65113,   66930,   68774,   70646,   72546,   74474,   76429,  78412,  80423,  82463,
    84530,  86626,  88750,  90902,   93082,   95291,   97529,   99795,   102090,  104414, 106766, 109147, 111557,
    113996, 116465, 118962, 121488,  124044,  126629,  129243,  131887,  134560,  137263, 139995, 142757, 145549,
    148370, 151222, 154103, 157014,  159955,  162926,  165927,  168959,  172020,  175112, 178234, 181387, 184570,
    187783, 191027, 194302, 197607,  200943,  204310,  207707,  211136,  214595,  218085, 221606, 225158, 228741,
    232356, 236001, 239678, 243386,  247126,  250897,  254699,  258533,  262398,  266295, 270223, 274183, 278175,
    282199, 286254, 290341, 294460,  298611,  302794,  307010,  311257,  315536,  319847, 324191, 328567, 332975,
    337415, 341888, 346394, 350931,  355502,  360104,  364740,  369408,  374108,  378842, 383608, 388407, 393239,
    398103, 403001, 407931, 412895,  417891,  422921,  427984,  433080,  438209,  443371, 448567, 453796, 459058,
    464354, 469683, 475045, 480441,  485871,  491334,  496831,  502361,  507925,  513523, 519155, 524820, 530519,
    536252, 542019, 547820, 553655,  559524,  565427,  571364,  577336,  583341,  589381, 595455, 601563, 607705,
    613882, 620093, 626338, 632618,  638933,  645282,  651665,  658083,  664536,  671023, 677545, 684102, 690694,
    697320, 703981, 710677, 717408,  724173,  730974,  737810,  744680,  751586,  758527, 765503, 772514, 779560,
    786641, 793758, 800910, 808097,  815319,  822577,  829871,  837199,  844563,  851963, 859398, 866869, 874375,
    881917, 889495, 897108, 904757,  912441,  920162,  927918,  935710,  943538,  951401, 959301, 967237, 975208,
    983216, 991259, 999339, 1007455, 1015607, 1023795, 1032019, 1040279, 1048576,
};

// Linear R'G'B' to XYZ (D65 white of luminance 1), from the primaries, times
// 2^16 and rounded: rows X, Y, Z of BT.601 (625-line primaries), BT.709 and
// BT.2020 in turn.
QRW_PIXEL_TABLE RuleWord rgbToXyzFixed[27] = {
    28217, 22384, 11688, 14549, 46311, 4675, 1323,  8490,  61559, 27026, 23435, 11828, 13936, 46869,
    4731,  1267,  7812,  62294, 41744, 9478, 11068, 17216, 44433, 3886,  0,     1840,  69533,
};

QRW_PIXEL_RULE unsigned int rgbToXyzRow(unsigned int cs, unsigned int row)
{
    return (cs == 1u ? 0u : cs == 3u ? 18u : 9u) + 3u * row;
}

// floor(n / d) for d > 0, from 0 to 1024: the quotient in floats (any
// device's precision) only starts the search; the products decide.
QRW_PIXEL_RULE int floorOfRatio(RuleBytes n, RuleBytes d)
{
    const float estimate = (float)n / (float)d;
    int q = estimate > 1024.0f ? 1024 : estimate > 0.0f ? (int)estimate : 0;
    while (q > 0 && (RuleBytes)q * d > n)
        --q;
    while (q < 1024 && (RuleBytes)(q + 1) * d <= n)
        ++q;
    return q;
}

// x and y from 0 to 0.9 span the 256 bins: column floor(x 256 / 0.9), row
// floor(256 - y 256 / 0.9), both kept within the image.
#define QRW_CHROMA_SPAN_NUMERATOR 2560
#define QRW_CHROMA_SPAN_DENOMINATOR 9

// The chromaticity bin (row 256 + column) of full-range codes r, g, b, or -1
// for black, which has none.
QRW_PIXEL_RULE int chromaticityBin(unsigned int r, unsigned int g, unsigned int b, unsigned int cs)
{
    const RuleBytes lr = linearLightOfCode[r], lg = linearLightOfCode[g], lb = linearLightOfCode[b];
    const unsigned int kx = rgbToXyzRow(cs, 0), ky = rgbToXyzRow(cs, 1), kz = rgbToXyzRow(cs, 2);
    const RuleBytes x = rgbToXyzFixed[kx] * lr + rgbToXyzFixed[kx + 1] * lg + rgbToXyzFixed[kx + 2] * lb;
    const RuleBytes y = rgbToXyzFixed[ky] * lr + rgbToXyzFixed[ky + 1] * lg + rgbToXyzFixed[ky + 2] * lb;
    const RuleBytes z = rgbToXyzFixed[kz] * lr + rgbToXyzFixed[kz + 1] * lg + rgbToXyzFixed[kz + 2] * lb;
    const RuleBytes d = QRW_CHROMA_SPAN_DENOMINATOR * (x + y + z);
    if (d == 0)
        return -1;
    const int column = floorOfRatio(QRW_CHROMA_SPAN_NUMERATOR * x, d);
    // floor(256 - t) is 256 - ceil(t).
    const int row = 256 - floorOfRatio(QRW_CHROMA_SPAN_NUMERATOR * y + d - 1, d);
    return (row < 0 ? 0 : row > 255 ? 255 : row) * 256 + (column > 255 ? 255 : column);
}

// Diamond: with the codes R, G, B the upper point is C + B / 255 (127, -64) +
// G / 255 (-128, -64) and the lower C + R / 255 (127, 64) + G / 255 (-128,
// 64), C = (128, 128). Times 255 each coordinate is a whole number from 0 to
// 65,280, whose floor(n / 255) is ((n + 1) 257) >> 16; rows stay within the
// image.
#define QRW_DIAMOND_CENTRE_255 32640

QRW_PIXEL_RULE int floorOf255ths(int n)
{
    return ((n + 1) * 257) >> 16;
}

QRW_PIXEL_RULE int diamondBinOf255ths(int x255, int y255)
{
    const int row = floorOf255ths(y255);
    return (row < 255 ? row : 255) * 256 + floorOf255ths(x255);
}

QRW_PIXEL_RULE int upperDiamondBin(int g, int b)
{
    return diamondBinOf255ths(QRW_DIAMOND_CENTRE_255 + 127 * b - 128 * g, QRW_DIAMOND_CENTRE_255 - 64 * (b + g));
}

QRW_PIXEL_RULE int lowerDiamondBin(int r, int g)
{
    return diamondBinOf255ths(QRW_DIAMOND_CENTRE_255 + 127 * r - 128 * g, QRW_DIAMOND_CENTRE_255 + 64 * (r + g));
}

// ---------------------------------------------------------------------------
// 3-D LUT: trilinear in whole numbers. A code's place among the LUT's points
// is exact (the point below, and the weight of the one above in 255ths); the
// LUT's values and the intensity come in as floats times 2^16, rounded (an
// exact step on every device), values kept within +-128.

#define QRW_LUT_VALUE_LIMIT 128.0f

QRW_PIXEL_RULE unsigned int lutPointBelow(unsigned int code, unsigned int size)
{
    return code * (size - 1u) / 255u;
}

QRW_PIXEL_RULE unsigned int lutWeightAbove(unsigned int code, unsigned int size)
{
    return code * (size - 1u) % 255u;
}

// The output code of picture code p: `graded`, the sum over the eight points
// of value (2^16) times its three weights (255ths), blended with p by the
// intensity (2^16, 0 to 2^16), rounded once, halves up, within 0 to 255.
QRW_PIXEL_RULE unsigned int lutBlend(unsigned int p, RuleSigned graded, int intensity)
{
    // graded / 255^2 is the graded code in 2^-16; values of +-128 keep it
    // far above -2^32 (the bias), and 65,025 is odd, so there are no halves.
    const RuleSigned bias = (RuleSigned)1 << 32;
    const RuleSigned gradedCode = (graded + bias * 65025 + 32512) / 65025 - bias;
    const RuleSigned sum = (RuleSigned)(65536 - intensity) * (RuleSigned)p * 65536 + (RuleSigned)intensity * gradedCode
                           + ((RuleSigned)1 << 31);
    const RuleSigned top = (RuleSigned)255 << 32;
    return (unsigned int)((sum < 0 ? 0 : sum > top ? top : sum) >> 32);
}

// ---------------------------------------------------------------------------
// Focus peaking

// Whether a Laplacian of n codes (|4 c - four neighbours|) times the gain
// exceeds the threshold, which is in full scales (255 codes): one product a
// side, each rounded once on every device.
QRW_PIXEL_RULE bool laplacianMarks(int n, float gain, float threshold)
{
    return (float)n * gain > threshold * 255.0f;
}

// Code p blended towards the mark's code m by the mark's alpha a (0 to 255),
// rounded to the nearest code: (p (255 - a) + m a) / 255 is never a half.
QRW_PIXEL_RULE unsigned int peakingBlend(unsigned int p, unsigned int m, unsigned int a)
{
    return (2u * (p * (255u - a) + m * a) + 255u) / 510u;
}

// ---------------------------------------------------------------------------
// Frame layouts

// The 8-bit code of a 10-bit video code (0 to 1023). Video levels are
// defined so that a 10-bit code is the 8-bit code times four (64, 512 and 940
// are 16, 128 and 235), so the two low bits are rounded off, halves up, and
// the four codes above 1019 stay at 255.
QRW_PIXEL_RULE unsigned int tenBitCodeToEight(unsigned int code)
{
    const unsigned int eight = (code + 2u) >> 2;
    return eight < 255u ? eight : 255u;
}

// The vectorscope's bins: column Cb and row 255 - Cr, Cr upwards, one row
// for each of the 256 codes.
#define QRW_VECTORSCOPE_TOP_CODE 255

QRW_PIXEL_RULE int vectorscopeRow(int crCode)
{
    return QRW_VECTORSCOPE_TOP_CODE - crCode;
}

// Packed 10-bit 4:2:2: groups of six pixels in four little-endian words (16
// bytes); a row is whole blocks of 48 pixels in 128 bytes.
#define QRW_TEN_BIT_GROUP_PIXELS 6
#define QRW_TEN_BIT_GROUP_BYTES 16
#define QRW_TEN_BIT_BLOCK_PIXELS 48
#define QRW_TEN_BIT_BLOCK_BYTES 128

QRW_PIXEL_RULE RuleBytes tenBitRowBytes(RuleBytes width)
{
    return (width + QRW_TEN_BIT_BLOCK_PIXELS - 1) / QRW_TEN_BIT_BLOCK_PIXELS * QRW_TEN_BIT_BLOCK_BYTES;
}

// NV12 (4:2:0): the luma plane, then half as many chroma bytes, rounded up.
QRW_PIXEL_RULE RuleBytes nv12FrameBytes(RuleBytes width, RuleBytes height)
{
    return (3 * width * height + 1) / 2;
}

#ifdef __cplusplus
} // namespace qrw::renderer
#endif

#endif
