#include "render_pipeline.h"

#include "log_messages.h"
#include "pixel_decode.h"
#include "render_commands.h"
#include "render_executor.h"
#include "render_plan.h"
#include "render_stage_clock.h"

#include <array>
#include <cstring>
#include <mutex>

namespace qrw::renderer {

float waveformGain(uint32_t height)
{
    return 1080.0f / static_cast<float>(height) * 8.0f + 1.0f;
}

// Makes `buffer` anew; a buffer that cannot be made is left none so that it
// is never handed to a kernel, and the next render tries again. One larger
// than the device allocates is never asked for: drivers differ in how they
// refuse it, and some only fail at the first use.
bool RendererInstance::makeBuffer(cl::Buffer& buffer, const char* name, cl_mem_flags flags, uint64_t bytes, int line)
{
    RendererInstance& in = *this;
    if (!in.fitsAllocation(bytes)) {
        buffer = cl::Buffer();
        logClError(CL_INVALID_BUFFER_SIZE, line);
        logErrorMessage(fmt::format("Cannot make the {} buffer: {} bytes, above the device's largest allocation of {} "
                                    "bytes",
                                    name, bytes, in.m_maxAllocBytes));
        return false;
    }
    const cl_int err = in.m_commands->makeBuffer(in.m_context, flags, static_cast<size_t>(bytes), buffer);
    if (err != CL_SUCCESS) {
        logClError(err, line);
        return false;
    }
    return true;
}

// The buffers whose size follows the frame's.
void RendererInstance::dropFrameBuffers()
{
    RendererInstance& in = *this;
    for (cl::Buffer* b : {&in.m_source, &in.m_rgba, &in.m_yuv, &in.m_falseColorImage, &in.m_composite}) {
        *b = cl::Buffer();
    }
    in.m_stagingSource.release();
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        if (renderImages[i].frameSized()) {
            in.m_stagingImages[i].release();
        }
    }
    in.m_rgbaBehind = false;
}

namespace {

constexpr cl_mem_flags readOnly = CL_MEM_READ_ONLY | CL_MEM_HOST_WRITE_ONLY;
constexpr cl_mem_flags kReadWrite = CL_MEM_READ_WRITE | CL_MEM_HOST_READ_ONLY;
constexpr cl_mem_flags kWriteOnly = CL_MEM_WRITE_ONLY | CL_MEM_HOST_READ_ONLY;

} // namespace

bool RendererInstance::makeFrameBuffers(uint64_t sourceBytes, bool makeSource, bool sameSize)
{
    RendererInstance& in = *this;
    const uint64_t pixels = uint64_t{in.m_width} * in.m_height;
    bool ok = true;
    const auto frameBuffer = [&](cl::Buffer& b, const char* name, cl_mem_flags flags, uint64_t bytes, bool make) {
        if (ok && make) {
            ok = in.makeBuffer(b, name, flags, bytes, __LINE__);
        }
    };
    frameBuffer(in.m_source, "source", readOnly, sourceBytes, makeSource);
    frameBuffer(in.m_rgba, "rgba", kReadWrite, pixels * 4, !sameSize || in.m_rgba() == nullptr);
    frameBuffer(in.m_yuv, "yuv", kReadWrite, pixels * 3, !sameSize || in.m_yuv() == nullptr);
    frameBuffer(in.m_falseColorImage, "false colour", kWriteOnly, pixels * 4,
                !sameSize || in.m_falseColorImage() == nullptr);
    frameBuffer(in.m_composite, "composite", kReadWrite, pixels * 4, !sameSize || in.m_composite() == nullptr);
    for (cl::Buffer* b : {&in.m_wfLuma, &in.m_wfRgb, &in.m_wfRgbParade, &in.m_wfRgbBlacks, &in.m_wfYuvParade}) {
        frameBuffer(*b, "waveform image", kWriteOnly, kWaveformImageBytes, (*b)() == nullptr);
    }
    for (cl::Buffer* b : {&in.m_scVector, &in.m_scChroma, &in.m_scDiamond}) {
        frameBuffer(*b, "scope image", kWriteOnly, kScopeImageBytes, (*b)() == nullptr);
    }
    for (cl::Buffer* b : {&in.m_wfAccA, &in.m_wfAccB}) {
        frameBuffer(*b, "waveform accumulator", CL_MEM_READ_WRITE, kWaveformAccumulatorBytes, (*b)() == nullptr);
    }
    for (cl::Buffer* b : {&in.m_uvAcc, &in.m_xyzAcc, &in.m_diamondAcc}) {
        frameBuffer(*b, "scope accumulator", CL_MEM_READ_WRITE, kScopeAccumulatorBytes, (*b)() == nullptr);
    }
    if (!ok) {
        // The size is already recorded, so buffers left from an older size
        // would pass for this one at the next render: all are made again.
        in.dropFrameBuffers();
    }
    return ok;
}

