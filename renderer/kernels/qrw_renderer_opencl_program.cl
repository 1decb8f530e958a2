// Quarvo renderer kernels: conversion of the ten pixel formats, the picture
// looks (LUT, focus peaking, zebra), false colour, and the accumulation and
// imaging of the waveforms and square scopes.
//
// The host fixes each kernel's arguments and work sizes; the work sizes are
// rounded up past the frame or image, so every kernel ignores work items
// outside it. Traces are placed by the same rules as the application's
// graticules (8-bit studio Y'CbCr, waveform 580 x 256, square scopes 256 x 256).

#define WF_W 580
#define WF_H 256
#define SC_N 256
#define PARADE_PARTS 3
// Each parade component takes a third of PARADE_W columns from column
// 1 + PARADE_PITCH k; columns 0, 193, 386 and 579 stay dark, so that no
// column holds two components.
#define PARADE_W 192
#define PARADE_PITCH (PARADE_W + 1)

// Pixels of a row that one scope work item folds, and the distinct bins it
// keeps before adding to the shared counters.
#define SCOPE_RUN 64
#define SCOPE_SLOTS 16
// Each scope accumulator holds SCOPE_COPIES histograms of 256 x 256 counters;
// row y counts into copy y % SCOPE_COPIES, so cores working on neighbouring
// rows of a flat picture do not all contend for one counter.
#define SCOPE_COPIES 4
#define SCOPE_BINS (SC_N * SC_N)

// The 4:2:2 conversions read pair words and write RGBA words in
// little-endian byte order.
#ifndef __ENDIAN_LITTLE__
#error "the kernels need a little-endian device"
#endif

#define CS_BT601 1u
#define CS_BT709 2u
#define CS_BT2020 3u

typedef struct {
    float value;
    uchar4 color;
} FalseColorEntry;

// ---------------------------------------------------------------------------
// Colour maths

static float3 lumaWeights(uint cs) {
    // kr, kg, kb
    if (cs == CS_BT601) return (float3)(0.299f, 0.587f, 0.114f);
    if (cs == CS_BT2020) return (float3)(0.2627f, 0.678f, 0.0593f);
    return (float3)(0.2126f, 0.7152f, 0.0722f);
}

// Nearest code value, clamped to 0..255 (halves round up; far cheaper than
// rint with a saturating conversion on CPU devices, and within one code of it).
static uchar3 roundToByte3(float3 v) {
    return convert_uchar3(clamp(v, 0.0f, 255.0f) + 0.5f);
}

// 8-bit studio-range Y'CbCr of 8-bit full-range R'G'B'.
static uchar3 rgbToStudioYuv(float3 rgb, uint cs) {
    const float3 k = lumaWeights(cs);
    const float luma = dot(k, rgb);
    const float y = 16.0f + luma * (219.0f / 255.0f);
    const float cb = 128.0f + (rgb.z - luma) * (0.5f / (1.0f - k.z)) * (224.0f / 255.0f);
    const float cr = 128.0f + (rgb.x - luma) * (0.5f / (1.0f - k.x)) * (224.0f / 255.0f);
    return roundToByte3((float3)(y, cb, cr));
}

// One channel of roundToByte3, as a scalar.
static uint roundToByte(float v) {
    return (uint)(fmin(fmax(v, 0.0f), 255.0f) + 0.5f);
}

// Limited-range Y'CbCr to 8-bit R'G'B', the same decode as the CPU thumbnails.
// In scalars: PoCL vectorises the loop over a group's work items only where
// every value is a scalar (see the 4:2:2 conversions).
static void studioYuvToRgb(float yc, float cb, float cr, uint cs, uint* r, uint* g, uint* b) {
    const float kr = cs == CS_BT601 ? 1.59603f : cs == CS_BT2020 ? 1.67867f : 1.79274f;
    const float kgb = cs == CS_BT601 ? 0.39176f : cs == CS_BT2020 ? 0.18733f : 0.21325f;
    const float kgr = cs == CS_BT601 ? 0.81297f : cs == CS_BT2020 ? 0.65042f : 0.53291f;
    const float kb = cs == CS_BT601 ? 2.01723f : cs == CS_BT2020 ? 2.14177f : 2.1124f;
    const float y = 1.16438f * (yc - 16.0f);
    *r = roundToByte(y + kr * (cr - 128.0f));
    *g = roundToByte((y - kgb * (cb - 128.0f)) - kgr * (cr - 128.0f));
    *b = roundToByte(y + kb * (cb - 128.0f));
}

static uchar4 studioYuvToRgba(float yc, float cb, float cr, uint cs) {
    uint r, g, b;
    studioYuvToRgb(yc, cb, cr, cs, &r, &g, &b);
    return (uchar4)((uchar)r, (uchar)g, (uchar)b, 255);
}

static void storeConverted(__global uchar* rgba, __global uchar* yuv, size_t i, uchar4 px, uchar3 ycc) {
    vstore4(px, i, rgba);
    vstore3(ycc, i, yuv);
}

static void storeRgb(__global uchar* rgba, __global uchar* yuv, size_t i, uchar4 px, uint cs) {
    storeConverted(rgba, yuv, i, px, rgbToStudioYuv(convert_float3(px.xyz), cs));
}

static void storeYuv(__global uchar* rgba, __global uchar* yuv, size_t i, uchar y, uchar cb, uchar cr, uint cs) {
    storeConverted(rgba, yuv, i, studioYuvToRgba((float)y, (float)cb, (float)cr, cs), (uchar3)(y, cb, cr));
}

// Kernels where few groups work and the rest leave spread the working ones
// evenly over all of them (unit u goes to group floor(u * groups / units)):
// the device hands out groups in stretches, and working groups side by side
// would land on few cores. Answers the unit of group g, or `units` if it has
// none. The test is one comparison without a guarded division, so the
// compiler takes it out of the loop over a group's items and skips idle
// groups whole; as two tests, the second stayed in that loop.
static size_t unitOfGroup(size_t g, size_t groups, size_t units) {
    const size_t unit = (g * units + groups - 1) / groups;
    return ((unit < units) & (unit * groups / max(units, (size_t)1) == g)) ? unit : units;
}

// ---------------------------------------------------------------------------
// Conversion: one work item per pixel, global size w * h.

__kernel void convert_rgba_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    storeRgb(rgba, yuv, i, vload4(i, source), cs);
}

__kernel void convert_bgra_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    storeRgb(rgba, yuv, i, vload4(i, source).zyxw, cs);
}

__kernel void convert_argb_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    storeRgb(rgba, yuv, i, vload4(i, source).yzwx, cs);
}

__kernel void convert_bgrx_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uchar4 p = vload4(i, source);
    storeRgb(rgba, yuv, i, (uchar4)(p.z, p.y, p.x, 255), cs);
}

__kernel void convert_bgr_888_inv_y_to_rgba_yuv(__global const uchar* source, __global uchar* rgba,
                                                __global uchar* yuv, uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const size_t x = i % width;
    const size_t y = i / width;
    const uchar3 p = vload3((height - 1 - y) * width + x, source);
    storeRgb(rgba, yuv, i, (uchar4)(p.z, p.y, p.x, 255), cs);
}

__kernel void convert_rgb_888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                          uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uchar3 p = vload3(i, source);
    storeRgb(rgba, yuv, i, (uchar4)(p, 255), cs);
}

// 4:2:2 pairs are addressed by the pixel's index in the frame, as the CPU
// thumbnails do, so both agree on every width.
static void storePair(__global uchar* restrict rgba, __global uchar* restrict yuv, size_t i, uint yc, uint cb,
                      uint cr, uint cs) {
    uint r, g, b;
    studioYuvToRgb((float)yc, (float)cb, (float)cr, cs, &r, &g, &b);
    ((__global uint*)rgba)[i] = r | (g << 8) | (b << 16) | 0xFF000000u;  // R, G, B, A in memory order
    yuv[3 * i] = (uchar)yc;
    yuv[3 * i + 1] = (uchar)cb;
    yuv[3 * i + 2] = (uchar)cr;
}

// A pair word holds two pixels: Y' at byte yAt and yAt + 2, Cb at cbAt and
// Cr at cbAt + 2 (UYVY: 1 and 0; YUYV: 0 and 1). The last pixel of an odd
// count has only half a word: its two bytes, and a neutral Cr.
static void convert422Pixel(__global const uchar* restrict source, __global uchar* restrict rgba,
                            __global uchar* restrict yuv, size_t pixels, size_t i, uint cs, uint yAt, uint cbAt) {
    if ((i >> 1) >= pixels / 2) {
        storePair(rgba, yuv, i, source[2 * i + yAt], source[2 * i + cbAt], 128u, cs);
        return;
    }
    const uint word = ((__global const uint*)source)[i >> 1];
    storePair(rgba, yuv, i, (word >> (8 * (yAt + ((i & 1) ? 2 : 0)))) & 0xFFu, (word >> (8 * cbAt)) & 0xFFu,
              (word >> (8 * (cbAt + 2))) & 0xFFu, cs);
}

// Eight pixels from four whole pair words at once, in explicit vectors.
// `first` is a multiple of eight, so every access below is aligned to its
// vector (buffers are aligned far beyond 32 bytes).
#define PAIR_RUN 8

