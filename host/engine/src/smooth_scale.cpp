/*
 * Shrinks 32-bit images into a device rectangle so that the result matches what QPainter draws
 * with smooth transformation. `smoothScaleApplies` comes first, as `SmoothReducer` divides by the
 * device size without checking it. The reducer plans columns and rows once; then each output row
 * is made from the two image rows it names. Up to a twofold reduction in width, whole rows are
 * blended and then their columns. Beyond that, four image pixels are sampled per output pixel,
 * with weights whose precision follows the painter's, as found by drawing a probe.
 */
#include "qrw_host/smooth_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QPainter>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QRW_SMOOTH_SCALE_SSE2 1
#endif
// Twice the lanes where the processor has them, chosen at run time.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QRW_SMOOTH_SCALE_AVX2 1
#endif

namespace qrw::host {

namespace {

// Positions are 16.16 fixed point: the upper bits are a pixel index, the lower 16 the fraction.
constexpr int fixedScale = 1 << 16;
constexpr int kHalfPoint = 1 << 15;
// The painter shifts its inverse mapping by this much so that positions on
// a pixel edge round the same way on every device.
constexpr double kEdgeShift = 1.0 / 65536;

int fixedAt(double scale, double origin, int pixel)
{
    return static_cast<int>((scale * (pixel + 0.5) + origin) * fixedScale) - kHalfPoint;
}

// One row: every column of the two source rows blended by `disty` (of 256),
// each channel apart as 16 bits, the row padded by one column each side
// that repeats its edge: `mix` holds (width + 2) * 4 values.
void blendRowsSse2(const std::uint32_t* top, const std::uint32_t* bottom, int disty, int width, std::uint16_t* mix)
{
    // The two weights add up to 256, so a sum is at most 255 * 256 = 65280 and fits an unsigned
    // 16-bit lane. For example, 100 over 200 with `disty` 64 gives (100 * 192 + 200 * 64) >> 8 =
    // 125.
    const auto d = static_cast<std::uint16_t>(disty);
    const auto id = static_cast<std::uint16_t>(256 - disty);
    const auto* t = reinterpret_cast<const std::uint8_t*>(top);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bottom);
    // Leaves the first four values free for the left padding, which is filled in last.
    std::uint16_t* out = mix + 4;
    const int bytes = width * 4;
    int i = 0;
#ifdef QRW_SMOOTH_SCALE_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightTop = _mm_set1_epi16(static_cast<short>(id));
    const __m128i weightBottom = _mm_set1_epi16(static_cast<short>(d));
    // Four pixels a step; the plain loop below finishes a width that is not a multiple of four
    // with the same arithmetic.
    for (; i + 16 <= bytes; i += 16) {
        const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(tv, zero), weightTop),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(bv, zero), weightBottom));
        const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(tv, zero), weightTop),
                                           _mm_mullo_epi16(_mm_unpackhi_epi8(bv, zero), weightBottom));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_srli_epi16(low, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_srli_epi16(high, 8));
    }
#endif
    for (; i < bytes; ++i) {
        out[i] = static_cast<std::uint16_t>((t[i] * id + b[i] * d) >> 8);
    }
    // Copies the finished first and last columns outwards, so a position beyond an edge blends the
    // edge with itself. This needs a width of at least 1.
    for (int c = 0; c < 4; ++c) {
        mix[c] = out[c];
        out[bytes + c] = out[bytes - 4 + c];
    }
}

// One output row: each device column the blend of the padded row's columns
// `left` and `left + 1` by its weight pair (256 - w four times, then w four
// times), each channel the top byte of its 16-bit sum.
void blendColumnsFrom(int i, const std::uint16_t* mix, const int* left, const std::uint16_t* weights, int columns,
                      std::uint32_t* out)
{
#ifdef QRW_SMOOTH_SCALE_SSE2
    for (; i + 2 <= columns; i += 2) {
        // One load takes eight values, the columns `left` and `left + 1`, and multiplies them by
        // the matching weight pair.
        const __m128i p0 = _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + 4 * left[i])),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * i)));
        const __m128i p1 = _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + 4 * left[i + 1])),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * (i + 1))));
        // The low halves hold both left products and the high halves both right ones, so one
        // addition finishes two pixels.
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1));
        // After the shift each value is at most 255, so the saturating pack changes nothing.
        const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    for (; i < columns; ++i) {
        const std::uint16_t* a = mix + 4 * left[i];
        const std::uint16_t* w = weights + 8 * i;
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            const auto sum = static_cast<std::uint16_t>(a[c] * w[c] + a[c + 4] * w[c + 4]);
            pixel |= static_cast<std::uint32_t>(sum >> 8) << (8 * c);
        }
        out[i] = pixel;
    }
}

