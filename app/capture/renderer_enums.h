/*
 * Supplies the names of five renderer enums to the application's generic enum helpers and turns
 * raw integers from the renderer into three of those enums. Each EnumInfo specialization pairs the
 * enum's own name with a constexpr table of value names, so nothing has to be set up at run time.
 * Result codes are decoded in RendererLibrary right after a call, and log level bytes in
 * RendererService's callbacks. Pixel formats go the other way, from enum to text in a still's
 * messages.
 */
#pragma once

#include "enum_info.h"

#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <string>

// The renderer's C enums as the application names and decodes them: the text
// form is the enum's name, a dot and the value's C name.
namespace qrw {

// The table holds names but no numbers, so a name's position is all that ties it to its
// enumerator: keep the order of the C enum. The count is part of the type. A sixteenth name with
// the count left at 15 does not compile, while a count raised without a name leaves an empty name
// at the end.
template <>
struct EnumInfo<qrw_rocl_result_e> {
    static constexpr std::string_view name = "qrw_rocl_result_e";
    static constexpr std::array<std::string_view, 15> values = {"qrw_rocl_res_ok",
                                                                "qrw_rocl_res_error",
                                                                "qrw_rocl_res_cl_error",
                                                                "qrw_rocl_res_format_not_supported",
                                                                "qrw_rocl_res_no_device_selected",
                                                                "qrw_rocl_res_no_frame",
                                                                "qrw_rocl_res_invalid_coordinates",
                                                                "qrw_rocl_res_invalid_parameters",
                                                                "qrw_rocl_res_missing_kernel_source",
                                                                "qrw_rocl_res_kernel_not_loaded",
                                                                "qrw_rocl_res_kernel_not_built",
                                                                "qrw_rocl_res_kernel_not_found",
                                                                "qrw_rocl_res_failed_to_fill_buffer",
                                                                "qrw_rocl_res_device_not_found",
                                                                "qrw_rocl_res_waveforms_not_supported"};
};

// The none entry belongs in the table: it is the default format of a ReferenceFrame, so a still
// that was never given a format can be named in text too.
template <>
struct EnumInfo<qrw_rocl_pixfmt_e> {
    static constexpr std::string_view name = "qrw_rocl_pixfmt_e";
    static constexpr std::array<std::string_view, 11> values = {
        "qrw_rocl_pixfmt_none",      "qrw_rocl_pixfmt_rgba_8888",     "qrw_rocl_pixfmt_bgra_8888",
        "qrw_rocl_pixfmt_argb_8888", "qrw_rocl_pixfmt_bgrx_8888",     "qrw_rocl_pixfmt_bgr_888_inverse_y",
        "qrw_rocl_pixfmt_rgb_888",   "qrw_rocl_pixfmt_uyvy_422",      "qrw_rocl_pixfmt_yuyv_422",
        "qrw_rocl_pixfmt_nv12",      "qrw_rocl_pixfmt_uyvy_10bit_422"};
};

template <>
struct EnumInfo<qrw_rocl_colorspace_e> {
    static constexpr std::string_view name = "qrw_rocl_colorspace_e";
    static constexpr std::array<std::string_view, 4> values = {"qrw_rocl_colorspace_none", "qrw_rocl_colorspace_bt601",
                                                               "qrw_rocl_colorspace_bt709",
                                                               "qrw_rocl_colorspace_bt2020"};
};

template <>
struct EnumInfo<qrw_rocl_edge_detection_method_e> {
    static constexpr std::string_view name = "qrw_rocl_edge_detection_method_e";
    static constexpr std::array<std::string_view, 2> values = {"qrw_rocl_edgedet_sobel", "qrw_rocl_edgedet_laplacian"};
};

// RendererService's toLogLevel has one case for each of these five levels. A level added here
// needs a case there, or its entries are logged as fatal.
template <>
struct EnumInfo<qrw_com_log_level_e> {
    static constexpr std::string_view name = "qrw_com_log_level_e";
    static constexpr std::array<std::string_view, 5> values = {"qrw_com_log_level_success", "qrw_com_log_level_info",
                                                               "qrw_com_log_level_warning", "qrw_com_log_level_error",
                                                               "qrw_com_log_level_fatal"};
};

// Decoders of the values the renderer hands back; ArgumentError
// "Unknown value for <enum>: <n>" for anything outside the enum.
inline qrw_rocl_result_e rendererResultFromValue(std::int64_t value)
{
    // The 64-bit parameter takes result codes and single level bytes alike without narrowing, so
    // the check sees the value as it was handed over.
    return enumFromValue<qrw_rocl_result_e>(value);
}

inline qrw_rocl_colorspace_e colorSpaceFromValue(std::int64_t value)
{
    return enumFromValue<qrw_rocl_colorspace_e>(value);
}

// The caller in the log callbacks catches the error for an unknown level and drops that entry.
inline qrw_com_log_level_e rendererLogLevelFromValue(std::int64_t value)
{
    return enumFromValue<qrw_com_log_level_e>(value);
}

} // namespace qrw