static void convert422Run(__global const uchar* restrict source, __global uchar* restrict rgba,
                          __global uchar* restrict yuv, size_t first, uint cs, uint yAt, uint cbAt) {
    const uchar16 s = as_uchar16(*(__global const uint4*)(source + 2 * first));
    // The frame's Y'CbCr bytes: Y' of each pixel, then its pair's Cb and Cr.
    const uchar16 at = (uchar16)(yAt, cbAt, cbAt + 2, yAt + 2, cbAt, cbAt + 2, 4 + yAt, 4 + cbAt, 6 + cbAt, 6 + yAt,
                                 4 + cbAt, 6 + cbAt, 8 + yAt, 8 + cbAt, 10 + cbAt, 10 + yAt);
    // The last eight bytes in the low half of a whole 16-byte shuffle: an
    // 8-byte shuffle came out as eight byte extracts and shifts.
    const uchar16 atTail = (uchar16)(8 + cbAt, 10 + cbAt, 12 + yAt, 12 + cbAt, 14 + cbAt, 14 + yAt, 12 + cbAt,
                                     14 + cbAt, 0, 0, 0, 0, 0, 0, 0, 0);
    __global uint2* out = (__global uint2*)(yuv + 3 * first);
    const uint4 head = as_uint4(shuffle(s, at));
    out[0] = head.s01;
    out[1] = head.s23;
    out[2] = as_uint4(shuffle(s, atTail)).s01;

    const uchar8 yAtEach = (uchar8)(yAt, yAt + 2, 4 + yAt, 6 + yAt, 8 + yAt, 10 + yAt, 12 + yAt, 14 + yAt);
    const uchar8 cbAtEach = (uchar8)(cbAt, cbAt, 4 + cbAt, 4 + cbAt, 8 + cbAt, 8 + cbAt, 12 + cbAt, 12 + cbAt);
    const float8 yc = convert_float8(shuffle(s, yAtEach));
    const float8 cb = convert_float8(shuffle(s, cbAtEach)) - 128.0f;
    const float8 cr = convert_float8(shuffle(s, cbAtEach + (uchar8)(2))) - 128.0f;
    // The coefficients and order of studioYuvToRgb, so both give the same codes.
    const float kr = cs == CS_BT601 ? 1.59603f : cs == CS_BT2020 ? 1.67867f : 1.79274f;
    const float kgb = cs == CS_BT601 ? 0.39176f : cs == CS_BT2020 ? 0.18733f : 0.21325f;
    const float kgr = cs == CS_BT601 ? 0.81297f : cs == CS_BT2020 ? 0.65042f : 0.53291f;
    const float kb = cs == CS_BT601 ? 2.01723f : cs == CS_BT2020 ? 2.14177f : 2.1124f;
    const float8 y = 1.16438f * (yc - 16.0f);
    // Signed conversions: the values lie in 0.5 .. 255.5, where they agree
    // with unsigned ones, and take one instruction instead of seven.
    const int8 r = convert_int8(clamp(y + kr * cr, 0.0f, 255.0f) + 0.5f);
    const int8 g = convert_int8(clamp((y - kgb * cb) - kgr * cr, 0.0f, 255.0f) + 0.5f);
    const int8 b = convert_int8(clamp(y + kb * cb, 0.0f, 255.0f) + 0.5f);
    *(__global uint8*)(rgba + 4 * first) = as_uint8(r | (g << 8) | (b << 16)) | 0xFF000000u;
}

// The global size is one item per pixel, but one group in PAIR_RUN converts
// the pixels of PAIR_RUN groups, PAIR_RUN to an item, and the rest leave
// (see unitOfGroup). Every run starts on a multiple of PAIR_RUN; only the
// frame's last run may be cut, and goes pixel by pixel.
// Global w * h, local any; no local memory; private: a few scalars.
static void convert422(__global const uchar* restrict source, __global uchar* restrict rgba,
                       __global uchar* restrict yuv, uint width, uint height, uint cs, uint yAt, uint cbAt) {
    const size_t pixels = (size_t)width * height;
    const size_t groups = get_num_groups(0);
    const size_t unitPixels = PAIR_RUN * get_local_size(0);
    const size_t units = (pixels + unitPixels - 1) / unitPixels;
    const size_t unit = unitOfGroup(get_group_id(0), groups, units);
    if (unit == units) return;
    const size_t first = unit * unitPixels + PAIR_RUN * get_local_id(0);
    if (first >= pixels) return;
    if (pixels - first >= PAIR_RUN) {
        convert422Run(source, rgba, yuv, first, cs, yAt, cbAt);
        return;
    }
    for (size_t i = first; i < pixels; ++i) convert422Pixel(source, rgba, yuv, pixels, i, cs, yAt, cbAt);
}

#ifndef QRW_KERNEL_SHAPE_GPU
__kernel void convert_uyvy_422_to_rgba_yuv(__global const uchar* restrict source, __global uchar* restrict rgba,
                                           __global uchar* restrict yuv, uint width, uint height, uint cs) {
    convert422(source, rgba, yuv, width, height, cs, 1, 0);
}

__kernel void convert_yuyv_422_to_rgba_yuv(__global const uchar* restrict source, __global uchar* restrict rgba,
                                           __global uchar* restrict yuv, uint width, uint height, uint cs) {
    convert422(source, rgba, yuv, width, height, cs, 0, 1);
}
#endif

__kernel void convert_nv12_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                       uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uint x = (uint)(i % width);
    const uint y = (uint)(i / width);
    const size_t planeY = (size_t)width * height;
    const float pairIndex = floor((float)x / 2.0f) + floor((float)y / 2.0f) * ((float)width / 2.0f);
    size_t c = planeY + 2 * (size_t)pairIndex;
    // Odd sizes: the last pair may lie past the frame's bytes.
    // The host's exact count: luma, then half as many chroma bytes rounded up.
    const size_t bytes = (3 * (size_t)width * height + 1) / 2;
    if (c + 1 >= bytes) c = bytes - 2;
    storeYuv(rgba, yuv, i, source[i], source[c], source[c + 1], cs);
}

// tenBitCodeToEight comes from ten_bit_code.h, the part joined before this one.
static uchar tenToEight(uint v) {
    return (uchar)tenBitCodeToEight(v);
}

__kernel void convert_y210le_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                         uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uint x = (uint)(i % width);
    const uint y = (uint)(i / width);
    const size_t groupsPerRow = ((size_t)width + 47) / 48 * 8;
    const size_t group = x / 6 + groupsPerRow * y;
    __global const uint* words = (__global const uint*)(source + group * 16);
    const uint w0 = words[0], w1 = words[1], w2 = words[2], w3 = words[3];
    uint vy, vcb, vcr;
    switch (x % 6) {
    case 0: vy = w0 >> 10; vcb = w0; vcr = w0 >> 20; break;
    case 1: vy = w1; vcb = w0; vcr = w0 >> 20; break;
    case 2: vy = w1 >> 20; vcb = w1 >> 10; vcr = w2; break;
    case 3: vy = w2 >> 10; vcb = w1 >> 10; vcr = w2; break;
    case 4: vy = w3; vcb = w2 >> 20; vcr = w3 >> 10; break;
    default: vy = w3 >> 20; vcb = w2 >> 20; vcr = w3 >> 10; break;
    }
    storeYuv(rgba, yuv, i, tenToEight(vy & 0x3FF), tenToEight(vcb & 0x3FF), tenToEight(vcr & 0x3FF), cs);
}

// ---------------------------------------------------------------------------
// Mask: the rectangle is clipped to the frame; outside it nothing is counted.

typedef struct {
    long left, top, right, bottom;
} Window;

static Window maskWindow(uint width, uint height, uchar maskActive, int4 rect) {
    Window w = {0, 0, (long)width, (long)height};
    if (maskActive) {
        w.left = max((long)rect.x, 0L);
        w.top = max((long)rect.y, 0L);
        w.right = min((long)rect.x + (long)max(rect.z, 0), (long)width);
        w.bottom = min((long)rect.y + (long)max(rect.w, 0), (long)height);
    }
    return w;
}

static bool rowInside(Window w, long y) { return y >= w.top && y < w.bottom; }

// ---------------------------------------------------------------------------
// Waveforms.
// wfAccA: full-range R, G, B counts; wfAccB: studio Y', Cb, Cr counts; both
// [row][column][component] with row 255 - code and column floor(x * 580 / w).
// Work group g is remapped to eight output columns and every frame row: its
// first work item counts the frame columns that fall into each of those
// columns in private 16-bit histograms, then adds the non-zero bins to the
// (zero-filled) counters. The item alone owns those counters, so it adds to
// them without atomics. Each row is read as one stretch of several whole
// cache lines: the walk from row to row is what waits on memory, so the
// longer the stretch, the fewer waits per pixel.
// On an 8-core CPU device this is 5 to 15 times faster than per-pixel global
// atomics or local-memory histograms merged per work group. The histograms
// take 24 KiB per item: twice that in 32-bit bins overflowed PoCL's worker
// stacks.
#define WF_ITEM_COLUMNS 8
#define WF_HIST_MAX 65535u
// Nothing in the core foresees the walk from row to row: each item asks for
// the lines of the row this many rows ahead while it counts the current one.
#define WF_PREFETCH_ROWS 4
#define CACHE_LINE 64

#ifndef QRW_KERNEL_SHAPE_GPU
// OpenCL's prefetch() is the hint everywhere but under PoCL on x86-64, whose
// prefetch() does nothing: without the prefetch the counting there takes
// 1.8 times as long. PoCL's compiler (it defines POCL_DEVICE_ADDRESS_BITS)
// builds straight to the CPU's code, where clang's built-in is the prefetch
// instruction; compilers that go through SPIR-V cannot lower it.
#if defined(POCL_DEVICE_ADDRESS_BITS) && defined(__x86_64__)
#define prefetchLine(p) __builtin_prefetch((p), 0, 3)
#else
#define prefetchLine(p) prefetch((p), 1)
#endif