#ifdef QRW_SMOOTH_SCALE_AVX2
// Same result as the SSE2 version, sixteen channels at once. The target attribute lets this one
// function use AVX2 in a build for older processors, so it may be called only after `hasAvx2` says
// yes.
__attribute__((target("avx2"))) void blendRowsAvx2(const std::uint32_t* top, const std::uint32_t* bottom, int disty,
                                                   int width, std::uint16_t* mix)
{
    const auto* t = reinterpret_cast<const std::uint8_t*>(top);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bottom);
    std::uint16_t* out = mix + 4;
    const int bytes = width * 4;
    const __m256i weightTop = _mm256_set1_epi16(static_cast<short>(256 - disty));
    const __m256i weightBottom = _mm256_set1_epi16(static_cast<short>(disty));
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        // Widening keeps the bytes in order across both lanes, so no separate low and high halves
        // are needed.
        const __m256i tv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)));
        const __m256i bv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(tv, weightTop), _mm256_mullo_epi16(bv, weightBottom));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_srli_epi16(sum, 8));
    }
    const auto d = static_cast<std::uint16_t>(disty);
    const auto id = static_cast<std::uint16_t>(256 - disty);
    for (; i < bytes; ++i) {
        out[i] = static_cast<std::uint16_t>((t[i] * id + b[i] * d) >> 8);
    }
    for (int c = 0; c < 4; ++c) {
        mix[c] = out[c];
        out[bytes + c] = out[bytes - 4 + c];
    }
}

__attribute__((target("avx2"))) int blendColumnsAvx2(const std::uint16_t* mix, const int* left,
                                                     const std::uint16_t* weights, int columns, std::uint32_t* out)
{
    // Packing works within each 128-bit lane and leaves columns i, i + 2, 0, 0 and then i + 1, i +
    // 3, 0, 0. Picking words 0, 4, 1, 5 first puts the four pixels back in order in the low half,
    // which is the half stored.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 4 <= columns; i += 4) {
        const auto load = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + 4 * left[k])); };
        const __m256i first = _mm256_inserti128_si256(_mm256_castsi128_si256(load(i)), load(i + 1), 1);
        const __m256i second = _mm256_inserti128_si256(_mm256_castsi128_si256(load(i + 2)), load(i + 3), 1);
        const __m256i a = _mm256_mullo_epi16(
            first, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * static_cast<std::size_t>(i))));
        const __m256i b = _mm256_mullo_epi16(second, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                                         weights + 8 * static_cast<std::size_t>(i + 2))));
        // Lanes: columns i and i + 2, then i + 1 and i + 3.
        const __m256i sum = _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
        const __m256i bytes = _mm256_packus_epi16(_mm256_srli_epi16(sum, 8), _mm256_setzero_si256());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, order)));
    }
    // Up to three columns are left over; `blendColumns` passes this index on so that
    // `blendColumnsFrom` finishes them.
    return i;
}

