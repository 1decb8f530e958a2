#pragma once

// Everything one renderer id needs on its device: context, the two queues,
// LUT and false-colour state, the last frame's size and format, the frame
// buffers and the kernel program with its 20 kernels.
//
// Ownership: the device manager creates an instance and builds its program
// under the manager's lock; afterwards the instance's own locks govern it,
// always taken in the order m_frameLock, m_lutLock, m_falseColorLock. Callers
// hold it by shared reference for a whole call, so it is destroyed only when
// the last user has let go. The fields are its own: the exports call its
// methods, and only the render's executor and the tests' probe see them.

#include "opencl_cpp.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_bus.h"
#include "kernel_names.h"
#include "kernel_shape.h"
#include "qrw_renderer_opencl.h"
#include "render_images.h"
#include "staging_buffer.h"

namespace qrw::renderer {

inline constexpr char kernelSourcePath[] = "bin/qrw_renderer_opencl_program.cl";

// The renderer id that the application renders stills on.
inline constexpr uint8_t kStillRendererId = 1;
// The most pixels a live frame has (DCI 4K). The still instance gives up
// the buffers of a frame above it once the render is done, so that one large
// still does not hold gigabytes of device memory until the next.
inline constexpr uint64_t kLargestLiveFramePixels = uint64_t{4096} * 2160;

// The convert kernel of a pixel format 1 to 10: rgba_8888 uses entry 1,
// bgra_8888 entry 0, every other format f entry f - 1.
constexpr KernelId convertKernelFor(uint32_t pixelFormat)
{
    if (pixelFormat == qrw_rocl_pixfmt_rgba_8888) {
        return KernelId::convertRgba8888;
    }
    if (pixelFormat == qrw_rocl_pixfmt_bgra_8888) {
        return KernelId::convertBgra8888;
    }
    return static_cast<KernelId>(pixelFormat - 1);
}

// A group limit that the device did not tell: the driver alone judges.
inline constexpr size_t kUnknownGroupLimit = std::numeric_limits<size_t>::max();

struct KernelEntry {
    cl::Kernel kernel; // null when the program lacks it
    const char* name = nullptr;
    // Work items one group of this kernel may hold on the device
    // (kernel_group_size.h), at most CL_DEVICE_MAX_WORK_GROUP_SIZE.
    size_t maxGroupItems = kUnknownGroupLimit;
};

// Properties of the transfer queue on a device of `type`. A CPU device (PoCL)
// runs each transfer command on one of the threads that also run kernels;
// in order, each transfer would wait for the kernel running beside it, so
// there the queue runs out of order and the events of a render order its
// commands. Every other device keeps both queues in order.
cl_command_queue_properties transferQueueProperties(cl_device_type type);

// The whole file as text, or empty when it cannot be opened.
std::string readTextFile(const std::string& path);

class RenderCommands;
class RenderStageClock;
struct RenderPlan;
struct PlanTargets;

class RendererInstance {
public:
    // Makes the context and both queues on `device`, through the queue call
    // its platform's version has; failures are not checked here (a null
    // context fails the build, a null queue the first enqueue).
    explicit RendererInstance(cl::Device device);
    ~RendererInstance();

    RendererInstance(const RendererInstance&) = delete;
    RendererInstance& operator=(const RendererInstance&) = delete;

    // Reads and builds the kernel source from the working folder, makes the
    // kernels and reads their group limits: 0, 8 (source missing or empty)
    // or 10 (build failed).
    uint32_t loadProgram();

    // The shape of the kernels that loadProgram built (see kernel_shape.h).
    KernelShape kernelShape() const { return m_kernelShape; }

    KernelEntry& kernel(KernelId id) { return m_kernels[static_cast<size_t>(id)]; }

    // Whether a group of shape `local` fits the kernel and the device, by the
    // limits read at the build.
    bool fitsGroup(KernelId id, const cl::NDRange& local) const;

    // Whether the device makes a buffer of `bytes` (CL_DEVICE_MAX_MEM_ALLOC_SIZE).
    bool fitsAllocation(uint64_t bytes) const
    {
        return bytes <= m_maxAllocBytes && bytes <= std::numeric_limits<size_t>::max();
    }

    // One frame in, every scope image out (render_pipeline.cpp): under the
    // frame lock, then the LUT lock and the false-colour lock.
    uint32_t render(const uint8_t* srcData, FrameSize size, uint32_t pixelFormat, const DstPointers& dst,
                    uint32_t colorSpace, const MaskParams& mask, const PeakingParams& peaking,
                    const ZebraParams& zebra);

    // The tables and the pixel read (instance_tables.cpp). The uploads take
    // the LUT or false-colour lock, so a running render finishes with the
    // table it started with; the pixel read takes the frame lock.
    uint32_t updateLut(const float* lut, uint32_t size);
    uint32_t setFalseColorMap(const FalseColorEntry* entries, uint32_t count);
    uint32_t pixelData(uint32_t x, uint32_t y, uint8_t* rgbaOut, uint8_t* yuvOut);

    // Read by the next render.
    void setLutIntensity(float intensity) { m_lutIntensity.store(intensity); }
    void setLutEnabled(bool enabled) { m_lutEnabled.store(enabled); }

    bool programLoaded() const { return m_programLoaded; }
    // Frames above this many pixels leave no frame buffers behind once their
    // render is done.
    void keepFrameBuffersUpTo(uint64_t pixels) { m_keptFramePixels = pixels; }

private:
    friend uint32_t executeRenderPlan(RendererInstance& instance, const RenderPlan& plan, const PlanTargets& targets,
                                      const DstPointers& dst, RenderStageClock& clock);
    // The tests' view of the fields (tests/renderer/renderer_instance_probe.h).
    friend struct RendererInstanceProbe;

