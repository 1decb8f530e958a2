// Picture looks, applied in place to `composite` (a copy of `rgba`), one
// pixel per item; one shape for both device classes.

// A LUT value in 2^-16, rounded (see pixel_rules.h); NaN takes the limit.
static int lutFixed(float v) {
    return convert_int_rte(fmax(fmin(v, QRW_LUT_VALUE_LIMIT), -QRW_LUT_VALUE_LIMIT) * 65536.0f);
}

// 3-D LUT of size^3 RGB float triples, red fastest, trilinear, blended with
// the picture by the intensity, in whole numbers (pixel_rules.h).
// Needs: global (w, h) rounded up to (16, 8), local any; no local or private
// memory.
__kernel void apply_lut(uint width, uint height, __global uchar* composite, __global const float* lut, uint lutSize,
                        float intensity) {
    const uint x = get_global_id(0);
    const uint y = get_global_id(1);
    if (x >= width || y >= height || lut == 0 || lutSize == 0) return;
    const size_t i = (size_t)y * width + x;
    const uchar4 p = vload4(i, composite);
    const uint3 code = convert_uint3(p.xyz);
    const uint3 lo = (uint3)(lutPointBelow(code.x, lutSize), lutPointBelow(code.y, lutSize),
                             lutPointBelow(code.z, lutSize));
    const uint3 above = (uint3)(lutWeightAbove(code.x, lutSize), lutWeightAbove(code.y, lutSize),
                                lutWeightAbove(code.z, lutSize));
    // The limit as a vector: Oclgrind computes min(uint3, uint) wrongly.
    const uint3 hi = min(lo + 1u, (uint3)(lutSize - 1u));
    const size_t s = lutSize;
    long graded[3] = {0, 0, 0};
    for (uint corner = 0; corner < 8; ++corner) {
        const uint3 at = (uint3)((corner & 1u) ? hi.x : lo.x, (corner & 2u) ? hi.y : lo.y, (corner & 4u) ? hi.z : lo.z);
        const long weight = (long)((corner & 1u) ? above.x : 255u - above.x) *
                            (long)((corner & 2u) ? above.y : 255u - above.y) *
                            (long)((corner & 4u) ? above.z : 255u - above.z);
        const size_t entry = 3 * ((size_t)at.x + s * ((size_t)at.y + s * (size_t)at.z));
        for (int c = 0; c < 3; ++c) graded[c] += weight * lutFixed(lut[entry + c]);
    }
    const int strength = convert_int_rte(fmax(fmin(intensity, 1.0f), 0.0f) * 65536.0f);
    const uchar3 out = (uchar3)((uchar)lutBlend(code.x, graded[0], strength), (uchar)lutBlend(code.y, graded[1], strength),
                                (uchar)lutBlend(code.z, graded[2], strength));
    vstore4((uchar4)(out, p.w), i, composite);
}

static int lumaAt(__global const uchar* yuv, int x, int y, uint width, uint height) {
    x = clamp(x, 0, (int)width - 1);
    y = clamp(y, 0, (int)height - 1);
    return yuv[((size_t)y * width + x) * 3];
}

// Edges of luma (Sobel or Laplacian) whose strength times the gain exceeds
// the threshold are painted in the peaking colour (blended by its alpha).
// The differences are whole codes; the Laplacian's decision and the blend
// are pixel_rules.h's.
// Needs: global (w, h) rounded up to (16, 8), local any; no local or private
// memory.
__kernel void apply_focus_peaking(uint width, uint height, __global const uchar* yuv, __global uchar* composite,
                                  __global uchar* falseColorImage, float threshold, uint color, int method,
                                  float gain) {
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)width || y >= (int)height) return;
    bool marks;
    if (method == 1) {
        const int n = abs(4 * lumaAt(yuv, x, y, width, height) - lumaAt(yuv, x - 1, y, width, height) -
                          lumaAt(yuv, x + 1, y, width, height) - lumaAt(yuv, x, y - 1, width, height) -
                          lumaAt(yuv, x, y + 1, width, height));
        marks = laplacianMarks(n, gain, threshold);
    } else {
        const int tl = lumaAt(yuv, x - 1, y - 1, width, height), t = lumaAt(yuv, x, y - 1, width, height),
                  tr = lumaAt(yuv, x + 1, y - 1, width, height), l = lumaAt(yuv, x - 1, y, width, height),
                  r = lumaAt(yuv, x + 1, y, width, height), bl = lumaAt(yuv, x - 1, y + 1, width, height),
                  b = lumaAt(yuv, x, y + 1, width, height), br = lumaAt(yuv, x + 1, y + 1, width, height);
        const int gx = (tr + 2 * r + br) - (tl + 2 * l + bl);
        const int gy = (bl + 2 * b + br) - (tl + 2 * t + tr);
        marks = sqrt((float)(gx * gx + gy * gy)) * (0.25f / 255.0f) * gain > threshold;
    }
    if (!marks) return;
    const size_t i = (size_t)y * width + x;
    const uchar4 p = vload4(i, composite);
    const uint a = color >> 24;
    const uchar3 out = (uchar3)((uchar)peakingBlend(p.x, color & 0xFF, a), (uchar)peakingBlend(p.y, (color >> 8) & 0xFF, a),
                                (uchar)peakingBlend(p.z, (color >> 16) & 0xFF, a));
    vstore4((uchar4)(out, p.w), i, composite);
}

// Diagonal stripes over pixels whose normalised studio luma is above the threshold.
#define ZEBRA_PERIOD 8

// Needs: global (w, h) rounded up to (16, 8), local any; no local or private
// memory.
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

