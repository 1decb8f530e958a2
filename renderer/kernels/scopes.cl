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

// Needs: global (max(w, 256), max(h, 256)) rounded up to (16, 8), local any;
// no local memory; private 144 to 152 bytes in the GPU shape (the bin cache),
// up to 192 (nvptx64) in the CPU shape.
__kernel void accumulate_xyz_scope(__global const uchar* rgba, __global uint* xyzAcc, uint width, uint height,
                                   uchar maskActive, int4 maskRect, uint cs) {
    ScopeRun run;
    if (!scopeRunOfItem(width, height, maskActive, maskRect, &run)) return;
    countXyzRun(rgba + (size_t)run.y * width * 4, xyzAcc + (size_t)(run.y % SCOPE_COPIES) * SCOPE_BINS, run.from,
                run.to, cs);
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
