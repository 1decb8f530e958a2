// Conversion of the ten pixel formats into `rgba` (8-bit full-range R'G'B'A)
// and `yuv` (8-bit studio Y'CbCr), one pixel each. The decode coefficients,
// luma weights and byte rules come from pixel_rules.h, which the CPU decodes
// and the host's byte counts share.

// ---------------------------------------------------------------------------
// Colour maths: the fixed-point matrices of pixel_rules.h.

// 8-bit studio-range Y'CbCr of 8-bit full-range R'G'B'.
static uchar3 rgbToStudioYuv(uchar3 rgb, uint cs) {
    const int r = rgb.x, g = rgb.y, b = rgb.z;
    return (uchar3)((uchar)encodeLuma(r, g, b, cs), (uchar)encodeCb(r, g, b, cs), (uchar)encodeCr(r, g, b, cs));
}

// Studio Y'CbCr to 8-bit R'G'B', the same decode as the CPU thumbnails.
// In scalars: PoCL vectorises the loop over a group's work items only where
// every value is a scalar (see the 4:2:2 conversions).
static void studioYuvToRgb(uint yc, uint cb, uint cr, uint cs, uint* r, uint* g, uint* b) {
    *r = decodeR((int)yc, (int)cr, cs);
    *g = decodeG((int)yc, (int)cb, (int)cr, cs);
    *b = decodeB((int)yc, (int)cb, cs);
}

static uchar4 studioYuvToRgba(uint yc, uint cb, uint cr, uint cs) {
    uint r, g, b;
    studioYuvToRgb(yc, cb, cr, cs, &r, &g, &b);
    return (uchar4)((uchar)r, (uchar)g, (uchar)b, 255);
}

static void storeConverted(__global uchar* rgba, __global uchar* yuv, size_t i, uchar4 px, uchar3 ycc) {
    vstore4(px, i, rgba);
    vstore3(ycc, i, yuv);
}

static void storeRgb(__global uchar* rgba, __global uchar* yuv, size_t i, uchar4 px, uint cs) {
    storeConverted(rgba, yuv, i, px, rgbToStudioYuv(px.xyz, cs));
}

static void storeYuv(__global uchar* rgba, __global uchar* yuv, size_t i, uchar y, uchar cb, uchar cr, uint cs) {
    storeConverted(rgba, yuv, i, studioYuvToRgba(y, cb, cr, cs), (uchar3)(y, cb, cr));
}

// ---------------------------------------------------------------------------
// One work item per pixel, in both shapes.

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_rgba_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    storeRgb(rgba, yuv, i, vload4(i, source), cs);
}

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_bgra_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    storeRgb(rgba, yuv, i, vload4(i, source).zyxw, cs);
}

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_argb_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    storeRgb(rgba, yuv, i, vload4(i, source).yzwx, cs);
}

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_bgrx_8888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                            uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uchar4 p = vload4(i, source);
    storeRgb(rgba, yuv, i, (uchar4)(p.z, p.y, p.x, 255), cs);
}

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_bgr_888_inv_y_to_rgba_yuv(__global const uchar* source, __global uchar* rgba,
                                                __global uchar* yuv, uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const size_t x = i % width;
    const size_t y = i / width;
    const uchar3 p = vload3((height - 1 - y) * width + x, source);
    storeRgb(rgba, yuv, i, (uchar4)(p.z, p.y, p.x, 255), cs);
}

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_rgb_888_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                          uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uchar3 p = vload3(i, source);
    storeRgb(rgba, yuv, i, (uchar4)(p, 255), cs);
}

// ---------------------------------------------------------------------------
// 4:2:2 conversion (UYVY, YUYV). A pair word holds two pixels; the last pixel
// of an odd count has only half a word.

#ifdef QRW_KERNEL_SHAPE_GPU

// GPU shape: one pixel per item. Neighbouring items read the same pair word,
// so a wave reads the frame in whole lines.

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

// Needs (GPU shape): global w * h rounded up to 256, local any; no local or
// private memory.
__kernel void convert_uyvy_422_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                           uint width, uint height, uint cs) {
    convert422Item(source, rgba, yuv, width, height, cs, 1, 0);
}

