#pragma once

#include <array>
#include <cstddef>

namespace qrw::renderer {

// The kernels of the program, by the names the kernel source gives them; the
// kernel tests check the same list.
enum class KernelId : std::size_t {
    convertBgra8888 = 0,
    convertRgba8888,
    convertArgb8888,
    convertBgrx8888,
    convertBgr888InvY,
    convertRgb888,
    convertUyvy422,
    convertYuyv422,
    convertNv12,
    convertY210le,
    accumulateWaveforms,
    createWaveformImages,
    accumulateUvScope,
    accumulateXyzScope,
    accumulateDiamondScope,
    createScopeImages,
    applyLut,
    applyFocusPeaking,
    applyZebra,
    createFalseColor,
};
inline constexpr std::size_t kernelCount = 20;

// Kernel names of the kernel source, in KernelId order.
inline constexpr std::array<const char*, kernelCount> kernelNames = {
    "convert_bgra_8888_to_rgba_yuv",
    "convert_rgba_8888_to_rgba_yuv",
    "convert_argb_8888_to_rgba_yuv",
    "convert_bgrx_8888_to_rgba_yuv",
    "convert_bgr_888_inv_y_to_rgba_yuv",
    "convert_rgb_888_to_rgba_yuv",
    "convert_uyvy_422_to_rgba_yuv",
    "convert_yuyv_422_to_rgba_yuv",
    "convert_nv12_to_rgba_yuv",
    "convert_y210le_to_rgba_yuv",
    "accumulate_waveforms",
    "create_waveform_images",
    "accumulate_uv_scope",
    "accumulate_xyz_scope",
    "accumulate_diamond_scope",
    "create_scope_images",
    "apply_lut",
    "apply_focus_peaking",
    "apply_zebra",
    "create_false_color",
};

} // namespace qrw::renderer