// Every cache line of bytes [p, p + bytes), bytes > 0.
static void prefetchBytes(__global const uchar* p, size_t bytes) {
    for (size_t o = 0; o < bytes; o += CACHE_LINE) prefetchLine(p + o);
    prefetchLine(p + bytes - 1);
}

__kernel void accumulate_waveforms(__global const uchar* rgba, __global const uchar* yuv, __global uint* wfAccA,
                                   __global uint* wfAccB, uint width, uint height, uchar maskActive, int4 maskRect) {
    // The 73 groups that work are spread evenly over all groups of both
    // dimensions, numbered row by row (unit u goes to group floor(u * groups
    // / units)): the device hands out groups in stretches, and working groups
    // side by side would land on few cores. This test is the same for every
    // item of a group, so it comes first: the compiler then skips idle groups
    // whole instead of item by item.
    const size_t groups = get_num_groups(0) * get_num_groups(1);
    const size_t units = (WF_W + WF_ITEM_COLUMNS - 1) / WF_ITEM_COLUMNS;
    const size_t g = get_group_id(1) * get_num_groups(0) + get_group_id(0);
    const size_t unit = (g * units + groups - 1) / groups;
    if (unit >= units || unit * groups / units != g) return;
    if (get_local_id(1) != 0) return;
    const uint first = (uint)unit * WF_ITEM_COLUMNS;
    const uint columns = min((uint)WF_ITEM_COLUMNS, (uint)WF_W - first);
    const Window win = maskWindow(width, height, maskActive, maskRect);
    const long top = win.top;
    const long bottom = win.bottom;
    // Frame columns x with floor(x * 580 / w) == first + k: from start[k] to start[k + 1].
    long start[WF_ITEM_COLUMNS + 1];
    long widest = 0;
    for (uint k = 0; k <= columns; ++k) {
        start[k] = clamp(((long)(first + k) * width + WF_W - 1) / WF_W, win.left, max(win.right, win.left));
        if (k > 0) widest = max(widest, start[k] - start[k - 1]);
    }
    if (top >= bottom || start[0] >= start[columns]) return;
    // 16-bit bins hold the counts of this many rows of the widest column;
    // past it (frames over 148,000 pixels wide) the rows go in stretches.
    const long rowsPerPass = max(1L, (long)WF_HIST_MAX / widest);
    ushort hist[WF_ITEM_COLUMNS * 6 * 256];
    for (long passTop = top; passTop < bottom; passTop += rowsPerPass) {
        const long passBottom = min(bottom, passTop + rowsPerPass);
        for (int b = 0; b < WF_ITEM_COLUMNS * 6 * 256; ++b) hist[b] = 0;
        for (long y = passTop; y < passBottom; ++y) {
            if (y + WF_PREFETCH_ROWS < bottom) {
                const size_t ahead = (size_t)(y + WF_PREFETCH_ROWS) * width + start[0];
                prefetchBytes(rgba + ahead * 4, (size_t)(start[columns] - start[0]) * 4);
                prefetchBytes(yuv + ahead * 3, (size_t)(start[columns] - start[0]) * 3);
            }
            for (uint k = 0; k < columns; ++k) {
                ushort* h = hist + k * 6 * 256;
                for (long x = start[k]; x < start[k + 1]; ++x) {
                    const size_t i = (size_t)y * width + x;
                    const uchar4 p = vload4(i, rgba);
                    const uchar3 q = vload3(i, yuv);
                    h[p.x]++;
                    h[256 + p.y]++;
                    h[512 + p.z]++;
                    h[768 + q.x]++;
                    h[1024 + q.y]++;
                    h[1280 + q.z]++;
                }
            }
        }
        // A column's pixels take few of the 256 codes: the bins are scanned
        // eight at a time and only the non-zero ones are added.
        for (uint k = 0; k < columns; ++k) {
            if (start[k] >= start[k + 1]) continue;
            for (int c = 0; c < 6; ++c) {
                __global uint* acc = c < 3 ? wfAccA : wfAccB;
                const ushort* bins = hist + (k * 6 + c) * 256;
                for (int code = 0; code < 256; code += 8) {
                    const ushort8 eight = vload8(0, bins + code);
                    if (!any(eight != (ushort8)(0))) continue;
                    for (int j = 0; j < 8; ++j) {
                        const uint n = bins[code + j];
                        if (n) acc[((size_t)(255 - code - j) * WF_W + first + k) * 3 + c % 3] += n;
                    }
                }
            }
        }
    }
}
#endif

// Brightness of a bin: logarithmic in its count, normalised by the number of
// frame columns per output column and raised by the host's gain.
#define TRACE_LOG_RANGE 10.0f

static float traceLevel(uint count, float gain, uint frameWidth, uint outColumns) {
    if (count == 0) return 0.0f;
    const float perColumn = max((float)frameWidth / (float)outColumns, 1.0f);
    const float v = log2(1.0f + (float)count * gain / perColumn) / TRACE_LOG_RANGE;
    // A single pixel stays visible.
    return clamp(v, 1.0f / 64.0f, 1.0f);
}

static uchar4 traceColor(float3 color, float level) {
    if (level <= 0.0f) return (uchar4)(0);
    const float3 c = color * level;
    return convert_uchar4_sat_rte((float4)(c * 255.0f, level * 255.0f));
}

// Sum of traces: colours add, alpha is the strongest.
static float4 addTrace(float4 acc, float3 color, float level) {
    return (float4)(acc.xyz + color * level, max(acc.w, level));
}

static uchar4 toPixel(float4 acc) {
    if (acc.w <= 0.0f) return (uchar4)(0);
    return convert_uchar4_sat_rte(min(acc, 1.0f) * 255.0f);
}

#define RED (float3)(1.0f, 0.25f, 0.25f)
#define GREEN (float3)(0.25f, 1.0f, 0.25f)
#define BLUE (float3)(0.3f, 0.45f, 1.0f)
#define WHITE (float3)(1.0f, 1.0f, 1.0f)
#define CB_TRACE (float3)(0.45f, 0.6f, 1.0f)
#define CR_TRACE (float3)(1.0f, 0.45f, 0.45f)

// Black level: code c (0 to 38) at row min(255, floor((768 - 20 c) / 3)),
// so a row holds at most the one code floor((768 - 3 row) / 20). Answers
// that code, or -1 for a row without one.
static int blackCodeOfRow(uint y) {
    const int code = y == WF_H - 1 ? 0 : (3 * WF_H - 3 * (int)y) / 20;
    return code <= 38 && min((3 * WF_H - 20 * code) / 3, WF_H - 1) == (int)y ? code : -1;
}

// The counts image pixel (x, y) reads: luma, the RGB overlay, the parades
// (with the number of waveform columns that a parade column gathers, 0 in a
// dark column) and, on the row of black code blackCode (none when it is -1),
// the blacks.
typedef struct {
    uint luma;
    uint rgb[3];
    uint paradeA[PARADE_PARTS], paradeB[PARADE_PARTS];
    uint paradeSpan;
    uint black[3];
} WaveformCounts;

// Column q of a parade third gathers the waveform columns o with
// floor(o * 192 / 580) == q: from paradeGatherFirst(q) to paradeGatherFirst(q + 1).
static uint paradeGatherFirst(uint q) { return (q * WF_W + PARADE_W - 1) / PARADE_W; }

// The parade component whose third holds image column x, or -1 for a dark
// column; *q is the column within the third.
static int paradePart(uint x, uint* q) {
    if (x == 0) return -1;
    const uint k = (x - 1) / PARADE_PITCH;
    *q = (x - 1) % PARADE_PITCH;
    return (k < PARADE_PARTS && *q < PARADE_W) ? (int)k : -1;
}

// Filled through a pointer: a returned struct reaches Oclgrind as an sret
// argument whose inlining it cannot simulate.
static void waveformCounts(__global const uint* wfAccA, __global const uint* wfAccB, uint x, uint y, int blackCode,
                           WaveformCounts* n) {
    const size_t bin = ((size_t)y * WF_W + x) * 3;
    n->luma = wfAccB[bin];
    for (uint c = 0; c < 3; ++c) n->rgb[c] = wfAccA[bin + c];
    uint q = 0;
    const int k = paradePart(x, &q);
    uint a = 0, b = 0, first = 0, end = 0;
    if (k >= 0) {
        first = paradeGatherFirst(q);
        end = paradeGatherFirst(q + 1);
        for (uint o = first; o < end; ++o) {
            const size_t src = ((size_t)y * WF_W + o) * 3 + k;
            a += wfAccA[src];
            b += wfAccB[src];
        }
    }
    // By selects: an index known only at run time would put the counts in
    // scratch memory on a GPU.
    for (int c = 0; c < PARADE_PARTS; ++c) {
        n->paradeA[c] = c == k ? a : 0;
        n->paradeB[c] = c == k ? b : 0;
    }
    n->paradeSpan = end - first;
    for (uint c = 0; c < 3; ++c) n->black[c] = 0;
    if (blackCode >= 0) {
        const size_t src = ((size_t)(255 - blackCode) * WF_W + x) * 3;
        for (uint c = 0; c < 3; ++c) n->black[c] = wfAccA[src + c];
    }
}

// Whether any count is not zero: most pixels of a waveform are empty, and an
// empty one needs none of the logarithms.
static bool waveformCountsLit(const WaveformCounts* n) {
    uint lit = n->luma;
    for (uint c = 0; c < 3; ++c) lit |= n->rgb[c] | n->paradeA[c] | n->paradeB[c] | n->black[c];
    return lit != 0;
}

