#pragma once

// Enqueues a render plan on the instance's two queues (the kernel queue in
// order), orders the commands by events, flushes each queue before the other
// waits on it, waits once at the end and sweeps the commands' status. The
// kernels' arguments are set by the caller; everything runs under the
// instance's frame lock.

#include "render_plan.h"
#include "render_stage_clock.h"
#include "renderer_instance.h"

#include <array>
#include <cstdint>
#include <functional>

namespace qrw::renderer {

// The buffers and kernels a plan's commands use, the caller's memory
// already in place where the plan says so.
struct PlanTargets {
    const uint8_t* frame = nullptr; // the caller's frame
    uint64_t frameBytes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    cl::Buffer source;
    cl::Buffer rgba;
    cl::Buffer composite;
    // In renderImages order; the picture's entry is unused (rgba or composite).
    std::array<cl::Buffer, kRenderImageCount> images;
    std::array<cl::Buffer*, kAccumulatorCount> accumulators{};
    // When given, called with each image's read-back event (none where no
    // read was enqueued) once every command is enqueued and both queues are
    // flushed, before the finishes: the staged images are copied into the
    // caller's memory as their reads complete, while later commands run.
    std::function<void(const std::array<cl::Event, kRenderImageCount>&)> readBacksEnqueued;

    KernelEntry* convert = nullptr;
    KernelEntry* accumulateWaveforms = nullptr;
    KernelEntry* createWaveforms = nullptr;
    // In SquareScopeImage order.
    std::array<KernelEntry*, 3> accumulateScopes{};
    KernelEntry* createScopes = nullptr;
    KernelEntry* applyLut = nullptr;
    KernelEntry* applyPeaking = nullptr;
    KernelEntry* applyZebra = nullptr;
    KernelEntry* falseColor = nullptr;
};

size_t roundUp(size_t value, size_t multiple);

// Frame-sized global sizes are rounded up to whole groups of a common shape:
// a frame of awkward (prime) size would otherwise leave a driver that needs
// uniform groups (OpenCL 1.2) only groups of a few items. Every kernel skips
// the items past its frame.
inline constexpr size_t kLineGroupItems = 256;
inline constexpr size_t kTileAcross = 16;
inline constexpr size_t kTileDown = 8;

// The 2-D kernels' global size over `across` x `down` items.
cl::NDRange tiledRange(size_t across, size_t down);
// The convert's global size: one item per pixel.
cl::NDRange convertRange(uint32_t w, uint32_t h);

// The render's answer: 0; 2 when a command failed; 14 when all went well
// but wanted waveforms the device cannot make were left out. `dst` is where
// each image is read back into: the caller's memory or the instance's
// staging memory.
uint32_t executeRenderPlan(RendererInstance& instance, const RenderPlan& plan, const PlanTargets& targets,
                           const DstPointers& dst, RenderStageClock& clock);

} // namespace qrw::renderer