// A buffer over the caller's memory for this render, or `own` where none can
// be made. The upload and the read-backs stay: moving such a buffer from or
// to the very memory it was made over only makes that memory current, which
// PoCL does without a copy.
cl::Buffer RendererInstance::sharedOr(bool share, const cl::Buffer& own, cl_mem_flags flags, uint64_t bytes,
                                      const void* caller)
{
    RendererInstance& in = *this;
    if (!share) {
        return own;
    }
    cl::Buffer shared;
    // A read-only buffer: the device never writes the caller's frame.
    if (in.m_commands->shareHostMemory(in.m_context, flags, static_cast<size_t>(bytes), const_cast<void*>(caller),
                                       shared)
        != CL_SUCCESS) {
        return own;
    }
    return shared;
}

bool RendererInstance::makeStaging(const RenderPlan& plan, uint64_t sourceBytes)
{
    RendererInstance& in = *this;
    const auto stage = [&](StagingBuffer& staging, bool wanted, uint64_t bytes) {
        if (!wanted || staging.holds(bytes)) {
            return true;
        }
        staging.release();
        return in.fitsAllocation(bytes)
               && in.m_commands->makeStaging(in.m_context, in.m_queueTransfer, static_cast<size_t>(bytes), staging)
                      == CL_SUCCESS;
    };
    bool ok = stage(in.m_stagingSource, plan.sourceStaged, sourceBytes);
    for (size_t i = 0; i < kRenderImageCount && ok; ++i) {
        ok = stage(in.m_stagingImages[i], plan.imageStaged[i], renderImages[i].bytes(in.m_width, in.m_height));
    }
    return ok;
}

namespace {

struct MaskRect {
    cl_int left, top, width, height;
};
static_assert(sizeof(MaskRect) == 16);

// Sets arguments in index order; remembers the first failure.
class ArgSetter {
public:
    explicit ArgSetter(cl::Kernel& kernel) : m_kernel(kernel) {}
    template <typename T>
    ArgSetter& operator()(const T& value)
    {
        record(m_kernel.setArg(m_index++, value));
        return *this;
    }
    // An optional buffer: none is passed as a null memory object.
    ArgSetter& buffer(const cl::Buffer& b)
    {
        if (b() == nullptr) {
            record(m_kernel.setArg(m_index++, sizeof(cl_mem), nullptr));
        } else {
            record(m_kernel.setArg(m_index++, b));
        }
        return *this;
    }
    cl_int error() const { return m_error; }

private:
    void record(cl_int err)
    {
        if (m_error == CL_SUCCESS) {
            m_error = err;
        }
    }
    cl::Kernel& m_kernel;
    cl_uint m_index = 0;
    cl_int m_error = CL_SUCCESS;
};

// The convert's arguments and global size, shared by the render and the
// pixel read that converts the frame again: both must give the same pixels.
ArgSetter convertArgs(cl::Kernel& kernel, const cl::Buffer& source, const cl::Buffer& rgba, const cl::Buffer& yuv,
                      uint32_t w, uint32_t h, uint32_t space)
{
    ArgSetter args(kernel);
    args(source)(rgba)(yuv)(cl_uint{w})(cl_uint{h})(cl_uint{space});
    return args;
}

uint32_t missingKernel(const char* message)
{
    logErrorText(message);
    return qrw_rocl_res_kernel_not_found;
}

} // namespace

