#pragma once

// What one render does, decided before anything reaches the device: which
// kernels run, which buffers are made over the caller's memory, which
// transfers go through staging memory, which accumulators are cleared and
// which images are read back. Pure: built from
// the request and the device's class, so every combination is tested
// without a device; the render's executor enqueues exactly what it says.

#include "host_bus.h"
#include "render_images.h"
#include "renderer_instance.h"
#include "waveform_counts.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qrw::renderer {

// The accumulators, in the order they are cleared.
enum class Accumulator : size_t { waveformsA = 0, waveformsB, vectorscope, chromaticity, diamond };
inline constexpr size_t kAccumulatorCount = 5;

struct RenderRequest {
    uint32_t pixelFormat = 0;
    DstPointers dst{};
    const void* source = nullptr; // the caller's frame
    bool lut = false;
    bool peaking = false;
    bool zebra = false;
    // No buffer could be made over the caller's frame, which is then
    // uploaded into the instance's own source buffer.
    bool sourceShareRefused = false;
    // The staging memory of this frame could not be made: the frame and the
    // images then cross straight between the device and the caller's memory.
    bool stagingRefused = false;
};

struct DeviceClass {
    // How the device reaches the caller's memory (host_bus.h).
    HostBus bus = HostBus::staged;
    // CL_DEVICE_MEM_BASE_ADDR_ALIGN in bytes; 0 when unread (nothing in place).
    size_t baseAlignment = 0;
    // Fewer bytes moved: no picture copy without a look, no clear of an
    // accumulator that no kernel of the frame counts into.
    bool leanCommands = true;
    // The waveform kernels' (1, 256) group fits the device and the kernels.
    bool waveformGroupFits = true;
};

struct RenderPlan {
    KernelId convert = KernelId::convertRgba8888;

    // Buffers over the caller's memory instead of the instance's own ones.
    bool sourceInPlace = false;
    // The frame is uploaded from the instance's staging memory.
    bool sourceStaged = false;
    // Per image in renderImages order, the picture's too: read back into the
    // instance's staging memory, then copied into the caller's.
    std::array<bool, kRenderImageCount> imageStaged{};
    // The convert draws the picture into the caller's picture (then `rgba`
    // of the instance lags behind the frame until a pixel read converts again).
    bool rgbaInPlace = false;
    // The looks draw on the caller's picture.
    bool compositeInPlace = false;
    // Per image in renderImages order; the picture's entry is unused (see
    // rgbaInPlace and compositeInPlace).
    std::array<bool, kRenderImageCount> imageInPlace{};

    // The picture is copied into `composite` for the looks to draw on, and
    // read from there; otherwise it is read from `rgba`.
    bool copyToComposite = false;
    bool lut = false;
    bool peaking = false;
    bool zebra = false;
    bool waveforms = false;
    // Waveform images were asked for that the device cannot make: the render
    // makes the rest and says so in its answer.
    bool refusesWaveforms = false;
    // The components the waveform counting counts (waveform_counts.h): those
    // of the waveform images read back, every one under the full commands.
    uint32_t waveformCounts = 0;
    // Per square scope in SquareScopeImage order: its accumulate kernel runs.
    std::array<bool, 3> squareScopes{};
    std::array<bool, kAccumulatorCount> clears{};
    // Per image in renderImages order.
    std::array<bool, kRenderImageCount> readBacks{};

    bool operator==(const RenderPlan&) const = default;
};

// Whether `caller` memory is used in place on this device.
bool usedInPlace(const DeviceClass& device, const void* caller);

RenderPlan makeRenderPlan(const RenderRequest& request, const DeviceClass& device);

} // namespace qrw::renderer