bool hasAvx2()
{
    // The processor is asked once and the answer kept, as this is called for every row.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void blendRows(const std::uint32_t* top, const std::uint32_t* bottom, int disty, int width, std::uint16_t* mix)
{
#ifdef QRW_SMOOTH_SCALE_AVX2
    if (hasAvx2()) {
        blendRowsAvx2(top, bottom, disty, width, mix);
        return;
    }
#endif
    blendRowsSse2(top, bottom, disty, width, mix);
}

void blendColumns(const std::uint16_t* mix, const int* left, const std::uint16_t* weights, int columns,
                  std::uint32_t* out)
{
    // Stays 0 without AVX2, and then `blendColumnsFrom` makes the whole row.
    int done = 0;
#ifdef QRW_SMOOTH_SCALE_AVX2
    if (hasAvx2()) {
        done = blendColumnsAvx2(mix, left, weights, columns, out);
    }
#endif
    blendColumnsFrom(done, mix, left, weights, columns, out);
}

// Qt's four-pixel blend with 4-bit weights (of 16): all four products
// summed, then the top byte of each channel.
std::uint32_t blendFourCoarse(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                              std::uint32_t distx, std::uint32_t disty)
{
    const std::uint32_t distxy = distx * disty;
    // These are the products of (16 - distx) or distx with (16 - disty) or disty, so they add up
    // to 256. With distx 4 and disty 8 they are 96, 32, 96 and 32.
    const std::uint32_t wtl = 256 - 16 * distx - 16 * disty + distxy;
    const std::uint32_t wtr = 16 * distx - distxy;
    const std::uint32_t wbl = 16 * disty - distxy;
    const std::uint32_t wbr = distxy;
    // Two channels share each 32-bit word, 16 bits apart. As a sum never passes 65280, the lower
    // one can't carry into the upper.
    const std::uint32_t rb =
        (tl & 0x00ff00ffu) * wtl + (tr & 0x00ff00ffu) * wtr + (bl & 0x00ff00ffu) * wbl + (br & 0x00ff00ffu) * wbr;
    const std::uint32_t ag = ((tl >> 8) & 0x00ff00ffu) * wtl + ((tr >> 8) & 0x00ff00ffu) * wtr
                             + ((bl >> 8) & 0x00ff00ffu) * wbl + ((br >> 8) & 0x00ff00ffu) * wbr;
    // Red and blue are shifted down to their bytes; the alpha and green sums already have their
    // top bytes in place and only need the mask.
    return ((rb >> 8) & 0x00ff00ffu) | (ag & 0xff00ff00u);
}

// Two pixels blended by `w` of 256, each channel truncated.
std::uint32_t blendTwo(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    const std::uint32_t iw = 256 - w;
    const std::uint32_t rb = (((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    const std::uint32_t ag = (((a >> 8) & 0x00ff00ffu) * iw + ((b >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

// Qt's four-pixel blend with 8-bit weights: down the columns, then across.
std::uint32_t blendFourFine(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, std::uint32_t distx,
                            std::uint32_t disty)
{
    // Each blend drops its remainder, so the order matters: going across first could change the
    // lowest bit of a channel.
    return blendTwo(blendTwo(tl, bl, disty), blendTwo(tr, br, disty), distx);
}

// Device columns [first, end) of a run of 4-bit columns, each from image
// columns left and left + 1 of both rows: the rows blended by `disty` (of
// 16) and then the columns by the column's weights, exact in 16 bits as
// every weight sum is 256. Returns the first column not made.
int blendCoarse(const std::uint32_t* top, const std::uint32_t* bottom, const int* left, const std::uint16_t* weights,
                int first, int end, std::uint32_t disty, std::uint32_t* out)
{
    int i = first;
#ifdef QRW_SMOOTH_SCALE_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightTop = _mm_set1_epi16(static_cast<short>(16 - disty));
    const __m128i weightBottom = _mm_set1_epi16(static_cast<short>(disty));
    const auto column = [&](int k) {
        const auto at = static_cast<std::size_t>(left[k]);
        // Loads the pixels at `left` and `left + 1` together, so the column must lie before the
        // last image column. `planSampledColumns` puts only such columns into a run.
        const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + at)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + at)), zero);
        // At most 255 * 16 = 4080 per channel, and 65280 after the column weights. Nothing is
        // dropped before the final shift, so the result equals `blendFourCoarse`.
        const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(t, weightTop), _mm_mullo_epi16(b, weightBottom));
        return _mm_mullo_epi16(
            rows, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * static_cast<std::size_t>(k))));
    };
    for (; i + 2 <= end; i += 2) {
        const __m128i p0 = column(i);
        const __m128i p1 = column(i + 1);
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128()));
    }
#else
    (void)top;
    (void)bottom;
    (void)left;
    (void)weights;
    (void)disty;
    (void)out;
#endif
    // Without SSE2 this is still `first`, and with it an odd last column is left; the caller makes
    // the remaining columns one at a time.
    return i;
}

// Weights from a 16.16 position: 8 bits truncated, or 4 bits rounded.
std::uint16_t fineWeight(int f)
{
    // A fraction of 0x4800 gives 72 of 256.
    return static_cast<std::uint16_t>((f & 0xffff) >> 8);
}
std::uint16_t coarseWeight(int f)
{
    // Rounding can reach 16, not just 15: a fraction of 0xf800 puts all the weight on the next
    // pixel. A fraction of 0x4800 gives 5 of 16.
    return static_cast<std::uint16_t>(((f & 0xffff) + 0x800) >> 12);
}

