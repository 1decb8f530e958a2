/*
 * Holds the life of an instance's OpenCL objects. The constructor makes the context and two queues
 * and reads the device's properties, loadProgram() builds the kernel source and fills the kernel
 * table, and fitsGroup() tests a work-group against the limits read there. The constructor reports
 * no failure: what could not be made stays empty, and loadProgram() answers a missing context with
 * an error code. The destructor lets go of everything, the context after all that was made from
 * it.
 */
#include "renderer_instance.h"

#include "command_queue.h"
#include "device_type.h"
#include "kernel_group_size.h"
#include "log_messages.h"
#include "log_queue.h"
#include "program_build_lock.h"
#include "render_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace qrw::renderer {

// Gives an empty string when the file cannot be opened or reading breaks off, so a caller cannot
// tell these from an empty file. Half-read text is never returned.
std::string readTextFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return file.bad() ? std::string() : std::move(text).str();
}

cl_command_queue_properties transferQueueProperties(cl_device_type type)
{
    // On a CPU device transfers may run out of order, so commands there that depend on each other
    // need events or barriers between them.
    return isCpuDevice(type) ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0;
}

RendererInstance::RendererInstance(cl::Device device)
    : m_device(std::move(device)), m_commands(std::make_unique<RenderCommands>())
{
    // Done before the early returns below, so the table has its names even without a device or
    // context.
    for (size_t i = 0; i < kernelCount; ++i) {
        m_kernels[i].name = kernelNames[i];
    }
    if (m_device() == nullptr) {
        return;
    }
    cl_int err = CL_SUCCESS;
    const cl_device_id id = m_device();
    cl_context context = clCreateContext(nullptr, 1, &id, nullptr, nullptr, &err);
    if (context == nullptr) {
        return;
    }
    m_context = cl::Context(context); // takes ownership
    const QueueEntryPoint entry = queueEntryPointFor(platformVersionOf(id));
    cl_command_queue kernels = createCommandQueue(context, id, 0, entry, &err);
    if (kernels != nullptr) {
        m_queueKernels = cl::CommandQueue(kernels);
    }
    if (clGetDeviceInfo(id, CL_DEVICE_TYPE, sizeof(m_deviceType), &m_deviceType, nullptr) != CL_SUCCESS) {
        // A type of 0 has no device bit set, so a failed query claims no kind of device.
        m_deviceType = 0;
    }
    cl_bool unifiedMemory = CL_FALSE;
    if (clGetDeviceInfo(id, CL_DEVICE_HOST_UNIFIED_MEMORY, sizeof(unifiedMemory), &unifiedMemory, nullptr)
        != CL_SUCCESS) {
        unifiedMemory = CL_FALSE;
    }
    m_hostBus = hostBusFor(isCpuDevice(m_deviceType), unifiedMemory == CL_TRUE);
    cl_uint alignmentBits = 0;
    if (clGetDeviceInfo(id, CL_DEVICE_MEM_BASE_ADDR_ALIGN, sizeof(alignmentBits), &alignmentBits, nullptr)
        == CL_SUCCESS) {
        // OpenCL reports this alignment in bits: 1024 becomes 128 bytes. After a failed query the
        // member keeps its initial value.
        m_baseAlignment = alignmentBits / 8;
    }
    cl_ulong maxAlloc = 0;
    // A failed query or a reported 0 leaves the initial limit in place.
    if (clGetDeviceInfo(id, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(maxAlloc), &maxAlloc, nullptr) == CL_SUCCESS
        && maxAlloc > 0) {
        m_maxAllocBytes = maxAlloc;
    }
    const cl_command_queue_properties transferProperties = transferQueueProperties(m_deviceType);
    cl_command_queue transfer = createCommandQueue(context, id, transferProperties, entry, &err);
    // A device may refuse an out-of-order queue, so an in-order one is tried next. With no
    // properties set, the retry would only repeat the same call.
    if (transfer == nullptr && transferProperties != 0) {
        transfer = createCommandQueue(context, id, 0, entry, &err);
    }
    if (transfer != nullptr) {
        m_queueTransfer = cl::CommandQueue(transfer);
    }
}

RendererInstance::~RendererInstance()
{
    // A render or pixel read still inside the frame lock finishes first.
    {
        // The lock is let go at the end of this scope, since a mutex must not be destroyed while
        // held. It does not hold back calls that start later, so the owner must start none.
        std::lock_guard wait(m_frameLock);
    }
    // Testing before the decrement lets the unsigned index reach 0 and stop there without wrapping
    // into another pass.
    for (size_t i = kernelCount; i-- > 0;) {
        m_kernels[i].kernel = cl::Kernel();
    }
    m_program = cl::Program();
    cl::Buffer* frameBuffers[] = {
        &m_falseColorImage, &m_scDiamond, &m_scChroma, &m_scVector,  &m_wfYuvParade, &m_wfRgbBlacks,
        &m_wfRgbParade,     &m_wfRgb,     &m_wfLuma,   &m_composite, &m_diamondAcc,  &m_xyzAcc,
        &m_uvAcc,           &m_wfAccB,    &m_wfAccA,   &m_yuv,       &m_rgba,        &m_source,
    };
    for (cl::Buffer* buffer : frameBuffers) {
        *buffer = cl::Buffer();
    }
    // Unmapped on the transfer queue, which goes next.
    for (size_t i = kRenderImageCount; i-- > 0;) {
        m_stagingImages[i].release();
    }
    m_stagingSource.release();
    m_falseColorMap = cl::Buffer();
    m_falseColorHost.clear();
    // clear() alone would keep the vector's capacity.
    m_falseColorHost.shrink_to_fit();
    m_lut = cl::Buffer();
    m_queueTransfer = cl::CommandQueue();
    m_queueKernels = cl::CommandQueue();
    m_context = cl::Context();
    m_device = cl::Device();
}

