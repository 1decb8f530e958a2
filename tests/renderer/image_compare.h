#pragma once

// Compares a device result with its CPU reference and, on failure, names the
// worst element: its position, the input there, the CPU and the device values.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace qrw::reference {

struct Layout {
    std::size_t width = 1;    // elements per row, in pixels
    std::size_t channels = 1; // values per pixel
};

template <typename T>
std::string pixelText(const std::vector<T>& v, std::size_t pixel, std::size_t channels)
{
    std::ostringstream s;
    s << "(";
    for (std::size_t c = 0; c < channels && pixel * channels + c < v.size(); ++c) {
        s << (c ? ", " : "") << +v[pixel * channels + c];
    }
    s << ")";
    return s.str();
}

// input may be empty; inputChannels is the value count of one input pixel.
template <typename T, typename U = std::uint8_t>
::testing::AssertionResult agrees(const std::vector<T>& cpu, const std::vector<T>& gpu, Layout layout, long tolerance,
                                  const std::vector<U>& input = {}, std::size_t inputChannels = 0)
{
    if (cpu.size() != gpu.size()) {
        return ::testing::AssertionFailure() << "sizes differ: cpu " << cpu.size() << ", gpu " << gpu.size();
    }
    long worst = -1;
    std::size_t worstAt = 0, mismatches = 0;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
        const long d = std::labs(static_cast<long>(cpu[i]) - static_cast<long>(gpu[i]));
        if (d > tolerance) {
            ++mismatches;
        }
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    if (worst <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    const std::size_t pixel = worstAt / layout.channels;
    auto failure = ::testing::AssertionFailure();
    failure << mismatches << " values off by more than " << tolerance << "; worst at pixel (" << pixel % layout.width
            << ", " << pixel / layout.width << ") channel " << worstAt % layout.channels << ", off by " << worst
            << ": cpu " << pixelText(cpu, pixel, layout.channels) << ", gpu " << pixelText(gpu, pixel, layout.channels);
    if (!input.empty() && inputChannels > 0) {
        failure << ", input " << pixelText(input, pixel, inputChannels);
    }
    return failure;
}

} // namespace qrw::reference