// The five images' pixel px, empty.
static void storeEmptyWaveformPixel(__global uchar* wfLuma, __global uchar* wfRgb, __global uchar* wfRgbParade,
                                    __global uchar* wfRgbBlacks, __global uchar* wfYuvParade, size_t px) {
    const uchar4 none = (uchar4)(0);
    vstore4(none, px, wfLuma);
    vstore4(none, px, wfRgb);
    vstore4(none, px, wfRgbParade);
    vstore4(none, px, wfYuvParade);
    vstore4(none, px, wfRgbBlacks);
}

#ifndef QRW_KERNEL_SHAPE_GPU
// traceLevel for CPU devices, with the width of a column worked out once
// per item, and without the logarithm where a clamp decides: the level is 1
// from x = 1 + n * gain / perColumn = 1024 on, and 1/64 up to x = 2^(10/64)
// (1.1143). The shortcuts start a little inside those bounds, by far more
// than log2's few ulp of error, so the level is the same to the bit.
#define TRACE_FULL_FROM 1025.0f
#define TRACE_FLOOR_TO 1.11f

static float traceLevelCpu(uint count, float gain, float perColumn) {
    if (count == 0) return 0.0f;
    const float x = 1.0f + (float)count * gain / perColumn;
    if (x >= TRACE_FULL_FROM) return 1.0f;
    if (x <= TRACE_FLOOR_TO) return 1.0f / 64.0f;
    return clamp(log2(x) / TRACE_LOG_RANGE, 1.0f / 64.0f, 1.0f);
}

static float tracePerColumn(uint frameWidth, uint outColumns) {
    return max((float)frameWidth / (float)outColumns, 1.0f);
}

// The five images' pixel (x, y).
static void waveformPixel(__global const uint* wfAccA, __global const uint* wfAccB, __global uchar* wfLuma,
                          __global uchar* wfRgb, __global uchar* wfRgbParade, __global uchar* wfRgbBlacks,
                          __global uchar* wfYuvParade, uint x, uint y, int blackCode, float gain, uint frameWidth,
                          float perColumn) {
    const size_t px = (size_t)y * WF_W + x;
    const float3 rgbColors[3] = {RED, GREEN, BLUE};
    const float3 yuvColors[3] = {WHITE, CB_TRACE, CR_TRACE};
    WaveformCounts n;
    waveformCounts(wfAccA, wfAccB, x, y, blackCode, &n);
    if (!waveformCountsLit(&n)) {
        storeEmptyWaveformPixel(wfLuma, wfRgb, wfRgbParade, wfRgbBlacks, wfYuvParade, px);
        return;
    }

    vstore4(traceColor(WHITE, traceLevelCpu(n.luma, gain, perColumn)), px, wfLuma);
    float4 overlay = (float4)(0.0f);
    for (uint c = 0; c < 3; ++c) {
        overlay = addTrace(overlay, rgbColors[c] * (1.0f / 1.5f), traceLevelCpu(n.rgb[c], gain, perColumn));
    }
    vstore4(toPixel(overlay), px, wfRgb);
    // A parade column gathers three or four waveform columns' worth of frame.
    const float perParadeColumn = tracePerColumn(frameWidth * n.paradeSpan, WF_W);
    float4 rgbParade = (float4)(0.0f);
    float4 yuvParade = (float4)(0.0f);
    for (int k = 0; k < PARADE_PARTS; ++k) {
        rgbParade = addTrace(rgbParade, rgbColors[k], traceLevelCpu(n.paradeA[k], gain, perParadeColumn));
        yuvParade = addTrace(yuvParade, yuvColors[k], traceLevelCpu(n.paradeB[k], gain, perParadeColumn));
    }
    vstore4(toPixel(rgbParade), px, wfRgbParade);
    vstore4(toPixel(yuvParade), px, wfYuvParade);
    float4 blacks = (float4)(0.0f);
    for (uint c = 0; c < 3; ++c) {
        blacks = addTrace(blacks, rgbColors[c] * (1.0f / 1.5f), traceLevelCpu(n.black[c], gain, perColumn));
    }
    vstore4(toPixel(blacks), px, wfRgbBlacks);
}

#define WF_BLOCK 8

// Whether any count that image pixels x to x + 7 of row y read is not zero
// (of every component at the block's own columns: a superset of what the
// pixels need).
static bool waveformBlockLit(__global const uint* wfAccA, __global const uint* wfAccB, uint x, uint y,
                             int blackCode) {
    const size_t at = ((size_t)y * WF_W + x) * 3;
    uint16 wide = vload16(0, wfAccA + at) | vload16(0, wfAccB + at);
    uint8 rest = vload8(0, wfAccA + at + 16) | vload8(0, wfAccB + at + 16);
    // The parade columns of the block within each third, [lo, hi) from the third's left.
    for (uint k = 0; k < PARADE_PARTS; ++k) {
        const uint left = 1 + PARADE_PITCH * k;
        const uint lo = max(x, left);
        const uint hi = min(x + WF_BLOCK, left + PARADE_W);
        if (lo >= hi) continue;
        uint gathered = 0;
        for (uint o = paradeGatherFirst(lo - left); o < paradeGatherFirst(hi - left); ++o) {
            const size_t src = ((size_t)y * WF_W + o) * 3 + k;
            gathered |= wfAccA[src] | wfAccB[src];
        }
        if (gathered != 0) return true;
    }
    if (blackCode >= 0) {
        const size_t src = ((size_t)(255 - blackCode) * WF_W + x) * 3;
        wide |= vload16(0, wfAccA + src);
        rest |= vload8(0, wfAccA + src + 16);
    }
    wide.lo |= rest;
    return any(wide != (uint16)(0));
}

// Most of a waveform image is empty: one item per image row walks it in
// blocks of 8 pixels, and a block whose counts are all zero takes one store
// an image. Global (580, 256), local (1, 256) from the host (any local size
// works): the first item of the group that unitOfGroup gives a row draws it
// (all rows up to the next group's when there are fewer groups than rows),
// and the other groups leave whole. No local memory; private: 56 bytes
// (nvptx64; a GPU builds the GPU shape).

__kernel void create_waveform_images(__global const uint* wfAccA, __global const uint* wfAccB,
                                     __global uchar* wfLuma, __global uchar* wfRgb, __global uchar* wfRgbParade,
                                     __global uchar* wfRgbBlacks, __global uchar* wfYuvParade, uint frameWidth,
                                     uint cs, float gain) {
    const size_t groups = get_num_groups(0) * get_num_groups(1);
    const size_t g = get_group_id(1) * get_num_groups(0) + get_group_id(0);
    const size_t row = unitOfGroup(g, groups, WF_H);
    if (row == WF_H) return;
    if (get_local_id(0) != 0 || get_local_id(1) != 0) return;
    const size_t rowEnd = min(((g + 1) * WF_H + groups - 1) / groups, (size_t)WF_H);
    const float perColumn = tracePerColumn(frameWidth, WF_W);
    for (uint y = (uint)row; y < rowEnd; ++y) {
        const int blackCode = blackCodeOfRow(y);
        uint x = 0;
        for (; x + WF_BLOCK <= WF_W; x += WF_BLOCK) {
            if (waveformBlockLit(wfAccA, wfAccB, x, y, blackCode)) {
                for (uint k = 0; k < WF_BLOCK; ++k) {
                    waveformPixel(wfAccA, wfAccB, wfLuma, wfRgb, wfRgbParade, wfRgbBlacks, wfYuvParade, x + k, y,
                                  blackCode, gain, frameWidth, perColumn);
                }
                continue;
            }
            const size_t px = (size_t)y * WF_W + x;
            const uint8 none = (uint8)(0);
            vstore8(none, 0, (__global uint*)wfLuma + px);
            vstore8(none, 0, (__global uint*)wfRgb + px);
            vstore8(none, 0, (__global uint*)wfRgbParade + px);
            vstore8(none, 0, (__global uint*)wfRgbBlacks + px);
            vstore8(none, 0, (__global uint*)wfYuvParade + px);
        }
        for (; x < WF_W; ++x) {
            waveformPixel(wfAccA, wfAccB, wfLuma, wfRgb, wfRgbParade, wfRgbBlacks, wfYuvParade, x, y, blackCode, gain,
                          frameWidth, perColumn);
        }
    }
}
#endif

// ---------------------------------------------------------------------------
// Square scopes: global (max(w, 256), max(h, 256)); work item (gx, y) folds
// the SCOPE_RUN pixels of row y from gx * SCOPE_RUN into a few (bin, count)
// slots and adds each slot to the shared counters once: neighbouring pixels
// mostly fall into a few bins, and on a flat field every core would
// otherwise fight over the same counter.

typedef struct {
    int bin[SCOPE_SLOTS];
    uint count[SCOPE_SLOTS];
    int used;
} BinCache;

static void cacheInit(BinCache* c) { c->used = 0; }

static void cacheFlush(BinCache* c, __global uint* acc) {
    for (int s = 0; s < c->used; ++s) atomic_add(&acc[c->bin[s]], c->count[s]);
    c->used = 0;
}

static void cacheAdd(BinCache* c, __global uint* acc, int bin, uint count) {
    for (int s = 0; s < c->used; ++s) {
        if (c->bin[s] == bin) {
            c->count[s] += count;
            return;
        }
    }
    if (c->used == SCOPE_SLOTS) cacheFlush(c, acc);
    c->bin[c->used] = bin;
    c->count[c->used] = count;
    ++c->used;
}

