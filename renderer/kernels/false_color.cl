// False colour: each pixel of the picture in the colour of the stop its
// luma code reaches (the stops come from the host as a table of levels and
// colours).

typedef struct {
    float value;
    uchar4 color;
} FalseColorEntry;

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

#ifdef QRW_KERNEL_SHAPE_GPU
// GPU shape: every item looks its pixel's code up in the stops (the same stop
// for all lanes at a time, so the reads are shared).
// Needs (GPU shape): global (w, h) rounded up to (16, 8), local any; no local
// or private memory.
__kernel void create_false_color(uint width, uint height, __global const uchar* yuv, __global const uchar* rgba,
                                 __global const FalseColorEntry* map, uint count, __global uchar* falseColorImage) {
    const uint x = get_global_id(0);
    const uint y = get_global_id(1);
    if (x >= width || y >= height) return;
    const size_t i = (size_t)y * width + x;
    ((__global uint*)falseColorImage)[i] = falseColorOfCode(yuv[i * 3], map, count);
}
#else
// CPU shape: a pixel's colour depends on its luma code alone, so the table
// of the 256 codes is built once for many pixels: one group in many takes the
// pixels of that many groups (the frame as one flat run of pixels, as both
// the Y'CbCr and the image are laid out), builds the table in local memory
// and has each item look up a run of at least FALSE_COLOR_RUN pixels, so that
// a unit holds at least FALSE_COLOR_UNIT pixels whatever the group size (see
// unitOfGroup).
#define FALSE_COLOR_RUN 32
#define FALSE_COLOR_UNIT 4096
// Needs (CPU shape): global (w, h) rounded up to (16, 8), local any (the host
// picks whole stretches of rows); local 2,048 bytes; no private memory.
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