// Needs: as convert_uyvy_422_to_rgba_yuv.
__kernel void convert_yuyv_422_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                           uint width, uint height, uint cs) {
    convert422Item(source, rgba, yuv, width, height, cs, 0, 1);
}
#else
// CPU shape. Pairs are addressed by the pixel's index in the frame, as the
// CPU thumbnails do, so both agree on every width.
static void storePair(__global uchar* restrict rgba, __global uchar* restrict yuv, size_t i, uint yc, uint cb,
                      uint cr, uint cs) {
    uint r, g, b;
    studioYuvToRgb(yc, cb, cr, cs, &r, &g, &b);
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
    const int8 y = convert_int8(shuffle(s, yAtEach)) - QRW_STUDIO_BLACK;
    const int8 cb = convert_int8(shuffle(s, cbAtEach)) - QRW_CHROMA_ZERO;
    const int8 cr = convert_int8(shuffle(s, cbAtEach + (uchar8)(2))) - QRW_CHROMA_ZERO;
    // The sums of decodeR, decodeG and decodeB, so both give the same codes.
    const int8 luma = QRW_DECODE_LUMA * y + QRW_FIXED_HALF;
    const int8 top = (int8)(255 << QRW_FIXED_BITS);
    const int8 r = clamp(luma + decodeCrToR(cs) * cr, (int8)(0), top) >> QRW_FIXED_BITS;
    const int8 g = clamp(luma - decodeCbToG(cs) * cb - decodeCrToG(cs) * cr, (int8)(0), top) >> QRW_FIXED_BITS;
    const int8 b = clamp(luma + decodeCbToB(cs) * cb, (int8)(0), top) >> QRW_FIXED_BITS;
    *(__global uint8*)(rgba + 4 * first) = as_uint8(r | (g << 8) | (b << 16)) | 0xFF000000u;
}

// The global size is one item per pixel, but one group in PAIR_RUN converts
// the pixels of PAIR_RUN groups, PAIR_RUN to an item, and the rest leave
// (see unitOfGroup). Every run starts on a multiple of PAIR_RUN; only the
// frame's last run may be cut, and goes pixel by pixel.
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

// Needs (CPU shape): global w * h rounded up to 256, local any; no local
// memory; private 24 bytes (amdgcn), 768 (nvptx64).
__kernel void convert_uyvy_422_to_rgba_yuv(__global const uchar* restrict source, __global uchar* restrict rgba,
                                           __global uchar* restrict yuv, uint width, uint height, uint cs) {
    convert422(source, rgba, yuv, width, height, cs, 1, 0);
}

// Needs: as convert_uyvy_422_to_rgba_yuv.
__kernel void convert_yuyv_422_to_rgba_yuv(__global const uchar* restrict source, __global uchar* restrict rgba,
                                           __global uchar* restrict yuv, uint width, uint height, uint cs) {
    convert422(source, rgba, yuv, width, height, cs, 0, 1);
}
#endif

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_nv12_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                       uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uint x = (uint)(i % width);
    const uint y = (uint)(i / width);
    const size_t planeY = (size_t)width * height;
    const float pairIndex = floor((float)x / 2.0f) + floor((float)y / 2.0f) * ((float)width / 2.0f);
    size_t c = planeY + 2 * (size_t)pairIndex;
    // Odd sizes: the last pair may lie past the frame's bytes (the host's
    // exact count).
    const size_t bytes = (size_t)nv12FrameBytes(width, height);
    if (c + 1 >= bytes) c = bytes - 2;
    storeYuv(rgba, yuv, i, source[i], source[c], source[c + 1], cs);
}

static uchar tenToEight(uint v) {
    return (uchar)tenBitCodeToEight(v);
}

// Needs: global w * h rounded up to 256, local any; no local or private memory.
__kernel void convert_y210le_to_rgba_yuv(__global const uchar* source, __global uchar* rgba, __global uchar* yuv,
                                         uint width, uint height, uint cs) {
    const size_t i = get_global_id(0);
    if (i >= (size_t)width * height) return;
    const uint x = (uint)(i % width);
    const uint y = (uint)(i / width);
    const size_t groupsPerRow = (size_t)(tenBitRowBytes(width) / QRW_TEN_BIT_GROUP_BYTES);
    const size_t group = x / QRW_TEN_BIT_GROUP_PIXELS + groupsPerRow * y;
    __global const uint* words = (__global const uint*)(source + group * QRW_TEN_BIT_GROUP_BYTES);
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