// Neighbouring pixels mostly repeat a bin: a run of them costs one compare
// each and goes into the cache once.
typedef struct {
    int bin;
    uint count;
    BinCache cache;
} BinRun;

static void runInit(BinRun* r) {
    r->bin = -1;
    r->count = 0;
    cacheInit(&r->cache);
}

static void runAdd(BinRun* r, __global uint* acc, int bin) {
    if (bin == r->bin) {
        ++r->count;
        return;
    }
    if (r->count) cacheAdd(&r->cache, acc, r->bin, r->count);
    r->bin = bin;
    r->count = 1;
}

static void runFlush(BinRun* r, __global uint* acc) {
    if (r->count) cacheAdd(&r->cache, acc, r->bin, r->count);
    r->count = 0;
    r->bin = -1;
    cacheFlush(&r->cache, acc);
}

// floor(v) clamped to the image; truncation is floor for every value that
// survives the clamp, and far cheaper than floor on CPU devices.
static int clampBin(float v) {
    return clamp((int)v, 0, SC_N - 1);
}

#ifndef QRW_KERNEL_SHAPE_GPU
// The same for eight values; the limits as vectors, since Oclgrind computes
// clamp(int8, int, int) wrongly.
static int8 clampBins8(float8 v) {
    return clamp(convert_int8(v), (int8)(0), (int8)(SC_N - 1));
}
#endif

// One pixel of a vectorscope run: only a pixel whose Cb and Cr differ from
// its left neighbour's needs its bin worked out; the rest extend the run with
// one two-byte load and a compare.
__attribute__((always_inline)) static void countUvPixel(BinRun* run, __global uint* counters,
                                                        __global const uchar* row, long x, uint* previous) {
    const uchar2 c = vload2(0, row + 3 * x + 1);
    const uint codes = c.x | ((uint)c.y << 8);
    if (codes == *previous) {
        ++run->count;
        return;
    }
    *previous = codes;
    // (128 + Cb, 256 - (128 + Cr)) with the 8-bit codes.
    runAdd(run, counters, min(SC_N - (int)c.y, SC_N - 1) * SC_N + c.x);
}

#ifndef QRW_KERNEL_SHAPE_GPU
// The bytes of 16 bytes of 3-byte pixels that stand at place 0, 1 or 2 of
// their pixel.
#define PIXEL3_PLACE0 (uchar16)(0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF)
#define PIXEL3_PLACE1 (uchar16)(0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0)
#define PIXEL3_PLACE2 (uchar16)(0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0)

// 16 pixels' Cb and Cr at their places among the 48 bytes, Y left 0.
typedef struct {
    uchar16 bytes[3];
} Chroma16;

static Chroma16 chroma16(uint codes) {
    const uchar16 cb = (uchar16)((uchar)codes), cr = (uchar16)((uchar)(codes >> 8));
    Chroma16 c;
    c.bytes[0] = (cb & PIXEL3_PLACE1) | (cr & PIXEL3_PLACE2);
    c.bytes[1] = (cb & PIXEL3_PLACE0) | (cr & PIXEL3_PLACE1);
    c.bytes[2] = (cb & PIXEL3_PLACE2) | (cr & PIXEL3_PLACE0);
    return c;
}

// Whether the 16 Y'CbCr pixels at p all carry c: their 48 bytes against it,
// Y masked off.
static bool sameChroma16(__global const uchar* p, const Chroma16* c) {
    const uchar16 d0 = (vload16(0, p) ^ c->bytes[0]) & (PIXEL3_PLACE1 | PIXEL3_PLACE2);
    const uchar16 d1 = (vload16(1, p) ^ c->bytes[1]) & (PIXEL3_PLACE0 | PIXEL3_PLACE1);
    const uchar16 d2 = (vload16(2, p) ^ c->bytes[2]) & (PIXEL3_PLACE2 | PIXEL3_PLACE0);
    const ulong2 d = as_ulong2(d0 | d1 | d2);
    return (d.x | d.y) == 0;
}
#endif

// A run's counting is out of line: inline, PoCL kept each item's run state
// in per-item memory and advanced it even for the many items without a run,
// which made idle items cost several times their share.
__attribute__((noinline)) static void countUvRun(__global const uchar* row, __global uint* counters, long from,
                                                 long to) {
    BinRun run;
    runInit(&run);
    uint previous = 0x10000u;
    long x = from;
#ifndef QRW_KERNEL_SHAPE_GPU
    // CPU devices: 16 pixels that all carry the last pixel's Cb and Cr (flat
    // chroma, as in graphics and bars) extend the run on three masked
    // compares; any other 16 take the pixel step one by one.
    if (x < to) countUvPixel(&run, counters, row, x++, &previous);
    while (x + 16 <= to) {
        const Chroma16 same = chroma16(previous);
        const long start = x;
        while (x + 16 <= to && sameChroma16(row + 3 * x, &same)) x += 16;
        run.count += (uint)(x - start);
        if (x + 16 > to) break;
        for (const long end = x + 16; x < end; ++x) countUvPixel(&run, counters, row, x, &previous);
    }
    // The last 16 pixels of the run, some already counted, cover the rest.
    if (x < to && to - 16 >= from) {
        const Chroma16 same = chroma16(previous);
        if (sameChroma16(row + 3 * (to - 16), &same)) {
            run.count += (uint)(to - x);
            x = to;
        }
    }
#endif
    for (; x < to; ++x) countUvPixel(&run, counters, row, x, &previous);
    runFlush(&run, counters);
}

#ifdef QRW_KERNEL_SHAPE_GPU
// GPU devices: work item (gx, y) counts the SCOPE_RUN pixels of row y from
// gx * SCOPE_RUN, so a row keeps a wave busy.
// Global (max(w, 256), max(h, 256)), local any; no local memory; private: the
// bin cache.
__kernel void accumulate_uv_scope(__global const uchar* rgba, __global const uchar* yuv, __global uint* uvAcc,
                                  uint width, uint height, uchar maskActive, int4 maskRect) {
    // The global size is far wider than the runs of a row: groups that start
    // past the row's end leave on a test the same for all their items.
    if ((long)(get_global_id(0) - get_local_id(0)) * SCOPE_RUN >= (long)width) return;
    const long y = get_global_id(1);
    const long x0 = (long)get_global_id(0) * SCOPE_RUN;
    const Window win = maskWindow(width, height, maskActive, maskRect);
    if (y >= height || !rowInside(win, y) || x0 >= win.right || x0 + SCOPE_RUN <= win.left) return;
    countUvRun(yuv + (size_t)y * width * 3, uvAcc + (size_t)(y % SCOPE_COPIES) * SCOPE_BINS, max(x0, win.left),
               min(x0 + SCOPE_RUN, win.right));
}
#else
// CPU devices: item (0, y) counts all of row y in one run, so its bins reach
// the shared counters once a row, not once every 64 pixels: on flat chroma
// every row adds to the same few counters, and those contended atomics cost
// more than the counting. The row's other items leave, most in whole groups.
// Global (max(w, 256), max(h, 256)), local any; no local memory; private: the
// bin cache.
__kernel void accumulate_uv_scope(__global const uchar* rgba, __global const uchar* yuv, __global uint* uvAcc,
                                  uint width, uint height, uchar maskActive, int4 maskRect) {
    if (get_group_id(0) != 0 || get_local_id(0) != 0) return;
    const long y = get_global_id(1);
    const Window win = maskWindow(width, height, maskActive, maskRect);
    if (y >= height || !rowInside(win, y)) return;
    countUvRun(yuv + (size_t)y * width * 3, uvAcc + (size_t)(y % SCOPE_COPIES) * SCOPE_BINS, win.left, win.right);
}
#endif

// Linear RGB to XYZ (D65), derived from the primaries.
static void rgbToXyzMatrix(uint cs, float m[9]) {
    float2 p[3];
    if (cs == CS_BT601) {
        p[0] = (float2)(0.64f, 0.33f); p[1] = (float2)(0.29f, 0.60f); p[2] = (float2)(0.15f, 0.06f);
    } else if (cs == CS_BT2020) {
        p[0] = (float2)(0.708f, 0.292f); p[1] = (float2)(0.170f, 0.797f); p[2] = (float2)(0.131f, 0.046f);
    } else {
        p[0] = (float2)(0.64f, 0.33f); p[1] = (float2)(0.30f, 0.60f); p[2] = (float2)(0.15f, 0.06f);
    }
    const float2 white = (float2)(0.3127f, 0.3290f);
    float a[9];
    for (int i = 0; i < 3; ++i) {
        a[i] = p[i].x / p[i].y;
        a[3 + i] = 1.0f;
        a[6 + i] = (1.0f - p[i].x - p[i].y) / p[i].y;
    }
    const float3 w = (float3)(white.x / white.y, 1.0f, (1.0f - white.x - white.y) / white.y);
    const float c0 = a[4] * a[8] - a[5] * a[7];
    const float c1 = a[5] * a[6] - a[3] * a[8];
    const float c2 = a[3] * a[7] - a[4] * a[6];
    const float det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    float inv[9];
    inv[0] = c0 / det;
    inv[1] = (a[2] * a[7] - a[1] * a[8]) / det;
    inv[2] = (a[1] * a[5] - a[2] * a[4]) / det;
    inv[3] = c1 / det;
    inv[4] = (a[0] * a[8] - a[2] * a[6]) / det;
    inv[5] = (a[2] * a[3] - a[0] * a[5]) / det;
    inv[6] = c2 / det;
    inv[7] = (a[1] * a[6] - a[0] * a[7]) / det;
    inv[8] = (a[0] * a[4] - a[1] * a[3]) / det;
    for (int i = 0; i < 3; ++i) {
        const float s = inv[3 * i] * w.x + inv[3 * i + 1] * w.y + inv[3 * i + 2] * w.z;
        m[i] = a[i] * s;
        m[3 + i] = a[3 + i] * s;
        m[6 + i] = a[6 + i] * s;
    }
}