// The painter fetches a row in pieces of this many pixels, each from its own
// position worked out in floating point, not stepped on from the last.
constexpr int kFetchedPiece = 2048;
// Reductions in width beyond 64 to 1 are turned down by `smoothScaleApplies`.
constexpr int kLargestSampledStep = 64 * fixedScale;

// The run length of 4-bit columns with which our reduction of a probe
// (noise, translucent, wider than one fetched piece) matches the
// painter's own drawing exactly; 0 if none does.
int probeCoarseRun()
{
    // At the scale below, the probe is about 2291 device pixels wide, so it crosses the border
    // between two fetched pieces, and its step is just above 2, so it takes the sampled path.
    const QSize frame(4600, 7);
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    // A fixed seed gives the same noise on each run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t a = seed >> 24;
            // Colours are scaled by alpha because in a premultiplied format no channel may exceed
            // it.
            const std::uint32_t r = ((seed >> 16) & 0xff) * a / 255;
            const std::uint32_t g = ((seed >> 8) & 0xff) * a / 255;
            const std::uint32_t b = (seed & 0xff) * a / 255;
            line[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    const QRectF device(0.3, 0.2, frame.width() * 0.4981, frame.height() * 0.4981);
    const QRect covered = coveredPixels(device);
    QImage drawn(covered.right() + 2, covered.bottom() + 2, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The painter lives only in this block, so drawing has ended before the result is copied.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(device, image);
    }
    const QImage expected = drawn.copy(covered);
    // The first length that matches is taken, so the order decides between several that would.
    for (const int run : {8, 4, 16, 1}) {
        QImage ours;
        // The run is passed explicitly: leaving it to the default would call `painterCoarseRun`,
        // whose static value is still being initialised by this very probe.
        SmoothReducer reducer(frame, device, covered, run);
        ours = QImage(covered.size(), QImage::Format_ARGB32_Premultiplied);
        for (int row = 0; row < reducer.rows(); ++row) {
            reducer.reduceRow(row, reinterpret_cast<const std::uint32_t*>(image.constScanLine(reducer.topRow(row))),
                              reinterpret_cast<const std::uint32_t*>(image.constScanLine(reducer.bottomRow(row))),
                              reinterpret_cast<std::uint32_t*>(ours.scanLine(row)));
        }
        if (ours == expected) {
            return run;
        }
    }
    // With 0, `smoothScaleApplies` refuses reductions beyond twofold.
    return 0;
}

int painterCoarseRun()
{
    // The probe draws a whole image, so it runs once, on first use.
    static const int run = probeCoarseRun();
    return run;
}

// Whether an edge at `v` runs so near a row or column of pixel centres that
// the painter's fixed-point edge could fall on either side of it.
bool nearCentre(double v)
{
    // An edge at 10.502 is 0.002 from a centre and counts as near; one at 10.51 does not.
    constexpr double band = 1.0 / 256;
    return std::abs(v - std::floor(v) - 0.5) < band;
}

} // namespace

