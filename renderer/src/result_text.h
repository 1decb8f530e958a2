#pragma once

// Texts of the result codes and of the OpenCL error numbers, as every log
// message of the library prints them. A result placed in a fmt message
// ("Failed to load program: {}") prints as its text and honours fill,
// alignment, width and precision like any string.

#include "qrw_renderer_opencl.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qrw::renderer {

// The text of a result code, or empty for a number outside the table.
std::string_view resultText(qrw_rocl_result_e result);

// "OK" ... "Device Not Found", or "Unknown Result: [n]" with n signed.
std::string resultDisplayText(qrw_rocl_result_e result);

// The standard symbolic name of an OpenCL error number, or
// "Unknown OpenCL error".
const char* clErrorName(int32_t code);

} // namespace qrw::renderer

template <>
struct fmt::formatter<qrw_rocl_result_e> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(qrw_rocl_result_e result, FormatContext& ctx) const
    {
        const std::string text = qrw::renderer::resultDisplayText(result);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text), ctx);
    }
};
