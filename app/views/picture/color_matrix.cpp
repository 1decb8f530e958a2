/*
 * Runs a colour matrix over a premultiplied ARGB image in place, and picks the matrix the settings
 * call for. applyColorMatrix turns the factors into floats, splits the image into bands of rows
 * and filters them on the global thread pool and the calling thread together. Within a row, pixels
 * go four at a time through SSE2 where the build has it; the remainder, or the whole row
 * elsewhere, goes through filterPixel. The bands share only factors they read and write separate
 * rows, so they need no lock.
 */
#include "color_matrix.h"

#include <QImage>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QRW_COLOR_MATRIX_SSE2 1
#endif

namespace qrw {

namespace {

constexpr int kRows = 4;
constexpr int kColumns = 5;
// Smaller bands cost more in hand-offs than they save.
constexpr int kRowsPerBand = 64;
constexpr int kMaxBands = 8;

// The matrix as floats, m[row][column]; rows R', G', B', A'.
struct FloatMatrix {
    float m[kRows][kColumns];

    explicit FloatMatrix(const ColorMatrix& matrix)
    {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                // The flat array is stored row by row: the offset of G' is row 1, column 4, at
                // index 1 * 5 + 4 = 9.
                m[row][column] = static_cast<float>(matrix[static_cast<std::size_t>(row * kColumns + column)]);
            }
        }
    }
};

float clampChannel(float value)
{
    return std::min(std::max(value, 0.0f), 255.0f);
}

// Rounds to the nearest code by adding a half and truncating: 127.4 gives 127 and 127.5 gives 128.
// The value must lie in 0..255, as a larger one would spill into the next channel when the pixel
// is packed.
std::uint32_t toCode(float value)
{
    return static_cast<std::uint32_t>(value + 0.5f);
}

// With the identity, 0x80400000 has alpha 128 and red 64: red is unpremultiplied to 64 * 255 / 128
// = 127.5, and premultiplied again by 128 / 255 to 64.
std::uint32_t filterPixel(std::uint32_t pixel, const FloatMatrix& f)
{
    const auto& m = f.m;
    const float a = static_cast<float>(pixel >> 24);
    // Premultiplied channels never exceed alpha, so a 0 alpha leaves 0 whatever the factor.
    const float unpremultiply = 255.0f / std::max(a, 1.0f);
    const float r = static_cast<float>((pixel >> 16) & 0xFF) * unpremultiply;
    const float g = static_cast<float>((pixel >> 8) & 0xFF) * unpremultiply;
    const float b = static_cast<float>(pixel & 0xFF) * unpremultiply;
    const float outR = clampChannel(m[0][0] * r + m[0][1] * g + m[0][2] * b + m[0][3] * a + m[0][4]);
    const float outG = clampChannel(m[1][0] * r + m[1][1] * g + m[1][2] * b + m[1][3] * a + m[1][4]);
    const float outB = clampChannel(m[2][0] * r + m[2][1] * g + m[2][2] * b + m[2][3] * a + m[2][4]);
    const float outA = clampChannel(m[3][0] * r + m[3][1] * g + m[3][2] * b + m[3][3] * a + m[3][4]);
    // The colours were clamped to 255 first, so after this factor none exceeds the new alpha,
    // which premultiplied pixels require.
    const float premultiply = outA / 255.0f;
    return (toCode(outA) << 24) | (toCode(outR * premultiply) << 16) | (toCode(outG * premultiply) << 8)
           | toCode(outB * premultiply);
}

#ifdef QRW_COLOR_MATRIX_SSE2
// Every factor broadcast to four lanes, made once per image: the pixel
// stores may alias anything, so factors read per pixel would be re-read.
struct SseMatrix {
    __m128 m[kRows][kColumns];

    explicit SseMatrix(const FloatMatrix& f)
    {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                m[row][column] = _mm_set1_ps(f.m[row][column]);
            }
        }
    }
};