// Each extent must fit its dimension and the product must fit the kernel: (1, 256) makes 256
// items, which passes a limit of 256 and fails one of 128. A dimension beyond the stored extents
// is refused before it is used as an index.
bool RendererInstance::fitsGroup(KernelId id, const cl::NDRange& local) const
{
    size_t items = 1;
    for (size_t d = 0; d < local.dimensions(); ++d) {
        if (d >= m_maxGroupExtent.size() || local[d] > m_maxGroupExtent[d]) {
            return false;
        }
        items *= local[d];
    }
    return items <= m_kernels[static_cast<size_t>(id)].maxGroupItems;
}

uint32_t RendererInstance::loadProgram()
{
    const std::string source = readTextFile(kernelSourcePath);
    if (source.empty()) {
        return qrw_rocl_res_missing_kernel_source;
    }

    m_program = cl::Program();
    cl_int err = CL_SUCCESS;
    const char* text = source.c_str();
    const size_t length = source.size();
    // Without a context the call is skipped and err stays CL_SUCCESS, which is why the logged code
    // is chosen separately below.
    cl_program program =
        m_context() != nullptr ? clCreateProgramWithSource(m_context(), 1, &text, &length, &err) : nullptr;
    if (program == nullptr) {
        // No context (or no program object): the build cannot happen.
        const cl_int code = err != CL_SUCCESS ? err : CL_INVALID_CONTEXT;
        logClError(code, __LINE__);
        return qrw_rocl_res_kernel_not_built;
    }
    m_program = cl::Program(program); // takes ownership

    const cl_device_id device = m_device();
    // Settled before the build, because the build options depend on the shape.
    m_kernelShape = kernelShapeFor(m_deviceType, std::getenv(kernelShapeVariable));
    {
        // The scope ends right after the build, so the log and the limit queries run without this
        // lock.
        const ProgramBuildLock oneBuildAtATime;
        err = clBuildProgram(program, 1, &device, kernelBuildOptions(m_kernelShape), nullptr, nullptr);
    }
    if (err != CL_SUCCESS) {
        logClError(err, __LINE__);
        std::string buildLog;
        size_t size = 0;
        // The first call asks for the size, the second fetches the text.
        if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) == CL_SUCCESS && size > 0) {
            std::string bytes(size, '\0');
            if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, bytes.data(), nullptr)
                == CL_SUCCESS) {
                // The reported size includes the closing null, and assigning from a C string drops
                // it: 6 bytes holding "error" give 5 characters.
                buildLog.assign(bytes.c_str());
            }
        }
        // Straight to standard output: the build log never reaches a callback.
        writeStdoutLine(fmt::format("Error building: {}\n", buildLog));
        return qrw_rocl_res_kernel_not_built;
    }

    // The group limits are read once here; a render asks them before it
    // enqueues a kernel with a fixed group size.
    size_t deviceGroupItems = kUnknownGroupLimit;
    if (clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(deviceGroupItems), &deviceGroupItems, nullptr)
        != CL_SUCCESS) {
        // Set again in case the failed query touched the value.
        deviceGroupItems = kUnknownGroupLimit;
    }
    m_maxGroupExtent.fill(kUnknownGroupLimit);
    cl_uint dimensions = 0;
    if (clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, sizeof(dimensions), &dimensions, nullptr)
            == CL_SUCCESS
        && dimensions >= m_maxGroupExtent.size()) {
        // The query needs room for every dimension the device reports, which may exceed the array,
        // so it fills a vector first and only the leading extents are copied. If anything fails,
        // the extents stay at kUnknownGroupLimit.
        std::vector<size_t> extent(dimensions);
        if (clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_SIZES, extent.size() * sizeof(size_t), extent.data(),
                            nullptr)
            == CL_SUCCESS) {
            std::copy_n(extent.begin(), m_maxGroupExtent.size(), m_maxGroupExtent.begin());
        }
    }
    for (KernelEntry& entry : m_kernels) {
        cl_int kernelErr = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, entry.name, &kernelErr);
        // A kernel that cannot be created leaves an empty entry with the device-wide limit, and
        // the load still succeeds, so an entry's kernel may be null after qrw_rocl_res_ok.
        entry.kernel = kernel != nullptr ? cl::Kernel(kernel) : cl::Kernel();
        entry.maxGroupItems = kernel != nullptr ? kernelGroupItems(kernel, device, deviceGroupItems) : deviceGroupItems;
    }
    // Set last, once the limits and the whole kernel table are filled.
    m_programLoaded = true;
    return qrw_rocl_res_ok;
}

} // namespace qrw::renderer