// Inverse of the BT.709 transfer function (shared by BT.601 and BT.2020) at
// each 8-bit code: v < 0.081 ? v / 4.5 : ((v + 0.099) / 1.099)^(1 / 0.45).
__constant float linearOfCode[256] = {
    0.000000000e+00f, 8.714596950e-04f, 1.742919390e-03f, 2.614379085e-03f, 3.485838780e-03f, 4.357298475e-03f, 5.228758170e-03f, 6.100217865e-03f,
    6.971677560e-03f, 7.843137255e-03f, 8.714596950e-03f, 9.586056645e-03f, 1.045751634e-02f, 1.132897603e-02f, 1.220043573e-02f, 1.307189542e-02f,
    1.394335512e-02f, 1.481481481e-02f, 1.568627451e-02f, 1.655773420e-02f, 1.742919390e-02f, 1.824613623e-02f, 1.913452715e-02f, 2.004620116e-02f,
    2.098126692e-02f, 2.193983130e-02f, 2.292199952e-02f, 2.392787519e-02f, 2.495756035e-02f, 2.601115553e-02f, 2.708875981e-02f, 2.819047083e-02f,
    2.931638492e-02f, 3.046659703e-02f, 3.164120086e-02f, 3.284028887e-02f, 3.406395229e-02f, 3.531228120e-02f, 3.658536454e-02f, 3.788329014e-02f,
    3.920614476e-02f, 4.055401411e-02f, 4.192698289e-02f, 4.332513481e-02f, 4.474855262e-02f, 4.619731813e-02f, 4.767151223e-02f, 4.917121493e-02f,
    5.069650536e-02f, 5.224746181e-02f, 5.382416174e-02f, 5.542668181e-02f, 5.705509788e-02f, 5.870948506e-02f, 6.038991767e-02f, 6.209646933e-02f,
    6.382921293e-02f, 6.558822065e-02f, 6.737356400e-02f, 6.918531379e-02f, 7.102354020e-02f, 7.288831274e-02f, 7.477970030e-02f, 7.669777116e-02f,
    7.864259298e-02f, 8.061423283e-02f, 8.261275721e-02f, 8.463823202e-02f, 8.669072264e-02f, 8.877029387e-02f, 9.087700998e-02f, 9.301093472e-02f,
    9.517213131e-02f, 9.736066247e-02f, 9.957659041e-02f, 1.018199769e-01f, 1.040908831e-01f, 1.063893698e-01f, 1.087154974e-01f, 1.110693257e-01f,
    1.134509140e-01f, 1.158603214e-01f, 1.182976063e-01f, 1.207628270e-01f, 1.232560409e-01f, 1.257773055e-01f, 1.283266775e-01f, 1.309042134e-01f,
    1.335099693e-01f, 1.361440009e-01f, 1.388063635e-01f, 1.414971119e-01f, 1.442163007e-01f, 1.469639842e-01f, 1.497402161e-01f, 1.525450500e-01f,
    1.553785389e-01f, 1.582407357e-01f, 1.611316928e-01f, 1.640514622e-01f, 1.670000959e-01f, 1.699776452e-01f, 1.729841614e-01f, 1.760196952e-01f,
    1.790842971e-01f, 1.821780175e-01f, 1.853009061e-01f, 1.884530127e-01f, 1.916343865e-01f, 1.948450766e-01f, 1.980851317e-01f, 2.013546004e-01f,
    2.046535307e-01f, 2.079819706e-01f, 2.113399678e-01f, 2.147275697e-01f, 2.181448233e-01f, 2.215917755e-01f, 2.250684729e-01f, 2.285749618e-01f,
    2.321112884e-01f, 2.356774985e-01f, 2.392736377e-01f, 2.428997513e-01f, 2.465558845e-01f, 2.502420821e-01f, 2.539583888e-01f, 2.577048490e-01f,
    2.614815069e-01f, 2.652884065e-01f, 2.691255915e-01f, 2.729931055e-01f, 2.768909916e-01f, 2.808192931e-01f, 2.847780529e-01f, 2.887673135e-01f,
    2.927871174e-01f, 2.968375069e-01f, 3.009185241e-01f, 3.050302107e-01f, 3.091726085e-01f, 3.133457589e-01f, 3.175497032e-01f, 3.217844823e-01f,
    3.260501373e-01f, 3.303467088e-01f, 3.346742372e-01f, 3.390327629e-01f, 3.434223261e-01f, 3.478429667e-01f, 3.522947245e-01f, 3.567776390e-01f,
    3.612917497e-01f, 3.658370958e-01f, 3.704137164e-01f, 3.750216505e-01f, 3.796609367e-01f, 3.843316136e-01f, 3.890337196e-01f, 3.937672931e-01f,
    3.985323719e-01f, 4.033289942e-01f, 4.081571975e-01f, 4.130170197e-01f, 4.179084979e-01f, 4.228316697e-01f, 4.277865721e-01f, 4.327732421e-01f,
    4.377917165e-01f, 4.428420321e-01f, 4.479242253e-01f, 4.530383326e-01f, 4.581843902e-01f, 4.633624343e-01f, 4.685725007e-01f, 4.738146254e-01f,
    4.790888440e-01f, 4.843951920e-01f, 4.897337050e-01f, 4.951044180e-01f, 5.005073663e-01f, 5.059425849e-01f, 5.114101087e-01f, 5.169099724e-01f,
    5.224422106e-01f, 5.280068578e-01f, 5.336039483e-01f, 5.392335164e-01f, 5.448955962e-01f, 5.505902217e-01f, 5.563174267e-01f, 5.620772449e-01f,
    5.678697100e-01f, 5.736948554e-01f, 5.795527146e-01f, 5.854433207e-01f, 5.913667069e-01f, 5.973229063e-01f, 6.033119516e-01f, 6.093338758e-01f,
    6.153887114e-01f, 6.214764911e-01f, 6.275972472e-01f, 6.337510121e-01f, 6.399378181e-01f, 6.461576973e-01f, 6.524106816e-01f, 6.586968029e-01f,
    6.650160931e-01f, 6.713685838e-01f, 6.777543067e-01f, 6.841732931e-01f, 6.906255744e-01f, 6.971111820e-01f, 7.036301470e-01f, 7.101825004e-01f,
    7.167682733e-01f, 7.233874964e-01f, 7.300402005e-01f, 7.367264164e-01f, 7.434461745e-01f, 7.501995054e-01f, 7.569864393e-01f, 7.638070067e-01f,
    7.706612376e-01f, 7.775491622e-01f, 7.844708105e-01f, 7.914262122e-01f, 7.984153974e-01f, 8.054383956e-01f, 8.124952366e-01f, 8.195859497e-01f,
    8.267105646e-01f, 8.338691105e-01f, 8.410616167e-01f, 8.482881124e-01f, 8.555486267e-01f, 8.628431885e-01f, 8.701718269e-01f, 8.775345706e-01f,
    8.849314484e-01f, 8.923624889e-01f, 8.998277207e-01f, 9.073271724e-01f, 9.148608723e-01f, 9.224288488e-01f, 9.300311301e-01f, 9.376677444e-01f,
    9.453387197e-01f, 9.530440842e-01f, 9.607838656e-01f, 9.685580919e-01f, 9.763667909e-01f, 9.842099901e-01f, 9.920877173e-01f, 1.000000000e+00f,
};

__attribute__((noinline)) static void countXyzRun(__global const uchar* row, __global uint* counters, long from,
                                                  long to, uint cs) {
    float m[9];
    rgbToXyzMatrix(cs, m);
    const float k = (float)SC_N / 0.9f;
    BinRun run;
    runInit(&run);
#ifndef QRW_KERNEL_SHAPE_GPU
    // CPU devices: eight pixels' bins at once in vectors, by the same
    // expressions as the pixel loop below, so both give the same bins; black
    // gives none. (On a GPU the staging arrays would go to scratch memory.)
    for (; from + 8 <= to; from += 8) {
        const uchar16 a = vload16(0, row + 4 * from);
        const uchar16 b = vload16(0, row + 4 * from + 16);
        const uchar8 r = (uchar8)(a.s048c, b.s048c);
        const uchar8 g = (uchar8)(a.s159d, b.s159d);
        const uchar8 bl = (uchar8)(a.s26ae, b.s26ae);
        float lr[8], lg[8], lb[8];
        for (int k = 0; k < 8; ++k) {
            lr[k] = linearOfCode[((uchar*)&r)[k]];
            lg[k] = linearOfCode[((uchar*)&g)[k]];
            lb[k] = linearOfCode[((uchar*)&bl)[k]];
        }
        const float8 lx = vload8(0, lr), ly = vload8(0, lg), lz = vload8(0, lb);
        const float8 X = m[0] * lx + m[1] * ly + m[2] * lz;
        const float8 Y = m[3] * lx + m[4] * ly + m[5] * lz;
        const float8 Z = m[6] * lx + m[7] * ly + m[8] * lz;
        const float8 sum = X + Y + Z;
        const int8 bins = clampBins8((float)SC_N - Y / sum * k) * SC_N +
                          clampBins8(X / sum * k);
        int each[8];
        vstore8(select((int8)(-1), bins, sum > 0.0f), 0, each);
        for (int j = 0; j < 8; ++j) {
            if (each[j] >= 0) runAdd(&run, counters, each[j]);
        }
    }
#endif
    uchar3 previous = (uchar3)(0);
    int bin = -1;
    for (long x = from; x < to; ++x) {
        const uchar3 p = vload4(x, row).xyz;
        if (bin < 0 || any(p != previous)) {
            previous = p;
            bin = -1;
            const float3 l = (float3)(linearOfCode[p.x], linearOfCode[p.y], linearOfCode[p.z]);
            const float X = m[0] * l.x + m[1] * l.y + m[2] * l.z;
            const float Y = m[3] * l.x + m[4] * l.y + m[5] * l.z;
            const float Z = m[6] * l.x + m[7] * l.y + m[8] * l.z;
            const float sum = X + Y + Z;
            if (sum > 0.0f) { // black has no chromaticity
                bin = clampBin((float)SC_N - Y / sum * k) * SC_N + clampBin(X / sum * k);
            }
        }
        if (bin >= 0) runAdd(&run, counters, bin);
    }
    runFlush(&run, counters);
}

