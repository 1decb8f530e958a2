// Square scopes: the vectorscope, the chromaticity scope and the diamond,
// counted into 256 x 256 bins (SCOPE_COPIES copies) and drawn from them.
//
// Global (max(w, 256), max(h, 256)); work item (gx, y) folds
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

// The run of item (gx, y): the pixels from gx * SCOPE_RUN to the run's end
// within the row and the mask, or false for an item without one.
typedef struct {
    long y, from, to;
} ScopeRun;

static bool scopeRunOfItem(uint width, uint height, uchar maskActive, int4 maskRect, ScopeRun* run) {
    // The global size is far wider than the runs of a row: groups that start
    // past the row's end leave on a test the same for all their items.
    if ((long)(get_global_id(0) - get_local_id(0)) * SCOPE_RUN >= (long)width) return false;
    const long y = get_global_id(1);
    const long x0 = (long)get_global_id(0) * SCOPE_RUN;
    const Window win = maskWindow(width, height, maskActive, maskRect);
    if (y >= height || !rowInside(win, y) || x0 >= win.right || x0 + SCOPE_RUN <= win.left) return false;
    run->y = y;
    run->from = max(x0, win.left);
    run->to = min(x0 + SCOPE_RUN, win.right);
    return true;
}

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
    runAdd(run, counters, vectorscopeRow(c.y) * SC_N + c.x);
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
// GPU shape: work item (gx, y) counts the SCOPE_RUN pixels of row y from
// gx * SCOPE_RUN, so a row keeps a wave busy.
// Needs (GPU shape): global (max(w, 256), max(h, 256)) rounded up to (16, 8),
// local any; no local memory; private 144 bytes (the bin cache).
__kernel void accumulate_uv_scope(__global const uchar* rgba, __global const uchar* yuv, __global uint* uvAcc,
                                  uint width, uint height, uchar maskActive, int4 maskRect) {
    ScopeRun run;
    if (!scopeRunOfItem(width, height, maskActive, maskRect, &run)) return;
    countUvRun(yuv + (size_t)run.y * width * 3, uvAcc + (size_t)(run.y % SCOPE_COPIES) * SCOPE_BINS, run.from, run.to);
}
#else
// CPU shape: item (0, y) counts all of row y in one run, so its bins reach
// the shared counters once a row, not once every 64 pixels: on flat chroma
// every row adds to the same few counters, and those contended atomics cost
// more than the counting. The row's other items leave, most in whole groups.
// Needs (CPU shape): global (max(w, 256), max(h, 256)) rounded up to (16, 8),
// local any; no local memory; private 144 to 152 bytes (the bin cache).
__kernel void accumulate_uv_scope(__global const uchar* rgba, __global const uchar* yuv, __global uint* uvAcc,
                                  uint width, uint height, uchar maskActive, int4 maskRect) {
    if (get_group_id(0) != 0 || get_local_id(0) != 0) return;
    const long y = get_global_id(1);
    const Window win = maskWindow(width, height, maskActive, maskRect);
    if (y >= height || !rowInside(win, y)) return;
    countUvRun(yuv + (size_t)y * width * 3, uvAcc + (size_t)(y % SCOPE_COPIES) * SCOPE_BINS, win.left, win.right);
}
#endif

// The bins are chromaticityBin's (pixel_rules.h): whole-number maths, so no
// device's division or power moves a point. A pixel that repeats its left
// neighbour's codes repeats its bin; black gives none.
__attribute__((noinline)) static void countXyzRun(__global const uchar* row, __global uint* counters, long from,
                                                  long to, uint cs) {
    BinRun run;
    runInit(&run);
    uchar3 previous = (uchar3)(0);
    int bin = -1;
    for (long x = from; x < to; ++x) {
        const uchar3 p = vload4(x, row).xyz;
        if (x == from || any(p != previous)) {
            previous = p;
            bin = chromaticityBin(p.x, p.y, p.z, cs);
        }
        if (bin >= 0) runAdd(&run, counters, bin);
    }
    runFlush(&run, counters);
}

// Needs: global (max(w, 256), max(h, 256)) rounded up to (16, 8), local any;
// no local memory; private 144 to 152 bytes (the bin cache), one shape for
// both device classes.
__kernel void accumulate_xyz_scope(__global const uchar* rgba, __global uint* xyzAcc, uint width, uint height,
                                   uchar maskActive, int4 maskRect, uint cs) {
    ScopeRun run;
    if (!scopeRunOfItem(width, height, maskActive, maskRect, &run)) return;
    countXyzRun(rgba + (size_t)run.y * width * 4, xyzAcc + (size_t)(run.y % SCOPE_COPIES) * SCOPE_BINS, run.from,
                run.to, cs);
}

// Diamond bins in whole numbers (upperDiamondBin and lowerDiamondBin of
// pixel_rules.h).
#ifndef QRW_KERNEL_SHAPE_GPU
// The same for eight points, with those rules' expressions; the limit as a
// vector, since Oclgrind computes min(int8, int) wrongly.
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
        vstore8(diamondBins8(QRW_DIAMOND_CENTRE_255 + 127 * bl - 128 * g, QRW_DIAMOND_CENTRE_255 - 64 * (bl + g)), 0,
                up);
        vstore8(diamondBins8(QRW_DIAMOND_CENTRE_255 + 127 * r - 128 * g, QRW_DIAMOND_CENTRE_255 + 64 * (r + g)), 0,
                low);
        for (int k = 0; k < 8; ++k) {
            runAdd(&upper, counters, up[k]);
            runAdd(&lower, counters, low[k]);
        }
    }
#endif
    for (long x = from; x < to; ++x) {
        const int3 c = convert_int3(vload4(x, row).xyz);
        runAdd(&upper, counters, upperDiamondBin(c.y, c.z));
        runAdd(&lower, counters, lowerDiamondBin(c.x, c.y));
    }
    runFlush(&upper, counters);
    runFlush(&lower, counters);
}

// Needs: global (max(w, 256), max(h, 256)) rounded up to (16, 8), local any;
// no local memory; private 288 to 296 bytes in the GPU shape (two bin
// caches), up to 352 (nvptx64) in the CPU shape.
__kernel void accumulate_diamond_scope(__global const uchar* rgba, __global uint* diamondAcc, uint width,
                                       uint height, uchar maskActive, int4 maskRect) {
    ScopeRun run;
    if (!scopeRunOfItem(width, height, maskActive, maskRect, &run)) return;
    countDiamondRun(rgba + (size_t)run.y * width * 4, diamondAcc + (size_t)(run.y % SCOPE_COPIES) * SCOPE_BINS,
                    run.from, run.to);
}

// The three images, one pixel per item, from the sum of the copies.
// Needs: global (256, 256), local any; no local or private memory.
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
