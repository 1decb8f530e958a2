#pragma once

#include "enum_info.h"

#include <string_view>

namespace qrw {

// The renderer's colour-space choice as the settings store it. Its values and
// its name are those of the renderer's qrw_rocl_colorspace_e; the capture
// binding converts between the two.
enum class RendererColorSpace { none, bt601, bt709, bt2020 };

template <>
struct EnumInfo<RendererColorSpace> {
    static constexpr std::string_view name = "qrw_rocl_colorspace_e";
    static constexpr std::array<std::string_view, 4> values = {"none", "bt601", "bt709", "bt2020"};
};

// The renderer's focus-peaking edge detector, as qrw_rocl_edge_detection_method_e.
enum class EdgeDetectionMethod { sobel, laplacian };

template <>
struct EnumInfo<EdgeDetectionMethod> {
    static constexpr std::string_view name = "qrw_rocl_edge_detection_method_e";
    static constexpr std::array<std::string_view, 2> values = {"sobel", "laplacian"};
};

} // namespace qrw