__kernel void accumulate_xyz_scope(__global const uchar* rgba, __global uint* xyzAcc, uint width, uint height,
                                   uchar maskActive, int4 maskRect, uint cs) {
    // The global size is far wider than the runs of a row: groups that start
    // past the row's end leave on a test the same for all their items.
    if ((long)(get_global_id(0) - get_local_id(0)) * SCOPE_RUN >= (long)width) return;
    const long y = get_global_id(1);
    const long x0 = (long)get_global_id(0) * SCOPE_RUN;
    const Window win = maskWindow(width, height, maskActive, maskRect);
    if (y >= height || !rowInside(win, y) || x0 >= win.right || x0 + SCOPE_RUN <= win.left) return;
    countXyzRun(rgba + (size_t)y * width * 4, xyzAcc + (size_t)(y % SCOPE_COPIES) * SCOPE_BINS, max(x0, win.left),
                min(x0 + SCOPE_RUN, win.right), cs);
}

// Diamond bins in whole numbers, so that no compiler's rounding of a
// division by 255 moves a point across a bin border: with the codes R, G, B
// the upper point is C + B / 255 (127, -64) + G / 255 (-128, -64) and the
// lower C + R / 255 (127, 64) + G / 255 (-128, 64), C = (128, 128); times 255
// each coordinate is a whole number from 0 to 65,280, whose floor(n / 255)
// is ((n + 1) * 257) >> 16.
#define DIAMOND_CENTRE_255 32640

static int floorOf255ths(int n) {
    return ((n + 1) * 257) >> 16;
}

static int diamondBin(int x255, int y255) {
    return min(floorOf255ths(y255), SC_N - 1) * SC_N + floorOf255ths(x255);
}

#ifndef QRW_KERNEL_SHAPE_GPU
// The same for eight points; the limit as a vector (see clampBins8).
static int8 diamondBins8(int8 x255, int8 y255) {
    const int8 y = ((y255 + 1) * 257) >> 16;
    return min(y, (int8)(SC_N - 1)) * SC_N + (((x255 + 1) * 257) >> 16);
}
#endif

__attribute__((noinline)) static void countDiamondRun(__global const uchar* row, __global uint* counters, long from,
                                                      long to) {
    BinRun upper, lower;
    runInit(&upper);
    runInit(&lower);
#ifndef QRW_KERNEL_SHAPE_GPU
    // CPU devices: eight pixels' bins at once in vectors, by the same
    // expressions as the pixel loop below, so both give the same bins. (On a
    // GPU the staging arrays would go to scratch memory.)
    for (; from + 8 <= to; from += 8) {
        const uchar16 a = vload16(0, row + 4 * from);
        const uchar16 b = vload16(0, row + 4 * from + 16);
        const int8 r = convert_int8((uchar8)(a.s048c, b.s048c));
        const int8 g = convert_int8((uchar8)(a.s159d, b.s159d));
        const int8 bl = convert_int8((uchar8)(a.s26ae, b.s26ae));
        int up[8], low[8];
        vstore8(diamondBins8(DIAMOND_CENTRE_255 + 127 * bl - 128 * g, DIAMOND_CENTRE_255 - 64 * (bl + g)), 0, up);
        vstore8(diamondBins8(DIAMOND_CENTRE_255 + 127 * r - 128 * g, DIAMOND_CENTRE_255 + 64 * (r + g)), 0, low);
        for (int k = 0; k < 8; ++k) {
            runAdd(&upper, counters, up[k]);
            runAdd(&lower, counters, low[k]);
        }
    }
#endif
    for (long x = from; x < to; ++x) {
        const int3 c = convert_int3(vload4(x, row).xyz);
        runAdd(&upper, counters,
               diamondBin(DIAMOND_CENTRE_255 + 127 * c.z - 128 * c.y, DIAMOND_CENTRE_255 - 64 * (c.z + c.y)));
        runAdd(&lower, counters,
               diamondBin(DIAMOND_CENTRE_255 + 127 * c.x - 128 * c.y, DIAMOND_CENTRE_255 + 64 * (c.x + c.y)));
    }
    runFlush(&upper, counters);
    runFlush(&lower, counters);
}

__kernel void accumulate_diamond_scope(__global const uchar* rgba, __global uint* diamondAcc, uint width,
                                       uint height, uchar maskActive, int4 maskRect) {
    // The global size is far wider than the runs of a row: groups that start
    // past the row's end leave on a test the same for all their items.
    if ((long)(get_global_id(0) - get_local_id(0)) * SCOPE_RUN >= (long)width) return;
    const long y = get_global_id(1);
    const long x0 = (long)get_global_id(0) * SCOPE_RUN;
    const Window win = maskWindow(width, height, maskActive, maskRect);
    if (y >= height || !rowInside(win, y) || x0 >= win.right || x0 + SCOPE_RUN <= win.left) return;
    countDiamondRun(rgba + (size_t)y * width * 4, diamondAcc + (size_t)(y % SCOPE_COPIES) * SCOPE_BINS,
                    max(x0, win.left), min(x0 + SCOPE_RUN, win.right));
}

__kernel void create_scope_images(__global const uint* uvAcc, __global const uint* xyzAcc,
                                  __global const uint* diamondAcc, __global uchar* scVector, __global uchar* scChroma,
                                  __global uchar* scDiamond, uint frameWidth, float gain) {
    const uint x = get_global_id(0);
    const uint y = get_global_id(1);
    if (x >= SC_N || y >= SC_N) return;
    const size_t px = (size_t)y * SC_N + x;
    uint uv = 0, xyz = 0, diamond = 0;
    for (int c = 0; c < SCOPE_COPIES; ++c) {
        uv += uvAcc[px + c * SCOPE_BINS];
        xyz += xyzAcc[px + c * SCOPE_BINS];
        diamond += diamondAcc[px + c * SCOPE_BINS];
    }
    vstore4(traceColor(WHITE, traceLevel(uv, gain, frameWidth, SC_N)), px, scVector);
    vstore4(traceColor(WHITE, traceLevel(xyz, gain, frameWidth, SC_N)), px, scChroma);
    vstore4(traceColor(WHITE, traceLevel(diamond, gain, frameWidth, SC_N)), px, scDiamond);
}

// ---------------------------------------------------------------------------
// Picture looks, applied in place to `composite` (a copy of `rgba`).

// 3-D LUT of size^3 RGB float triples, red fastest, trilinear, blended with
// the picture by the intensity.
__kernel void apply_lut(uint width, uint height, __global uchar* composite, __global const float* lut, uint lutSize,
                        float intensity) {
    const uint x = get_global_id(0);
    const uint y = get_global_id(1);
    if (x >= width || y >= height || lut == 0 || lutSize == 0) return;
    const size_t i = (size_t)y * width + x;
    const uchar4 p = vload4(i, composite);
    const float3 c = convert_float3(p.xyz) / 255.0f;
    const float n = (float)(lutSize - 1);
    const float3 pos = c * n;
    const int3 lo = convert_int3(floor(pos));
    // The limit as a vector: Oclgrind computes min(int3, int) wrongly.
    const int3 hi = min(lo + 1, (int3)((int)lutSize - 1));
    const float3 f = pos - convert_float3(lo);
    const size_t s = lutSize;
#define LUT_AT(r, g, b) vload3((size_t)(r) + s * ((size_t)(g) + s * (size_t)(b)), lut)
    const float3 c00 = mix(LUT_AT(lo.x, lo.y, lo.z), LUT_AT(hi.x, lo.y, lo.z), f.x);
    const float3 c10 = mix(LUT_AT(lo.x, hi.y, lo.z), LUT_AT(hi.x, hi.y, lo.z), f.x);
    const float3 c01 = mix(LUT_AT(lo.x, lo.y, hi.z), LUT_AT(hi.x, lo.y, hi.z), f.x);
    const float3 c11 = mix(LUT_AT(lo.x, hi.y, hi.z), LUT_AT(hi.x, hi.y, hi.z), f.x);
#undef LUT_AT
    const float3 graded = mix(mix(c00, c10, f.y), mix(c01, c11, f.y), f.z);
    const float3 out = mix(c, graded, intensity);
    vstore4((uchar4)(convert_uchar3_sat_rte(out * 255.0f), p.w), i, composite);
}

static float lumaAt(__global const uchar* yuv, int x, int y, uint width, uint height) {
    x = clamp(x, 0, (int)width - 1);
    y = clamp(y, 0, (int)height - 1);
    return (float)yuv[((size_t)y * width + x) * 3] / 255.0f;
}

