// Picture looks, applied in place to `composite` (a copy of `rgba`), one
// pixel per item; one shape for both device classes.

// 3-D LUT of size^3 RGB float triples, red fastest, trilinear, blended with
// the picture by the intensity.
// Needs: global (w, h) rounded up to (16, 8), local any; no local memory;
// private 48 bytes (amdgcn; none on nvptx64).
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
// Needs: global (w, h) rounded up to (16, 8), local any; no local memory;
// private 48 bytes (amdgcn; none on nvptx64).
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