    // The frame buffers (render_pipeline.cpp).
    bool makeBuffer(cl::Buffer& buffer, const char* name, cl_mem_flags flags, uint64_t bytes, int line);
    void dropFrameBuffers();
    bool makeFrameBuffers(uint64_t sourceBytes, bool makeSource, bool sameSize);
    cl::Buffer sharedOr(bool share, const cl::Buffer& own, cl_mem_flags flags, uint64_t bytes, const void* caller);
    // Makes the staging memory that `plan` stages, of this frame's sizes;
    // false when some cannot be made.
    bool makeStaging(const RenderPlan& plan, uint64_t sourceBytes);
    // Converts the last frame's source into `rgba` again where the last
    // render drew its picture into the caller's memory instead
    // (m_rgbaBehind); under the frame lock. CL_SUCCESS when `rgba` holds the
    // last frame, otherwise the code or the convert's execution status.
    cl_int convertIntoRgba();
    // A pixel read of `bytes` at `offset` of `from` into the caller's `to`,
    // waited on; CL_SUCCESS once it completed, otherwise the code or its
    // execution status. Under the frame lock.
    cl_int readPixel(const cl::Buffer& from, uint64_t offset, size_t bytes, uint8_t* to);

    // Fields, in the order they are released in reverse.
    cl::Device m_device;
    cl::Context m_context;
    cl::CommandQueue m_queueKernels;  // kernels and the blocking table uploads
    cl::CommandQueue m_queueTransfer; // frame upload, fills, picture copy, read-backs (see transferQueueProperties)
    std::unique_ptr<RenderCommands> m_commands; // how a render reaches the queues
    cl_device_type m_deviceType = 0;            // CL_DEVICE_TYPE, read with the queues
    // How the frame and the images cross to and from the caller's memory,
    // from the device type and CL_DEVICE_HOST_UNIFIED_MEMORY (render_plan.h).
    HostBus m_hostBus = HostBus::staged;
    // A render moves fewer bytes: no picture copy without a look, no clear of
    // an accumulator that no kernel of the frame counts into. Tests switch it
    // off to compare both command sets on one device.
    bool m_leanCommands = true;
    // CL_DEVICE_MEM_BASE_ADDR_ALIGN in bytes (0 when unread): on a device in
    // the host's memory caller memory at such an address is used in place
    // (see render_plan.h).
    size_t m_baseAlignment = 0;
    // CL_DEVICE_MAX_MEM_ALLOC_SIZE, read with the queues (no limit when unread).
    uint64_t m_maxAllocBytes = std::numeric_limits<uint64_t>::max();
    // Frames above this many pixels leave no frame buffers behind once their
    // render is done (largestLiveFramePixels on the still instance).
    uint64_t m_keptFramePixels = std::numeric_limits<uint64_t>::max();

    uint32_t m_lutSize = 0;
    cl::Buffer m_lut;
    std::atomic<bool> m_lutEnabled{false};
    std::atomic<float> m_lutIntensity{1.0f};
    std::mutex m_lutLock;

    std::vector<FalseColorEntry> m_falseColorHost;
    uint32_t m_falseColorCount = 0;
    cl::Buffer m_falseColorMap;
    std::mutex m_falseColorLock;

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_pixelFormat = 0;
    // The last render drew its picture straight into the caller's buffer, so
    // `m_rgba` does not hold it until the convert runs again on `m_source`
    // in colour space `m_convertedSpace` (see convertIntoRgba).
    bool m_rgbaBehind = false;
    uint32_t m_convertedSpace = 0;

    cl::Buffer m_source;
    cl::Buffer m_rgba;
    cl::Buffer m_yuv;
    cl::Buffer m_wfAccA;
    cl::Buffer m_wfAccB;
    cl::Buffer m_uvAcc;
    cl::Buffer m_xyzAcc;
    cl::Buffer m_diamondAcc;
    cl::Buffer m_composite;
    cl::Buffer m_wfLuma;
    cl::Buffer m_wfRgb;
    cl::Buffer m_wfRgbParade;
    cl::Buffer m_wfRgbBlacks;
    cl::Buffer m_wfYuvParade;
    cl::Buffer m_scVector;
    cl::Buffer m_scChroma;
    cl::Buffer m_scDiamond;
    cl::Buffer m_falseColorImage;
    // Where a staged render's frame is uploaded from and its images are read
    // into (HostBus::staged); made when first needed and kept, the
    // frame-sized ones until the size changes.
    StagingBuffer m_stagingSource;
    std::array<StagingBuffer, kRenderImageCount> m_stagingImages;

    // The waveform kernels' group was refused once already (logged once per
    // instance, not once a frame); under the frame lock.
    bool m_waveformGroupReported = false;

    std::mutex m_frameLock; // held for a whole render and a whole pixel read
    bool m_programLoaded = false;
    KernelShape m_kernelShape = KernelShape::cpu;
    cl::Program m_program;
    std::array<KernelEntry, kernelCount> m_kernels;
    // CL_DEVICE_MAX_WORK_ITEM_SIZES, read at the build.
    std::array<size_t, 3> m_maxGroupExtent{kUnknownGroupLimit, kUnknownGroupLimit, kUnknownGroupLimit};
    std::atomic<bool> m_pixelReadBusy{false};
};

} // namespace qrw::renderer