// Edges of luma (Sobel or Laplacian) whose strength times the gain exceeds
// the threshold are painted in the peaking colour (blended by its alpha).
__kernel void apply_focus_peaking(uint width, uint height, __global const uchar* yuv, __global uchar* composite,
                                  __global uchar* falseColorImage, float threshold, uint color, int method,
                                  float gain) {
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)width || y >= (int)height) return;
    float strength;
    if (method == 1) {
        const float c = lumaAt(yuv, x, y, width, height);
        strength = fabs(4.0f * c - lumaAt(yuv, x - 1, y, width, height) - lumaAt(yuv, x + 1, y, width, height) -
                        lumaAt(yuv, x, y - 1, width, height) - lumaAt(yuv, x, y + 1, width, height));
    } else {
        const float tl = lumaAt(yuv, x - 1, y - 1, width, height), t = lumaAt(yuv, x, y - 1, width, height),
                    tr = lumaAt(yuv, x + 1, y - 1, width, height), l = lumaAt(yuv, x - 1, y, width, height),
                    r = lumaAt(yuv, x + 1, y, width, height), bl = lumaAt(yuv, x - 1, y + 1, width, height),
                    b = lumaAt(yuv, x, y + 1, width, height), br = lumaAt(yuv, x + 1, y + 1, width, height);
        const float gx = (tr + 2.0f * r + br) - (tl + 2.0f * l + bl);
        const float gy = (bl + 2.0f * b + br) - (tl + 2.0f * t + tr);
        strength = sqrt(gx * gx + gy * gy) * 0.25f;
    }
    if (strength * gain <= threshold) return;
    const size_t i = (size_t)y * width + x;
    const uchar4 p = vload4(i, composite);
    const float4 mark = (float4)(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, (color >> 24) & 0xFF);
    const float a = mark.w / 255.0f;
    const float3 out = mix(convert_float3(p.xyz), mark.xyz, a);
    vstore4((uchar4)(convert_uchar3_sat_rte(out), p.w), i, composite);
}

// ---------------------------------------------------------------------------
// Levels against codes. A threshold or a stop is a float and a code's level a
// fraction of whole numbers, (code - 16) / 219, so both sides are multiplied
// out and compared as whole numbers, from the float's bits: in floats the
// division rounds (OpenCL allows it 2.5 ulp, and relaxed-maths builds make
// it a product with a rounded reciprocal), which put code 235 just below a
// stop at 100 IRE.

// Stands for every product beyond the codes' levels.
#define LEVEL_FAR (1L << 40)

// floor(v * m) for the float v whose bits are given and a whole m below 256,
// exactly; +-LEVEL_FAR for |v| of 2^32 or more, infinities included.
static long floorOfProduct(uint bits, uint m) {
    const uint biased = (bits >> 23) & 0xFFu;
    // |v| * m = p * 2^e
    const ulong p = (ulong)((bits & 0x7FFFFFu) | (biased != 0 ? 0x800000u : 0u)) * m;
    const int e = (int)max(biased, 1u) - 150;
    ulong whole = 0, rest = p;
    if (e > 8) {
        whole = LEVEL_FAR;
        rest = 0;
    } else if (e >= 0) {
        whole = p << e;
        rest = 0;
    } else if (e > -64) {
        whole = p >> -e;
        rest = p & ((1UL << -e) - 1);
    }
    // A negative product's floor is minus its magnitude's ceiling.
    return (bits >> 31) ? -(long)(whole + (rest != 0 ? 1 : 0)) : (long)whole;
}

static bool isNanBits(uint bits) {
    return (bits & 0x7FFFFFFFu) > 0x7F800000u;
}

// The lowest code whose level a stop reaches, (code - 16) * 100 >= level *
// 219, or 256 for none (NaN, +inf, levels above code 255's).
static uint firstCodeOfLevel(float level) {
    const uint bits = as_uint(level);
    if (isNanBits(bits)) return 256;
    // ceil(level * 219), as minus the floor of -level * 219.
    const long need = -floorOfProduct(bits ^ 0x80000000u, 219);
    // code - 16 >= ceil(need / 100); integer division truncates towards 0.
    const long steps = need >= 0 ? (need + 99) / 100 : -(-need / 100);
    return (uint)clamp(16 + steps, 0L, 256L);
}

// The lowest code whose level is above the threshold, code - 16 > threshold *
// 219, or 256 for none (NaN).
static uint firstCodeAbove(float threshold) {
    const uint bits = as_uint(threshold);
    if (isNanBits(bits)) return 256;
    return (uint)clamp(17 + floorOfProduct(bits, 219), 0L, 256L);
}

// A level's place among levels as a whole number, for comparing stops
// without float compares that relaxed maths may take NaN or infinities out
// of (-0 is 0; not for NaN, which reaches no code).
static uint levelOrder(float level) {
    const uint bits = as_uint(level) == 0x80000000u ? 0u : as_uint(level);
    return (bits >> 31) ? ~bits : bits | 0x80000000u;
}

// Diagonal stripes over pixels whose normalised studio luma is above the threshold.
#define ZEBRA_PERIOD 8

__kernel void apply_zebra(uint width, uint height, __global const uchar* yuv, __global uchar* composite,
                          float threshold) {
    const uint x = get_global_id(0);
    const uint y = get_global_id(1);
    if (x >= width || y >= height) return;
    const size_t i = (size_t)y * width + x;
    if (yuv[i * 3] < firstCodeAbove(threshold) || ((x + y) / (ZEBRA_PERIOD / 2)) % 2 != 0) return;
    const uchar4 p = vload4(i, composite);
    vstore4((uchar4)(0, 0, 0, p.w), i, composite);
}

// Each pixel takes the colour of the highest stop whose IRE level is at or
// below its own; below every stop, or without a table, it is transparent.
// Of stops at one level the last wins.
static uint falseColorOfCode(uint code, __global const FalseColorEntry* map, uint count) {
    uint out = 0;
    if (map != 0) {
        uint best = 0;
        for (uint s = 0; s < count; ++s) {
            const float level = map[s].value;
            if (code >= firstCodeOfLevel(level) && levelOrder(level) >= best) {
                best = levelOrder(level);
                out = as_uint(map[s].color);
            }
        }
    }
    return out;
}

// falseColorOfCode for all 256 codes at once, in time linear in the stops:
// a stop applies from its first code on, and a stop that starts on a
// higher code has a higher level, so each code takes the best stop of the
// last start at or below it.
static void falseColorTable(__global const FalseColorEntry* map, uint count, __local int* startsHere,
                            __local uint* byCode) {
    for (int code = 0; code < 256; ++code) startsHere[code] = -1;
    if (map != 0) {
        for (uint s = 0; s < count; ++s) {
            const float level = map[s].value;
            const uint code = firstCodeOfLevel(level);
            if (code < 256 && (startsHere[code] < 0 || levelOrder(level) >= levelOrder(map[startsHere[code]].value))) {
                startsHere[code] = (int)s;
            }
        }
    }
    uint color = 0;
    for (int code = 0; code < 256; ++code) {
        if (startsHere[code] >= 0) color = as_uint(map[startsHere[code]].color);
        byCode[code] = color;
    }
}

// A pixel's colour depends on its luma code alone, so the table of the 256
// codes is built once for many pixels: one group in many takes the pixels of
// that many groups (the frame as one flat run of pixels, as both the Y'CbCr
// and the image are laid out), builds the table in local memory and has each
// item look up a run of at least FALSE_COLOR_RUN pixels, so that a unit holds
// at least FALSE_COLOR_UNIT pixels whatever the group size (see unitOfGroup).
// Global (w, h), local any; local: 2,048 bytes; private: a few scalars.
#define FALSE_COLOR_RUN 32
#define FALSE_COLOR_UNIT 4096

#ifndef QRW_KERNEL_SHAPE_GPU
__kernel void create_false_color(uint width, uint height, __global const uchar* yuv, __global const uchar* rgba,
                                 __global const FalseColorEntry* map, uint count, __global uchar* falseColorImage) {
    __local uint byCode[256];
    __local int startsHere[256];
    const size_t pixels = (size_t)width * height;
    const size_t items = get_local_size(0) * get_local_size(1);
    const size_t runGroups = (FALSE_COLOR_UNIT + FALSE_COLOR_RUN * items - 1) / (FALSE_COLOR_RUN * items);
    const size_t run = FALSE_COLOR_RUN * runGroups;
    const size_t unitPixels = run * items;
    const size_t units = (pixels + unitPixels - 1) / unitPixels;
    const size_t groups = get_num_groups(0) * get_num_groups(1);
    const size_t unit = unitOfGroup(get_group_id(1) * get_num_groups(0) + get_group_id(0), groups, units);
    if (unit == units) return;
    if (get_local_id(0) == 0 && get_local_id(1) == 0) falseColorTable(map, count, startsHere, byCode);
    barrier(CLK_LOCAL_MEM_FENCE);
    const size_t first = unit * unitPixels + (get_local_id(1) * get_local_size(0) + get_local_id(0)) * run;
    const size_t last = min(first + run, pixels);
    __global uint* out = (__global uint*)falseColorImage;
    size_t i = first;
    // Stretches of a fixed length, unrolled: three instructions a pixel.
    for (; i + FALSE_COLOR_RUN <= last; i += FALSE_COLOR_RUN) {
#pragma unroll
        for (size_t k = 0; k < FALSE_COLOR_RUN; ++k) out[i + k] = byCode[yuv[(i + k) * 3]];
    }
    for (; i < last; ++i) out[i] = byCode[yuv[i * 3]];
}
#endif