uint32_t RendererInstance::render(const uint8_t* srcData, FrameSize size, uint32_t pixelFormat, const DstPointers& dst,
                                  uint32_t colorSpace, const MaskParams& mask, const PeakingParams& peaking,
                                  const ZebraParams& zebra)
{
    RendererInstance& in = *this;
    if (srcData == nullptr) {
        logErrorText("src_data is nullptr");
        return qrw_rocl_res_invalid_parameters;
    }
    if (dst.img_rgba == nullptr) {
        logErrorText("dst_pointers.img_rgba is nullptr");
        return qrw_rocl_res_invalid_parameters;
    }
    if (pixelFormat < qrw_rocl_pixfmt_rgba_8888 || pixelFormat > qrw_rocl_pixfmt_uyvy_10bit_422) {
        logErrorText("Format not supported");
        return qrw_rocl_res_format_not_supported;
    }

    std::unique_lock frameLock(in.m_frameLock);
    RenderStageClock clock;
    const uint32_t w = size.width;
    const uint32_t h = size.height;
    const bool sameSize = w == in.m_width && h == in.m_height;
    const bool makeSource = !sameSize || pixelFormat != in.m_pixelFormat || in.m_source() == nullptr;
    in.m_width = w;
    in.m_height = h;
    in.m_pixelFormat = pixelFormat;
    in.m_rgbaBehind = false;

    const uint64_t sourceBytes = frameByteCount(pixelFormat, w, h);
    if (sourceBytes == 0) {
        return qrw_rocl_res_format_not_supported;
    }
    const uint32_t space = resolveColorSpace(colorSpace, w, h);
    // A frame of more pixels than the instance keeps buffers for leaves none
    // behind, however the render ends (still with the frame lock held).
    struct DropWhenDone {
        RendererInstance& in;
        bool drop;
        ~DropWhenDone()
        {
            if (drop) {
                in.dropFrameBuffers();
            }
        }
    } const dropWhenDone{in, uint64_t{w} * h > in.m_keptFramePixels};
    if (!in.makeFrameBuffers(sourceBytes, makeSource, sameSize)) {
        return qrw_rocl_res_cl_error;
    }
    const uint64_t pixels = uint64_t{w} * h;
    const float gain = waveformGain(h);
    const cl_uchar maskActive = mask.active != 0 ? 1 : 0;
    const MaskRect rect{mask.left, mask.top, mask.width, mask.height};

    std::unique_lock lutLock(in.m_lutLock);
    RenderRequest request;
    request.pixelFormat = pixelFormat;
    request.dst = dst;
    request.source = srcData;
    request.lut = in.m_lutEnabled.load() && in.m_lut() != nullptr;
    request.peaking = peaking.enabled != 0;
    request.zebra = zebra.enabled != 0;
    // Both waveform kernels need whole groups of one column of rows.
    const cl::NDRange waveformGroup(1, kWaveformGroupRows);
    const DeviceClass device{in.m_hostBus, in.m_baseAlignment, in.m_leanCommands,
                             in.fitsGroup(KernelId::accumulateWaveforms, waveformGroup)
                                 && in.fitsGroup(KernelId::createWaveformImages, waveformGroup)};
    RenderPlan plan = makeRenderPlan(request, device);

    PlanTargets t;
    t.frame = srcData;
    t.frameBytes = sourceBytes;
    t.width = w;
    t.height = h;
    t.source = in.sharedOr(plan.sourceInPlace, in.m_source, readOnly, sourceBytes, srcData);
    if (plan.sourceInPlace && t.source() == in.m_source()) {
        request.sourceShareRefused = true;
        plan = makeRenderPlan(request, device);
    }
    // Without all of its staging memory the frame and the images cross
    // straight between the device and the caller's memory.
    if (!in.makeStaging(plan, sourceBytes)) {
        request.stagingRefused = true;
        plan = makeRenderPlan(request, device);
    }
    const std::array<cl::Buffer*, kRenderImageCount> own = {
        nullptr,           &in.m_falseColorImage, &in.m_wfLuma,   &in.m_wfRgb,    &in.m_wfRgbParade,
        &in.m_wfRgbBlacks, &in.m_wfYuvParade,     &in.m_scVector, &in.m_scChroma, &in.m_scDiamond};
    for (size_t i = 1; i < kRenderImageCount; ++i) {
        const RenderImage& image = renderImages[i];
        t.images[i] = in.sharedOr(plan.imageInPlace[i], *own[i], kWriteOnly, image.bytes(w, h), dst.*image.member);
    }
    t.rgba = in.sharedOr(plan.rgbaInPlace, in.m_rgba, kReadWrite, pixels * 4, dst.img_rgba);
    // A picture drawn straight into the caller's buffer leaves `rgba` behind:
    // a pixel read converts the source into it again.
    in.m_rgbaBehind = t.rgba() != in.m_rgba();
    in.m_convertedSpace = space;
    t.accumulators = {&in.m_wfAccA, &in.m_wfAccB, &in.m_uvAcc, &in.m_xyzAcc, &in.m_diamondAcc};
    const cl::Buffer& falseColorImage = t.images[1];
    const cl::Buffer* waveformImages = &t.images[2];
    const cl::Buffer* scopeImages = &t.images[7];
    const cl::Buffer& rgba = t.rgba;

    // Every argument is set before anything is enqueued.
    cl_int argError = CL_SUCCESS;
    const auto noteArgs = [&](const ArgSetter& args) {
        if (argError == CL_SUCCESS) {
            argError = args.error();
        }
    };
    KernelEntry& convert = in.kernel(plan.convert);
    if (convert.kernel() == nullptr) {
        return missingKernel("No kernel found for the specified format");
    }
    t.convert = &convert;
    noteArgs(convertArgs(convert.kernel, t.source, rgba, in.m_yuv, w, h, space));

    KernelEntry& accumulateWaveforms = in.kernel(KernelId::accumulateWaveforms);
    if (accumulateWaveforms.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    t.accumulateWaveforms = &accumulateWaveforms;
    noteArgs(ArgSetter(accumulateWaveforms.kernel)(rgba)(in.m_yuv)(in.m_wfAccA)(in.m_wfAccB)(cl_uint{w})(cl_uint{h})(
        maskActive)(rect)(cl_uint{plan.waveformCounts}));

    KernelEntry& createWaveforms = in.kernel(KernelId::createWaveformImages);
    if (createWaveforms.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    t.createWaveforms = &createWaveforms;
    noteArgs(ArgSetter(createWaveforms.kernel)(in.m_wfAccA)(in.m_wfAccB)(waveformImages[0])(waveformImages[1])(
        waveformImages[2])(waveformImages[3])(waveformImages[4])(cl_uint{w})(cl_uint{space})(cl_float{gain}));

    KernelEntry& uvScope = in.kernel(KernelId::accumulateUvScope);
    if (uvScope.kernel() == nullptr) {
        return missingKernel("Missing render kernel uv scope");
    }
    noteArgs(ArgSetter(uvScope.kernel)(rgba)(in.m_yuv)(in.m_uvAcc)(cl_uint{w})(cl_uint{h})(maskActive)(rect));

    KernelEntry& xyzScope = in.kernel(KernelId::accumulateXyzScope);
    if (xyzScope.kernel() == nullptr) {
        return missingKernel("Missing render kernel xyz scope");
    }
    noteArgs(ArgSetter(xyzScope.kernel)(rgba)(in.m_xyzAcc)(cl_uint{w})(cl_uint{h})(maskActive)(rect)(cl_uint{space}));

    KernelEntry& diamondScope = in.kernel(KernelId::accumulateDiamondScope);
    if (diamondScope.kernel() == nullptr) {
        return missingKernel("Missing render kernel dia scope");
    }
    noteArgs(ArgSetter(diamondScope.kernel)(rgba)(in.m_diamondAcc)(cl_uint{w})(cl_uint{h})(maskActive)(rect));
    t.accumulateScopes = {&uvScope, &xyzScope, &diamondScope};

    KernelEntry& createScopes = in.kernel(KernelId::createScopeImages);
    if (createScopes.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    t.createScopes = &createScopes;
    noteArgs(ArgSetter(createScopes.kernel)(in.m_uvAcc)(in.m_xyzAcc)(in.m_diamondAcc)(scopeImages[0])(scopeImages[1])(
        scopeImages[2])(cl_uint{w})(cl_float{gain}));

    KernelEntry& applyLut = in.kernel(KernelId::applyLut);
    if (applyLut.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    t.applyLut = &applyLut;
    // The looks draw on a copy of the picture.
    t.composite = in.sharedOr(plan.compositeInPlace, in.m_composite, kReadWrite, pixels * 4, dst.img_rgba);
    const cl::Buffer& composite = t.composite;
    noteArgs(ArgSetter(applyLut.kernel)(cl_uint{w})(cl_uint{h})(composite).buffer(in.m_lut)(cl_uint{in.m_lutSize})(
        cl_float{in.m_lutIntensity.load()}));

    KernelEntry& applyPeaking = in.kernel(KernelId::applyFocusPeaking);
    t.applyPeaking = &applyPeaking;
    if (plan.peaking) {
        if (applyPeaking.kernel() == nullptr) {
            return missingKernel("Missing render kernel");
        }
        const cl_uint color = cl_uint{peaking.color.red} | cl_uint{peaking.color.green} << 8
                              | cl_uint{peaking.color.blue} << 16 | cl_uint{peaking.color.alpha} << 24;
        noteArgs(ArgSetter(applyPeaking.kernel)(cl_uint{w})(cl_uint{h})(in.m_yuv)(composite)(falseColorImage)(cl_float{
            peaking.threshold})(color)(cl_int{peaking.edgeDetectionMethod})(cl_float{peaking.gain}));
    }

    KernelEntry& applyZebra = in.kernel(KernelId::applyZebra);
    t.applyZebra = &applyZebra;
    if (plan.zebra) {
        if (applyZebra.kernel() == nullptr) {
            return missingKernel("Missing render kernel");
        }
        noteArgs(ArgSetter(applyZebra.kernel)(cl_uint{w})(cl_uint{h})(in.m_yuv)(composite)(cl_float{zebra.threshold}));
    }

    KernelEntry& falseColor = in.kernel(KernelId::createFalseColor);
    if (falseColor.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    t.falseColor = &falseColor;
    std::unique_lock falseColorLock(in.m_falseColorLock);
    noteArgs(ArgSetter(falseColor.kernel)(cl_uint{w})(cl_uint{h})(in.m_yuv)(rgba).buffer(in.m_falseColorMap)(
        cl_uint{in.m_falseColorCount})(falseColorImage));
    if (argError != CL_SUCCESS) {
        logClError(argError, __LINE__);
        return qrw_rocl_res_cl_error;
    }
    if (plan.sourceStaged) {
        std::memcpy(in.m_stagingSource.host(), srcData, static_cast<size_t>(sourceBytes));
        t.frame = in.m_stagingSource.host();
    }
    // Where the read-backs land: the caller's memory, or staging memory that
    // is copied into the caller's as each read completes.
    DstPointers readInto = dst;
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        if (plan.imageStaged[i]) {
            readInto.*renderImages[i].member = in.m_stagingImages[i].host();
        }
    }
    // Each staged image whose read-back completed reaches the caller, on
    // every outcome, as a read straight into the caller's memory would have;
    // its own event decides, not a queue's finish. The copies run on this
    // thread while the device still reads back the images after them.
    t.readBacksEnqueued = [&](const std::array<cl::Event, kRenderImageCount>& reads) {
        for (size_t i = 0; i < kRenderImageCount; ++i) {
            const cl::Event& read = reads[i];
            if (!plan.imageStaged[i] || read() == nullptr) {
                continue;
            }
            if (in.m_commands->wait({read}) == CL_SUCCESS && in.m_commands->status(read) == CL_COMPLETE) {
                std::memcpy(dst.*renderImages[i].member, in.m_stagingImages[i].host(),
                            static_cast<size_t>(renderImages[i].bytes(w, h)));
            }
        }
    };
    return executeRenderPlan(in, plan, t, readInto, clock);
}

cl_int RendererInstance::convertIntoRgba()
{
    RendererInstance& in = *this;
    if (!in.m_rgbaBehind) {
        return CL_SUCCESS;
    }
    KernelEntry& convert = in.kernel(convertKernelFor(in.m_pixelFormat));
    if (convert.kernel() == nullptr) {
        return CL_INVALID_KERNEL;
    }
    const ArgSetter args =
        convertArgs(convert.kernel, in.m_source, in.m_rgba, in.m_yuv, in.m_width, in.m_height, in.m_convertedSpace);
    if (args.error() != CL_SUCCESS) {
        return args.error();
    }
    RenderCommands& commands = *in.m_commands;
    cl::Event converted;
    cl_int err = commands.run(in.m_queueKernels, convert.kernel, convertRange(in.m_width, in.m_height), cl::NullRange,
                              {}, &converted);
    if (err == CL_SUCCESS) {
        err = commands.flush(in.m_queueKernels);
    }
    if (err == CL_SUCCESS) {
        err = commands.finish(in.m_queueKernels);
    }
    // The finish alone does not say the convert ran (see RenderCommands::wait).
    if (converted() != nullptr) {
        const cl_int waited = commands.wait({converted});
        const cl_int status = commands.status(converted);
        if (err == CL_SUCCESS) {
            err = status != CL_COMPLETE ? status : waited;
        }
    }
    if (err == CL_SUCCESS) {
        in.m_rgbaBehind = false;
    }
    return err;
}

cl_int RendererInstance::readPixel(const cl::Buffer& from, uint64_t offset, size_t bytes, uint8_t* to)
{
    RenderCommands& commands = *m_commands;
    cl::Event read;
    cl_int err = commands.readAt(m_queueTransfer, from, static_cast<size_t>(offset), bytes, to, {}, &read);
    if (err == CL_SUCCESS) {
        err = commands.flush(m_queueTransfer);
    }
    // Waited on whatever happened, so nothing writes the caller's bytes later.
    if (read() != nullptr) {
        const cl_int waited = commands.wait({read});
        const cl_int status = commands.status(read);
        if (err == CL_SUCCESS) {
            err = status != CL_COMPLETE ? status : waited;
        }
    }
    return err;
}

} // namespace qrw::renderer