QRect coveredPixels(const QRectF& device)
{
    const QRectF r = device.normalized();
    // A pixel is covered when its centre is on or after the left edge and before the right one.
    // Edges at 0.3 and 2.6 give ceil(-0.2) = 0 and ceil(2.1) = 3, so columns 0 to 2. An edge pair
    // that holds no centre gives an empty rectangle.
    const int left = static_cast<int>(std::ceil(r.left() - 0.5));
    const int top = static_cast<int>(std::ceil(r.top() - 0.5));
    const int right = static_cast<int>(std::ceil(r.right() - 0.5));
    const int bottom = static_cast<int>(std::ceil(r.bottom() - 0.5));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool smoothScaleApplies(QSize frame, const QRectF& device)
{
    // Ruled out before the division by the device width below.
    if (frame.isEmpty() || device.width() <= 0 || device.height() <= 0) {
        return false;
    }
    if (coveredPixels(device).isEmpty() || nearCentre(device.left()) || nearCentre(device.right())
        || nearCentre(device.top()) || nearCentre(device.bottom())) {
        return false;
    }
    // The width ratio alone picks the path. 1920 image columns on 1280 device pixels give 1.5 *
    // 65536 = 98304, within the twofold range.
    const auto step = static_cast<int>(frame.width() / device.width() * fixedScale);
    if (step > fixedScale && step <= 2 * fixedScale) {
        return true;
    }
    // The probe is asked last, so it is drawn only once a stronger reduction is really wanted.
    return step > 2 * fixedScale && step <= kLargestSampledStep && painterCoarseRun() > 0;
}

bool smoothScaleApplies(const QImage& image, const QRectF& device)
{
    // The reducer reads pixels as 32-bit words with premultiplied or unused alpha; other formats
    // are refused.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    return smoothScaleApplies(image.size(), device);
}

SmoothReducer::SmoothReducer(QSize frame, const QRectF& device, const QRect& covered, int coarseRun)
    : m_width(frame.width()), m_columns(covered.width())
{
    const double scaleX = frame.width() / device.width();
    const double scaleY = frame.height() / device.height();
    // Chosen so that the device rectangle's left edge maps to image position 0, less the painter's
    // small shift.
    const double originX = -device.left() * scaleX - kEdgeShift;
    const double originY = -device.top() * scaleY - kEdgeShift;
    const auto step = static_cast<int>(scaleX * fixedScale);
    // Must split at the same step as `smoothScaleApplies`, which asks for a usable coarse run only
    // above this limit.
    m_sampled = step > 2 * fixedScale;
    if (m_sampled) {
        // A negative run means the one found by the probe; the probe itself passes the length it
        // is testing.
        const int run = coarseRun < 0 ? painterCoarseRun() : coarseRun;
        for (int piece = 0; piece < m_columns; piece += kFetchedPiece) {
            planSampledColumns(fixedAt(scaleX, originX, covered.left() + piece), step,
                               std::min(kFetchedPiece, m_columns - piece), run);
        }
    } else {
        m_left.resize(static_cast<std::size_t>(m_columns));
        m_weights.resize(static_cast<std::size_t>(m_columns) * 8);
        int fx = 0;
        for (int i = 0; i < m_columns; ++i, fx += step) {
            // Adding `step` over and over gathers its truncation error, so the position is worked
            // out anew at each piece, as the painter does.
            if (i % kFetchedPiece == 0) {
                fx = fixedAt(scaleX, originX, covered.left() + i);
            }
            // The added 1 skips the left padding. Position -1 becomes 0, the left padding and
            // first column; `m_width - 1` becomes `m_width`, the last column and right padding. So
            // `left + 1` stays inside the padded row.
            m_left[static_cast<std::size_t>(i)] = std::clamp(fx >> 16, -1, m_width - 1) + 1;
            const auto w = static_cast<std::uint16_t>(static_cast<std::uint32_t>(fx & 0xffff) >> 8);
            for (std::size_t c = 0; c < 4; ++c) {
                m_weights[static_cast<std::size_t>(i) * 8 + c] = static_cast<std::uint16_t>(256 - w);
                m_weights[static_cast<std::size_t>(i) * 8 + 4 + c] = w;
            }
        }
        m_mix.resize((static_cast<std::size_t>(m_width) + 2) * 4);
    }
    const int height = frame.height();
    for (int row = 0; row < covered.height(); ++row) {
        const int fy = fixedAt(scaleY, originY, covered.top() + row);
        int top = fy >> 16;
        int bottom = top + 1;
        // Outside the image both rows are the same edge row, and blending a row with itself
        // returns it whatever the weight.
        if (top < 0) {
            top = bottom = 0;
        } else if (top >= height - 1) {
            top = bottom = height - 1;
        }
        // Both precisions are kept, because one sampled row can hold fine and coarse columns.
        m_rows.push_back({top, bottom, fineWeight(fy), coarseWeight(fy)});
    }
}

// Appends the plan for one fetched piece, so the pieces must be planned from left to right. `fx`
// is the position of the piece's first column.
void SmoothReducer::planSampledColumns(int fx, int step, int columns, int coarseRun)
{
    // Columns whose image pixel is clamped at the start, then those the
    // painter can take without bounds checks, in whole runs, then the rest.
    const int last = m_width - 1;
    int i = 0;
    const auto at = [&](int f, bool coarse) {
        int left = f >> 16;
        int right = left + 1;
        if (left < 0) {
            left = right = 0;
        } else if (left >= last) {
            left = right = last;
        }
        const std::uint16_t w = coarse ? coarseWeight(f) : fineWeight(f);
        // The column list, `m_coarseLeft` and the eight weights per column grow together, so one
        // index serves all three.
        m_sampledColumns.push_back({left, right, w, coarse});
        m_coarseLeft.push_back(left);
        for (int c = 0; c < 4; ++c) {
            // Fine columns get zeros only to keep the indexes aligned; the coarse runs never
            // include them.
            m_coarseWeights.push_back(coarse ? static_cast<std::uint16_t>(16 - w) : 0);
        }
        for (int c = 0; c < 4; ++c) {
            m_coarseWeights.push_back(coarse ? w : 0);
        }
    };
    for (; i < columns && ((fx >> 16) < 0 || (fx >> 16) >= last); ++i, fx += step) {
        at(fx, false);
    }
    // Counts the columns whose right neighbour is still inside the image. The product needs 64
    // bits, as it outgrows an int from an image width of 32769. With `last` 99, `fx` 0 and a step
    // of 3 pixels it is 33, as column 33 would land on 99.
    const auto bounded = static_cast<int>(
        std::clamp<std::int64_t>((static_cast<std::int64_t>(last) * fixedScale - fx) / step, 0, columns - i));
    // Only whole runs are coarse: 33 columns with a run of 8 give 32, and the one left over is
    // blended finely.
    const int coarse = coarseRun > 0 ? bounded - bounded % coarseRun : 0;
    if (coarse > 0) {
        // Taken before the columns are appended and counted over all pieces, so the run is in
        // output columns of the whole row.
        const auto first = static_cast<int>(m_sampledColumns.size());
        m_coarseRuns.emplace_back(first, first + coarse);
    }
    for (int k = 0; k < coarse; ++k, ++i, fx += step) {
        at(fx, true);
    }
    for (; i < columns; ++i, fx += step) {
        at(fx, false);
    }
}

void SmoothReducer::reduceRowSampled(const Row& weights, const std::uint32_t* top, const std::uint32_t* bottom,
                                     std::uint32_t* out) const
{
    // The row weight must have the same precision as the column's: of 16 for coarse columns, of
    // 256 for fine ones.
    const auto blendOne = [&](int i) {
        const Column& c = m_sampledColumns[static_cast<std::size_t>(i)];
        out[i] = c.coarse ? blendFourCoarse(top[c.left], top[c.right], bottom[c.left], bottom[c.right], c.weight,
                                            static_cast<std::uint32_t>(weights.coarseWeight))
                          : blendFourFine(top[c.left], top[c.right], bottom[c.left], bottom[c.right], c.weight,
                                          static_cast<std::uint32_t>(weights.weight));
    };
    int i = 0;
    // The runs were added from left to right and don't overlap, so `i` moves forward once over the
    // row: fine columns up to a run, the run, and after the last run the rest.
    for (const auto& [first, end] : m_coarseRuns) {
        for (; i < first; ++i) {
            blendOne(i);
        }
        // Starts where the vector code stopped and finishes the run singly.
        for (i = blendCoarse(top, bottom, m_coarseLeft.data(), m_coarseWeights.data(), first, end,
                             static_cast<std::uint32_t>(weights.coarseWeight), out);
             i < end; ++i) {
            blendOne(i);
        }
    }
    for (; i < m_columns; ++i) {
        blendOne(i);
    }
}

// `top` and `bottom` must be the image rows that `topRow` and `bottomRow` give for this `row`, and
// `out` needs room for one pixel per covered column.
void SmoothReducer::reduceRow(int row, const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t* out)
{
    if (m_sampled) {
        reduceRowSampled(m_rows[static_cast<std::size_t>(row)], top, bottom, out);
        return;
    }
    // `m_mix` is scratch space overwritten on each call, so one reducer can't make two rows at the
    // same time on this path.
    blendRows(top, bottom, m_rows[static_cast<std::size_t>(row)].weight, m_width, m_mix.data());
    blendColumns(m_mix.data(), m_left.data(), m_weights.data(), m_columns, out);
}

void smoothScale(const QImage& image, const QRectF& device, const QRect& covered, QImage& into)
{
    SmoothReducer reducer(image.size(), device, covered);
    // An image of the right size and format is reused, which spares an allocation when the same
    // place is drawn again.
    if (into.size() != covered.size() || into.format() != image.format()) {
        into = QImage(covered.size(), image.format());
    }
    for (int row = 0; row < reducer.rows(); ++row) {
        reducer.reduceRow(row, reinterpret_cast<const std::uint32_t*>(image.constScanLine(reducer.topRow(row))),
                          reinterpret_cast<const std::uint32_t*>(image.constScanLine(reducer.bottomRow(row))),
                          reinterpret_cast<std::uint32_t*>(into.scanLine(row)));
    }
}

} // namespace qrw::host
