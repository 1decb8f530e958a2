#pragma once

// How a device reaches the caller's memory, chosen once per device from its
// type and CL_DEVICE_HOST_UNIFIED_MEMORY; each render's plan (render_plan.h)
// follows it.

namespace qrw::renderer {

enum class HostBus {
    // The device works in the host's memory (a CPU device, or an integrated
    // GPU): caller memory on the device's base alignment is used in place,
    // other caller memory is copied by the driver.
    hostMemory,
    // A discrete GPU: a copy from or to memory the driver has not pinned goes
    // through bounce buffers of the driver's own first, at about half the
    // bus's rate. The frame and the images go through host memory that the
    // driver allocated (staging_buffer.h), which the rendering thread copies
    // the frame into and the images out of.
    staged,
};

constexpr HostBus hostBusFor(bool cpuDevice, bool hostUnifiedMemory)
{
    return cpuDevice || hostUnifiedMemory ? HostBus::hostMemory : HostBus::staged;
}

} // namespace qrw::renderer
