// The pixel rules that the kernels and the C++ side (the CPU decodes, the
// frame byte counts, the kernels' references) must apply alike: the Y'CbCr
// decode coefficients, the luma weights, the 10-bit code rule and the bytes
// of the NV12 and packed 10-bit layouts. Plain C that OpenCL C and C++ both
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
namespace qrw::renderer {
using RuleBytes = std::uint64_t;
#else
#define QRW_PIXEL_RULE static inline
typedef ulong RuleBytes;
#endif

// 8-bit studio range: Y' from 16, Cb and Cr about 128; 255 / 219 scales Y'.
#define QRW_STUDIO_BLACK 16
#define QRW_CHROMA_ZERO 128
#define QRW_STUDIO_LUMA_SCALE 1.16438f

// Full-range R'G'B' of studio Y'CbCr, with y = scale (Y' - 16):
// R = y + crToR (Cr - 128), G = (y - cbToG (Cb - 128)) - crToG (Cr - 128),
// B = y + cbToB (Cb - 128).
QRW_PIXEL_RULE float decodeCrToR(unsigned int cs)
{
    return cs == 1u ? 1.59603f : cs == 3u ? 1.67867f : 1.79274f;
}

QRW_PIXEL_RULE float decodeCbToG(unsigned int cs)
{
    return cs == 1u ? 0.39176f : cs == 3u ? 0.18733f : 0.21325f;
}

QRW_PIXEL_RULE float decodeCrToG(unsigned int cs)
{
    return cs == 1u ? 0.81297f : cs == 3u ? 0.65042f : 0.53291f;
}

QRW_PIXEL_RULE float decodeCbToB(unsigned int cs)
{
    return cs == 1u ? 2.01723f : cs == 3u ? 2.14177f : 2.1124f;
}

// Luma weights of R', G' and B' (Y' = kr R' + kg G' + kb B').
QRW_PIXEL_RULE float lumaWeightR(unsigned int cs)
{
    return cs == 1u ? 0.299f : cs == 3u ? 0.2627f : 0.2126f;
}

QRW_PIXEL_RULE float lumaWeightG(unsigned int cs)
{
    return cs == 1u ? 0.587f : cs == 3u ? 0.678f : 0.7152f;
}

QRW_PIXEL_RULE float lumaWeightB(unsigned int cs)
{
    return cs == 1u ? 0.114f : cs == 3u ? 0.0593f : 0.0722f;
}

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
