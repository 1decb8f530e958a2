// Waveforms: the counting of the frame's six components by column and code,
// and the five images drawn from the counts.
// wfAccA: full-range R, G, B counts; wfAccB: studio Y', Cb, Cr counts; both
// [row][column][component] with row 255 - code and column floor(x * 580 / w).

// ---------------------------------------------------------------------------
// Counting

// The components accumulate_waveforms counts (its `counted` bits, those of
// the images asked for); the counters of the others are left zero.
#define WF_COUNT_RGB 1u
#define WF_COUNT_LUMA 2u
#define WF_COUNT_CHROMA 4u

#ifdef QRW_KERNEL_SHAPE_GPU
// GPU shape: work group (x, band) is frame column x over the band's 256 rows,
// one pixel per item; all its pixels fall into output column
// floor(x * 580 / w). The group counts its six components in a local
// histogram, then each item adds its bins that are not zero to the counters.
#define WF_BINS (6 * 256)

// Needs (GPU shape): global (max(w, 580), h rounded up to 256), local (1, 256)
// exactly; local 6,144 bytes (the histogram); no private memory.
__kernel __attribute__((reqd_work_group_size(1, 256, 1))) void accumulate_waveforms(
    __global const uchar* rgba, __global const uchar* yuv, __global uint* wfAccA, __global uint* wfAccB, uint width,
    uint height, uchar maskActive, int4 maskRect, uint counted) {
    __local uint hist[WF_BINS];
    const Window win = maskWindow(width, height, maskActive, maskRect);
    const long x = get_global_id(0);
    const long top = (long)get_group_id(1) * get_local_size(1);
    // The same for every item of the group, so the group leaves whole, before any barrier.
    if (x < win.left || x >= win.right || top >= win.bottom || top + (long)get_local_size(1) <= win.top) return;

    const uint item = get_local_id(1);
    const uint items = get_local_size(1);
    for (uint b = item; b < WF_BINS; b += items) hist[b] = 0;
    barrier(CLK_LOCAL_MEM_FENCE);

    const long y = get_global_id(1);
    if (rowInside(win, y)) {
        const size_t i = (size_t)y * width + (size_t)x;
        if (counted & WF_COUNT_RGB) {
            const uchar4 p = vload4(i, rgba);
            atomic_inc(&hist[p.x]);
            atomic_inc(&hist[256 + p.y]);
            atomic_inc(&hist[512 + p.z]);
        }
        if (counted & (WF_COUNT_LUMA | WF_COUNT_CHROMA)) {
            const uchar3 q = vload3(i, yuv);
            if (counted & WF_COUNT_LUMA) atomic_inc(&hist[768 + q.x]);
            if (counted & WF_COUNT_CHROMA) {
                atomic_inc(&hist[1024 + q.y]);
                atomic_inc(&hist[1280 + q.z]);
            }
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);

    const size_t column = (size_t)x * WF_W / width;
    for (uint b = item; b < WF_BINS; b += items) {
        const uint n = hist[b];
        if (n == 0) continue;
        const uint c = b / 256;
        const uint code = b % 256;
        __global uint* acc = c < 3 ? wfAccA : wfAccB;
        atomic_add(&acc[((size_t)(255 - code) * WF_W + column) * 3 + c % 3], n);
    }
}
#else
// CPU shape: work group g is remapped to eight output columns and every frame row: its
// first work item counts the frame columns that fall into each of those
// columns in private 16-bit histograms (of the components `counted` names), then adds the non-zero bins to the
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

// Needs (CPU shape): global (max(w, 580), h rounded up to 256), local (1, 256)
// from the host (declared, as the host fixes it); no local memory; private
// 24,580 bytes (amdgcn), 24,648 (nvptx64): the bins.
__kernel __attribute__((reqd_work_group_size(1, 256, 1))) void accumulate_waveforms(
    __global const uchar* rgba, __global const uchar* yuv, __global uint* wfAccA, __global uint* wfAccB, uint width,
    uint height, uchar maskActive, int4 maskRect, uint counted) {
    // The 73 groups that work are spread evenly over all groups of both
    // dimensions, numbered row by row (see unitOfGroup). This test is the
    // same for every item of a group, so it comes first: the compiler then
    // skips idle groups whole instead of item by item.
    const size_t groups = get_num_groups(0) * get_num_groups(1);
    const size_t units = (WF_W + WF_ITEM_COLUMNS - 1) / WF_ITEM_COLUMNS;
    const size_t unit = unitOfGroup(get_group_id(1) * get_num_groups(0) + get_group_id(0), groups, units);
    if (unit == units) return;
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
    const bool rgb = (counted & WF_COUNT_RGB) != 0;
    const bool luma = (counted & WF_COUNT_LUMA) != 0;
    const bool chroma = (counted & WF_COUNT_CHROMA) != 0;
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
                if (rgb) prefetchBytes(rgba + ahead * 4, (size_t)(start[columns] - start[0]) * 4);
                if (luma || chroma) prefetchBytes(yuv + ahead * 3, (size_t)(start[columns] - start[0]) * 3);
            }
            for (uint k = 0; k < columns; ++k) {
                ushort* h = hist + k * 6 * 256;
                for (long x = start[k]; x < start[k + 1]; ++x) {
                    const size_t i = (size_t)y * width + x;
                    if (rgb) {
                        const uchar4 p = vload4(i, rgba);
                        h[p.x]++;
                        h[256 + p.y]++;
                        h[512 + p.z]++;
                    }
                    if (luma || chroma) {
                        const uchar3 q = vload3(i, yuv);
                        if (luma) h[768 + q.x]++;
                        if (chroma) {
                            h[1024 + q.y]++;
                            h[1280 + q.z]++;
                        }
                    }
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

// ---------------------------------------------------------------------------
// Images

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

// The level of a count, perColumn frame columns to an image column. The
// CPU shape skips the logarithm where a clamp decides: the level is 1 from
// x = 1 + n * gain / perColumn = 1024 on, and 1/64 up to x = 2^(10/64)
// (1.1143). The shortcuts start a little inside those bounds, by far more
// than log2's few ulp of error, so the level is the same to the bit as the
// GPU shape's.
#define TRACE_FULL_FROM 1025.0f
#define TRACE_FLOOR_TO 1.11f

static float waveformLevel(uint count, float gain, float perColumn) {
#ifdef QRW_KERNEL_SHAPE_GPU
    return traceLevelOf(count, gain, perColumn);
#else
    if (count == 0) return 0.0f;
    const float x = 1.0f + (float)count * gain / perColumn;
    if (x >= TRACE_FULL_FROM) return 1.0f;
    if (x <= TRACE_FLOOR_TO) return 1.0f / 64.0f;
    return clamp(log2(x) / TRACE_LOG_RANGE, 1.0f / 64.0f, 1.0f);
#endif
}

// The five images' pixel (x, y), in both shapes; perColumn is
// tracePerColumn(frameWidth, WF_W), worked out once per item.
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

    // Luma and the RGB overlay.
    vstore4(traceColor(WHITE, waveformLevel(n.luma, gain, perColumn)), px, wfLuma);
    float4 overlay = (float4)(0.0f);
    for (uint c = 0; c < 3; ++c) {
        overlay = addTrace(overlay, rgbColors[c] * (1.0f / 1.5f), waveformLevel(n.rgb[c], gain, perColumn));
    }
    vstore4(toPixel(overlay), px, wfRgb);

    // A parade column gathers three or four waveform columns' worth of frame.
    const float perParadeColumn = tracePerColumn(frameWidth * n.paradeSpan, WF_W);
    float4 rgbParade = (float4)(0.0f);
    float4 yuvParade = (float4)(0.0f);
    for (int k = 0; k < PARADE_PARTS; ++k) {
        rgbParade = addTrace(rgbParade, rgbColors[k], waveformLevel(n.paradeA[k], gain, perParadeColumn));
        yuvParade = addTrace(yuvParade, yuvColors[k], waveformLevel(n.paradeB[k], gain, perParadeColumn));
    }
    vstore4(toPixel(rgbParade), px, wfRgbParade);
    vstore4(toPixel(yuvParade), px, wfYuvParade);

    // Without a black code the counts are zero and add nothing.
    float4 blacks = (float4)(0.0f);
    if (blackCode >= 0) {
        for (uint c = 0; c < 3; ++c) {
            blacks = addTrace(blacks, rgbColors[c] * (1.0f / 1.5f), waveformLevel(n.black[c], gain, perColumn));
        }
    }
    vstore4(toPixel(blacks), px, wfRgbBlacks);
}

#ifdef QRW_KERNEL_SHAPE_GPU
// GPU shape: one image pixel per item (work group g, item l: pixel 256 g + l
// in row order, so a group reads and writes one stretch of a row).
// Needs (GPU shape): global (580, 256), local (1, 256) from the host
// (declared, as the host fixes it); no local memory; private 56 bytes (nvptx64).
__kernel __attribute__((reqd_work_group_size(1, 256, 1))) void create_waveform_images(
    __global const uint* wfAccA, __global const uint* wfAccB, __global uchar* wfLuma, __global uchar* wfRgb,
    __global uchar* wfRgbParade, __global uchar* wfRgbBlacks, __global uchar* wfYuvParade, uint frameWidth, uint cs,
    float gain) {
    // The host's (1, 256) work groups are columns; the work is taken in row
    // order instead, so each group reads and writes one stretch of a row.
    const size_t groupItems = get_local_size(0) * get_local_size(1);
    const size_t flat = (get_group_id(1) * get_num_groups(0) + get_group_id(0)) * groupItems +
                        get_local_id(1) * get_local_size(0) + get_local_id(0);
    if (flat >= (size_t)WF_W * WF_H) return;
    const uint x = (uint)(flat % WF_W);
    const uint y = (uint)(flat / WF_W);
    waveformPixel(wfAccA, wfAccB, wfLuma, wfRgb, wfRgbParade, wfRgbBlacks, wfYuvParade, x, y, blackCodeOfRow(y), gain,
                  frameWidth, tracePerColumn(frameWidth, WF_W));
}
#else
// CPU shape: most of a waveform image is empty, so one item per image row
// walks it in blocks of 8 pixels, and a block whose counts are all zero takes
// one store an image. The first item of the group that unitOfGroup gives a
// row draws it (all rows up to the next group's when there are fewer groups
// than rows), and the other groups leave whole.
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

// Needs (CPU shape): global (580, 256), local (1, 256) from the host
// (declared, as the host fixes it); no local memory; private 56 bytes (nvptx64).
__kernel __attribute__((reqd_work_group_size(1, 256, 1))) void create_waveform_images(
    __global const uint* wfAccA, __global const uint* wfAccB, __global uchar* wfLuma, __global uchar* wfRgb,
    __global uchar* wfRgbParade, __global uchar* wfRgbBlacks, __global uchar* wfYuvParade, uint frameWidth, uint cs,
    float gain) {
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
