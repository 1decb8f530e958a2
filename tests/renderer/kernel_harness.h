#pragma once

// Runs the renderer's kernels one at a time on an OpenCL device, with the
// host's argument lists and work sizes, so that tests can compare each
// kernel's output with its CPU reference. A GPU is preferred; a CPU device
// (PoCL) is taken when QRW_RENDERER_ACCEPT_CPU=1. The program is the staged,
// joined kernel source, built in the shape the renderer would build.

#include "renderer/kernel_reference.h"
#include "waveform_counts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qrw::reference {

// What a kernel asks of the device, as the device reports it.
struct KernelNeeds {
    // The most items of a group, by the renderer's rule (kernel_group_size.h).
    std::size_t workGroupSize = 0;
    // reqd_work_group_size, all 0 when the kernel declares none.
    std::array<std::size_t, 3> requiredGroup{};
    std::uint64_t localBytes = 0;   // per work group
    std::uint64_t privateBytes = 0; // per work item
};

class KernelHarness {
public:
    // The process-wide harness, or null when no device or no kernel source is
    // available (why() then tells the reason).
    static KernelHarness* shared();
    static const std::string& why();

    ~KernelHarness();
    KernelHarness(const KernelHarness&) = delete;
    KernelHarness& operator=(const KernelHarness&) = delete;

    // Whether the program was built in the GPU shape (the device's, or the
    // one QRW_RENDERER_KERNEL_SHAPE forces).
    bool gpuShape() const;
    KernelNeeds needs(const char* kernelName);

    // group: the one-dimensional work-group size, or 0 for the device's choice.
    Converted convert(PixelFormat format, std::span<const std::uint8_t> source, std::uint32_t w, std::uint32_t h,
                      std::uint32_t colorSpace, std::size_t group = 0);
    // counted: the components to count (waveform_counts.h).
    WaveformAccumulators accumulateWaveforms(const Converted& frame, std::uint32_t w, std::uint32_t h,
                                             const MaskRect& mask,
                                             std::uint32_t counted = renderer::kCountEveryComponent);
    WaveformImages createWaveformImages(const WaveformAccumulators& acc, std::uint32_t frameWidth,
                                        std::uint32_t colorSpace, float gain);
    Counters accumulateUvScope(const Converted& frame, std::uint32_t w, std::uint32_t h, const MaskRect& mask);
    Counters accumulateXyzScope(const Converted& frame, std::uint32_t w, std::uint32_t h, const MaskRect& mask,
                                std::uint32_t colorSpace);
    Counters accumulateDiamondScope(const Converted& frame, std::uint32_t w, std::uint32_t h, const MaskRect& mask);
    ScopeImages createScopeImages(const Counters& uv, const Counters& xyz, const Counters& diamond,
                                  std::uint32_t frameWidth, float gain);
    Bytes applyLut(const Bytes& composite, std::uint32_t w, std::uint32_t h, std::span<const float> lut,
                   std::uint32_t size, float intensity);
    Bytes applyFocusPeaking(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h, float threshold,
                            std::array<std::uint8_t, 4> color, std::int32_t method, float gain);
    Bytes applyZebra(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h, float threshold);
    // group: the work-group shape, or {0, 0} for the device's choice.
    Bytes createFalseColor(const Bytes& yuv, const Bytes& rgba, std::uint32_t w, std::uint32_t h,
                           std::span<const FalseColorStop> stops, std::array<std::size_t, 2> group = {0, 0});

private:
    struct State;
    explicit KernelHarness(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace qrw::reference
