// The GPU shape of the kernels whose CPU shape starves a GPU: one work item
// per pixel, local-memory histograms merged by global atomics, lookups made
// by every item rather than by one item while its group waits. Built in place
// of their CPU twins when QRW_KERNEL_SHAPE_GPU is defined; names, arguments,
// work sizes and outputs are the CPU shape's, and the helpers are shared.
//
// No parameter is `restrict` (it buys nothing here, and a strict OpenCL 1.2
// simulator cannot create such kernels), and no built-in takes a vector with
// a scalar bound (min(int3, int), clamp(uint3, uint, uint)), which that
// simulator gets wrong.

#ifdef QRW_KERNEL_SHAPE_GPU

// ---------------------------------------------------------------------------
// 4:2:2 conversion: one pixel per item. Neighbouring items read the same pair
// word, so a wave reads the frame in whole lines.
// Global w * h, local any; no local memory; private: a few scalars.

static void convert422Item(__global const uchar* source, __global uchar* rgba, __global uchar* yuv, uint width,
                           uint height, uint cs, uint yAt, uint cbAt) {
    const size_t i = get_global_id(0);
    const size_t pixels = (size_t)width * height;
    if (i >= pixels) return;
    // The last pixel of an odd count has only half a word: its two bytes and a neutral Cr.
    if ((i >> 1) >= pixels / 2) {
        storeYuv(rgba, yuv, i, source[2 * i + yAt], source[2 * i + cbAt], 128, cs);
        return;
    }
    const uint word = ((__global const uint*)source)[i >> 1];
    const uint yc = (word >> (8 * (yAt + ((i & 1) ? 2 : 0)))) & 0xFFu;
    storeYuv(rgba, yuv, i, (uchar)yc, (uchar)(word >> (8 * cbAt)), (uchar)(word >> (8 * (cbAt + 2))), cs);
}

__kernel void convert_uyvy_422_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                           uint width, uint height, uint cs) {
    convert422Item(source, rgba, yuv, width, height, cs, 1, 0);
}

__kernel void convert_yuyv_422_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                           uint width, uint height, uint cs) {
    convert422Item(source, rgba, yuv, width, height, cs, 0, 1);
}

// ---------------------------------------------------------------------------
// Waveforms: work group (x, band) is frame column x over the band's 256 rows,
// one pixel per item; all its pixels fall into output column
// floor(x * 580 / w). The group counts its six components in a local
// histogram, then each item adds its bins that are not zero to the counters.
// Global (max(w, 580), h rounded up to 256), local (1, 256): the local size
// across must be 1. Local: 6 x 256 counters, 6 KiB a group; private: a few
// scalars.

#define WF_BINS (6 * 256)

__kernel void accumulate_waveforms(__global const uchar* rgba, __global const uchar* yuv, __global uint* wfAccA,
                                   __global uint* wfAccB, uint width, uint height, uchar maskActive, int4 maskRect) {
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
        const uchar4 p = vload4(i, rgba);
        const uchar3 q = vload3(i, yuv);
        atomic_inc(&hist[p.x]);
        atomic_inc(&hist[256 + p.y]);
        atomic_inc(&hist[512 + p.z]);
        atomic_inc(&hist[768 + q.x]);
        atomic_inc(&hist[1024 + q.y]);
        atomic_inc(&hist[1280 + q.z]);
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

// ---------------------------------------------------------------------------
// False colour: every item looks its pixel's code up in the stops (the same
// stop for all lanes at a time, so the reads are shared).
// Global (w, h), local any; no local memory; private: a few scalars.

__kernel void create_false_color(uint width, uint height, __global const uchar* yuv, __global const uchar* rgba,
                                 __global const FalseColorEntry* map, uint count, __global uchar* falseColorImage) {
    const uint x = get_global_id(0);
    const uint y = get_global_id(1);
    if (x >= width || y >= height) return;
    const size_t i = (size_t)y * width + x;
    ((__global uint*)falseColorImage)[i] = falseColorOfCode(yuv[i * 3], map, count);
}

// ---------------------------------------------------------------------------
// Waveform images: one image pixel per item (work group g, item l: pixel
// 256 g + l in row order, so a group reads and writes one stretch of a row).
// Global (580, 256), local (1, 256) from the host, any other local size
// too; no local memory; private: the 21 counts of the pixel.

__kernel void create_waveform_images(__global const uint* wfAccA, __global const uint* wfAccB,
                                     __global uchar* wfLuma, __global uchar* wfRgb, __global uchar* wfRgbParade,
                                     __global uchar* wfRgbBlacks, __global uchar* wfYuvParade, uint frameWidth,
                                     uint cs, float gain) {
    // The host's (1, 256) work groups are columns; the work is taken in row
    // order instead, so each group reads and writes one stretch of a row.
    const size_t groupItems = get_local_size(0) * get_local_size(1);
    const size_t flat = (get_group_id(1) * get_num_groups(0) + get_group_id(0)) * groupItems +
                        get_local_id(1) * get_local_size(0) + get_local_id(0);
    if (flat >= (size_t)WF_W * WF_H) return;
    const uint x = (uint)(flat % WF_W);
    const uint y = (uint)(flat / WF_W);
    const size_t px = (size_t)y * WF_W + x;
    const float3 rgbColors[3] = {RED, GREEN, BLUE};
    const float3 yuvColors[3] = {WHITE, CB_TRACE, CR_TRACE};
    const int blackCode = blackCodeOfRow(y);
    WaveformCounts n;
    waveformCounts(wfAccA, wfAccB, x, y, blackCode, &n);
    if (!waveformCountsLit(&n)) {
        storeEmptyWaveformPixel(wfLuma, wfRgb, wfRgbParade, wfRgbBlacks, wfYuvParade, px);
        return;
    }

    // Luma and the RGB overlay.
    vstore4(traceColor(WHITE, traceLevel(n.luma, gain, frameWidth, WF_W)), px, wfLuma);
    float4 overlay = (float4)(0.0f);
    for (uint c = 0; c < 3; ++c) {
        overlay = addTrace(overlay, rgbColors[c] * (1.0f / 1.5f), traceLevel(n.rgb[c], gain, frameWidth, WF_W));
    }
    vstore4(toPixel(overlay), px, wfRgb);

    // A parade column gathers three or four waveform columns' worth of frame.
    const uint paradeWidth = frameWidth * n.paradeSpan;
    float4 rgbParade = (float4)(0.0f);
    float4 yuvParade = (float4)(0.0f);
    for (int k = 0; k < PARADE_PARTS; ++k) {
        rgbParade = addTrace(rgbParade, rgbColors[k], traceLevel(n.paradeA[k], gain, paradeWidth, WF_W));
        yuvParade = addTrace(yuvParade, yuvColors[k], traceLevel(n.paradeB[k], gain, paradeWidth, WF_W));
    }
    vstore4(toPixel(rgbParade), px, wfRgbParade);
    vstore4(toPixel(yuvParade), px, wfYuvParade);

    float4 blacks = (float4)(0.0f);
    if (blackCode >= 0) {
        for (uint c = 0; c < 3; ++c) {
            blacks = addTrace(blacks, rgbColors[c] * (1.0f / 1.5f), traceLevel(n.black[c], gain, frameWidth, WF_W));
        }
    }
    vstore4(toPixel(blacks), px, wfRgbBlacks);
}

#endif
