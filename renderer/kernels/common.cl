// Quarvo renderer kernels: conversion of the ten pixel formats, the picture
// looks (LUT, focus peaking, zebra), false colour, and the accumulation and
// imaging of the waveforms and square scopes. The program is joined from one
// file per family of kernels, after pixel_rules.h: this file (what several
// families share), conversion.cl, waveforms.cl, scopes.cl, false_color.cl and
// looks.cl.
//
// Each file holds both shapes of its kernels side by side: the CPU shape, and
// the GPU shape (built in its place with QRW_KERNEL_SHAPE_GPU) where the CPU
// shape starves a GPU. Both keep the kernel names, arguments, work sizes and
// outputs. Each kernel's needs stand above it: global and local size, local
// bytes a group and private bytes an item (the clang figures of the design
// notes, nvptx64 where it needs more than amdgcn).
//
// The host fixes each kernel's arguments and work sizes; the work sizes are
// rounded up past the frame or image, so every kernel ignores work items
// outside it. Traces are placed by the same rules as the application's
// graticules (8-bit studio Y'CbCr, waveform 580 x 256, square scopes 256 x 256).
//
// Only the CPU shape's 4:2:2 conversion marks parameters `restrict` (a strict
// OpenCL 1.2 simulator cannot create such kernels, so it builds with
// -Drestrict=), and no built-in takes a vector with a scalar bound
// (min(int3, int), clamp(uint3, uint, uint)), which that simulator gets wrong.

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
// Traces of the waveform and scope images.

// Brightness of a bin: logarithmic in its count, normalised by the number of
// frame columns per output column and raised by the host's gain.
#define TRACE_LOG_RANGE 10.0f

static float tracePerColumn(uint frameWidth, uint outColumns) {
    return max((float)frameWidth / (float)outColumns, 1.0f);
}

static float traceLevelOf(uint count, float gain, float perColumn) {
    if (count == 0) return 0.0f;
    const float v = log2(1.0f + (float)count * gain / perColumn) / TRACE_LOG_RANGE;
    // A single pixel stays visible.
    return clamp(v, 1.0f / 64.0f, 1.0f);
}

static float traceLevel(uint count, float gain, uint frameWidth, uint outColumns) {
    return traceLevelOf(count, gain, tracePerColumn(frameWidth, outColumns));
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