// Four pixels at once, one channel per register, the same arithmetic as filterPixel.
void filterFour(std::uint32_t* pixels, const SseMatrix& f)
{
    const auto& m = f.m;
    // An unaligned load, since four pixels may start at an address that is not a multiple of 16.
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128 b0 = _mm_cvtepi32_ps(_mm_and_si128(packed, byteMask));
    const __m128 g0 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 8), byteMask));
    const __m128 r0 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 16), byteMask));
    const __m128 a = _mm_cvtepi32_ps(_mm_srli_epi32(packed, 24));
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 zero = _mm_setzero_ps();
    __m128 r = r0;
    __m128 g = g0;
    __m128 b = b0;
    // Opaque pixels, nearly all of a video picture, need no unpremultiply.
    if (_mm_movemask_ps(_mm_cmpeq_ps(a, full)) != 0xF) {
        // One translucent pixel sends all four this way; the factor of an opaque one is 255 / 255
        // = 1, which leaves it unchanged.
        const __m128 unpremultiply = _mm_div_ps(full, _mm_max_ps(a, _mm_set1_ps(1.0f)));
        r = _mm_mul_ps(r0, unpremultiply);
        g = _mm_mul_ps(g0, unpremultiply);
        b = _mm_mul_ps(b0, unpremultiply);
    }
    const auto row = [&](int k) {
        __m128 sum = _mm_add_ps(_mm_mul_ps(m[k][0], r), _mm_mul_ps(m[k][1], g));
        sum = _mm_add_ps(sum, _mm_mul_ps(m[k][2], b));
        sum = _mm_add_ps(sum, _mm_mul_ps(m[k][3], a));
        sum = _mm_add_ps(sum, m[k][4]);
        return _mm_min_ps(_mm_max_ps(sum, zero), full);
    };
    const __m128 outR = row(0);
    const __m128 outG = row(1);
    const __m128 outB = row(2);
    const __m128 outA = row(3);
    const __m128 premultiply = _mm_mul_ps(outA, _mm_set1_ps(1.0f / 255.0f));
    const __m128 half = _mm_set1_ps(0.5f);
    // Truncation after adding a half, as toCode does.
    const auto code = [&](__m128 value) { return _mm_cvttps_epi32(_mm_add_ps(value, half)); };
    __m128i result = _mm_slli_epi32(code(outA), 24);
    result = _mm_or_si128(result, _mm_slli_epi32(code(_mm_mul_ps(outR, premultiply)), 16));
    result = _mm_or_si128(result, _mm_slli_epi32(code(_mm_mul_ps(outG, premultiply)), 8));
    result = _mm_or_si128(result, code(_mm_mul_ps(outB, premultiply)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
}
#endif

} // namespace

// Compares the numbers exactly, so a factor that is off by the smallest amount already counts as a
// filter.
bool isIdentity(const ColorMatrix& matrix)
{
    return matrix == kIdentityColorMatrix;
}

ColorMatrix pictureColorMatrix(const AppSettings& settings, bool falseColor)
{
    return settings.colorFilterEnabled && !falseColor ? settings.colorFilter : kIdentityColorMatrix;
}

void applyColorMatrix(QImage& image, const ColorMatrix& matrix)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        throw std::invalid_argument("A colour matrix needs Format_ARGB32_Premultiplied pixels, not format "
                                    + std::to_string(static_cast<int>(image.format())));
    }
    const FloatMatrix floats(matrix);
#ifdef QRW_COLOR_MATRIX_SSE2
    const SseMatrix lanes(floats);
#endif
    const int width = image.width();
    const qsizetype stride = image.bytesPerLine();
    // bits() first gives the image its own copy if its pixels are shared, so it is called once,
    // before the bands start, and they all use this pointer.
    std::uint8_t* bits = image.bits();
    const auto filterRows = [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride);
            int x = 0;
#ifdef QRW_COLOR_MATRIX_SSE2
            for (; x + 4 <= width; x += 4) {
                filterFour(line + x, lanes);
            }
#endif
            // Takes the last width % 4 pixels after the SSE2 loop, so a width of 10 leaves two;
            // without SSE2 it takes the whole row.
            for (; x < width; ++x) {
                line[x] = filterPixel(line[x], floats);
            }
        }
    };

    // Bands of rows on the shared pool, as the raster engine does with its
    // own fills, so a repaint waits for a fraction of the pass.
    const int height = image.height();
    QThreadPool& pool = *QThreadPool::globalInstance();
    // A height of 1080 allows 1080 / 64 = 16 bands; with 12 pool threads that becomes 12, then 8
    // by the upper limit. A height of 50 gives 0, raised to 1, and the calling thread does it all.
    const int bands = std::clamp(std::min(pool.maxThreadCount(), height / kRowsPerBand), 1, kMaxBands);
    QSemaphore finished;
    for (int band = 1; band < bands; ++band) {
        // The band number is captured by value because the loop moves on; the rest by reference,
        // which holds only because this function waits for the bands before it returns.
        pool.start([&, band] {
            // Each band ends where the next begins, by the same formula, so no row is missed or
            // filtered twice. With 1081 rows in 8 bands, band 1 is 135 to 270 and band 7 is 945 to
            // 1081.
            filterRows(band * height / bands, (band + 1) * height / bands);
            finished.release();
        });
    }
    filterRows(0, height / bands);
    // With a single band this acquires 0 and returns at once.
    finished.acquire(bands - 1);
}

} // namespace qrw
