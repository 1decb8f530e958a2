#include "render_pipeline.h"

#include "log_messages.h"
#include "pixel_decode.h"
#include "render_commands.h"
#include "render_stage_clock.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace qrw::renderer {

float waveformGain(uint32_t height)
{
    return 1080.0f / static_cast<float>(height) * 8.0f + 1.0f;
}

namespace {

// Makes `buffer` anew; a buffer that cannot be made is left none so that it
// is never handed to a kernel, and the next render tries again. One larger
// than the device allocates is never asked for: drivers differ in how they
// refuse it, and some only fail at the first use.
bool makeBuffer(RendererInstance& in, cl::Buffer& buffer, const char* name, cl_mem_flags flags, uint64_t bytes,
                int line)
{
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
void dropFrameBuffers(RendererInstance& in)
{
    for (cl::Buffer* b : {&in.m_source, &in.m_rgba, &in.m_yuv, &in.m_falseColorImage, &in.m_composite}) {
        *b = cl::Buffer();
    }
    in.m_rgbaBehind = false;
}

constexpr cl_mem_flags readOnly = CL_MEM_READ_ONLY | CL_MEM_HOST_WRITE_ONLY;
constexpr cl_mem_flags readWrite = CL_MEM_READ_WRITE | CL_MEM_HOST_READ_ONLY;
constexpr cl_mem_flags writeOnly = CL_MEM_WRITE_ONLY | CL_MEM_HOST_READ_ONLY;

bool makeFrameBuffers(RendererInstance& in, uint64_t sourceBytes, bool makeSource, bool sameSize)
{
    const uint64_t pixels = uint64_t{in.m_width} * in.m_height;
    bool ok = true;
    const auto frameBuffer = [&](cl::Buffer& b, const char* name, cl_mem_flags flags, uint64_t bytes, bool make) {
        if (ok && make) {
            ok = makeBuffer(in, b, name, flags, bytes, __LINE__);
        }
    };
    frameBuffer(in.m_source, "source", readOnly, sourceBytes, makeSource);
    frameBuffer(in.m_rgba, "rgba", readWrite, pixels * 4, !sameSize || in.m_rgba() == nullptr);
    frameBuffer(in.m_yuv, "yuv", readWrite, pixels * 3, !sameSize || in.m_yuv() == nullptr);
    frameBuffer(in.m_falseColorImage, "false colour", writeOnly, pixels * 4,
                !sameSize || in.m_falseColorImage() == nullptr);
    frameBuffer(in.m_composite, "composite", readWrite, pixels * 4, !sameSize || in.m_composite() == nullptr);
    for (cl::Buffer* b : {&in.m_wfLuma, &in.m_wfRgb, &in.m_wfRgbParade, &in.m_wfRgbBlacks, &in.m_wfYuvParade}) {
        frameBuffer(*b, "waveform image", writeOnly, waveformImageBytes, (*b)() == nullptr);
    }
    for (cl::Buffer* b : {&in.m_scVector, &in.m_scChroma, &in.m_scDiamond}) {
        frameBuffer(*b, "scope image", writeOnly, scopeImageBytes, (*b)() == nullptr);
    }
    for (cl::Buffer* b : {&in.m_wfAccA, &in.m_wfAccB}) {
        frameBuffer(*b, "waveform accumulator", CL_MEM_READ_WRITE, waveformAccumulatorBytes, (*b)() == nullptr);
    }
    for (cl::Buffer* b : {&in.m_uvAcc, &in.m_xyzAcc, &in.m_diamondAcc}) {
        frameBuffer(*b, "scope accumulator", CL_MEM_READ_WRITE, scopeAccumulatorBytes, (*b)() == nullptr);
    }
    if (!ok) {
        // The size is already recorded, so buffers left from an older size
        // would pass for this one at the next render: all are made again.
        dropFrameBuffers(in);
    }
    return ok;
}

// On a CPU device the device reads and writes the caller's memory in place
// where it starts on the device's base alignment (the kernels' vector
// accesses rely on it): the convert reads the caller's frame and the images
// are drawn straight into the caller's buffers, through buffers made over
// that memory for this render. The upload and the read-backs stay: moving
// such a buffer from or to the very memory it was made over only makes that
// memory current, which PoCL does without a copy. Elsewhere, and where such
// a buffer cannot be made, the instance's own buffer is used and copied.
cl::Buffer inPlaceOr(RendererInstance& in, const cl::Buffer& own, cl_mem_flags flags, uint64_t bytes,
                     const void* caller)
{
    const auto at = reinterpret_cast<uintptr_t>(caller);
    if (!in.m_cpuDevice || caller == nullptr || in.m_baseAlignment == 0 || at % in.m_baseAlignment != 0) {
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

size_t roundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Frame-sized global sizes are rounded up to whole groups of a common shape:
// a frame of awkward (prime) size would otherwise leave a driver that needs
// uniform groups (OpenCL 1.2) only groups of a few items. Every kernel skips
// the items past its frame.
constexpr size_t lineGroupItems = 256;
constexpr size_t tileAcross = 16;
constexpr size_t tileDown = 8;

cl::NDRange tiledRange(size_t across, size_t down)
{
    return cl::NDRange(roundUp(across, tileAcross), roundUp(down, tileDown));
}

cl::NDRange convertRange(uint32_t w, uint32_t h)
{
    return cl::NDRange(roundUp(static_cast<size_t>(uint64_t{w} * h), lineGroupItems));
}

uint32_t missingKernel(const char* message)
{
    logErrorText(message);
    return qrw_rocl_res_kernel_not_found;
}

size_t largestDivisorAtMost(size_t n, size_t limit)
{
    for (size_t d = std::min(n, limit); d > 1; --d) {
        if (n % d == 0) {
            return d;
        }
    }
    return 1;
}

// create_false_color gets groups of whole stretches of a few rows that
// divide its global size exactly; sizes too awkward for such a group leave
// the choice to the device. Its CPU shape shares one table of the 256 luma
// codes among many groups of any size.
cl::NDRange falseColorGroup(const cl::NDRange& global, size_t kernelLimit, const std::array<size_t, 3>& extent)
{
    constexpr size_t rowItems = 256;
    constexpr size_t groupItems = 1024;
    const size_t limit = std::min(groupItems, kernelLimit);
    const size_t across = largestDivisorAtMost(global[0], std::min({rowItems, limit, extent[0]}));
    const size_t down = largestDivisorAtMost(global[1], std::min(extent[1], std::max<size_t>(1, limit / across)));
    if (across * down < rowItems) {
        return cl::NullRange;
    }
    return cl::NDRange(across, down);
}

// Collects the first enqueue failure; once one failed nothing more is enqueued.
class Enqueuer {
public:
    bool failed() const { return m_failed; }

    // Runs one enqueue unless an earlier one failed; on failure logs the
    // OpenCL error and the command's message.
    template <typename Enqueue>
    void operator()(fmt::format_string<int32_t> message, int line, Enqueue&& enqueue)
    {
        if (m_failed) {
            return;
        }
        const cl_int err = enqueue();
        if (err != CL_SUCCESS) {
            m_failed = true;
            logClError(err, line);
            logErrorMessage(formatWithCode(message, err));
        }
    }

private:
    bool m_failed = false;
};

std::vector<cl::Event> join(std::initializer_list<const cl::Event*> events, const std::vector<cl::Event>& more = {})
{
    std::vector<cl::Event> out;
    for (const cl::Event* e : events) {
        if ((*e)() != nullptr) {
            out.push_back(*e);
        }
    }
    for (const cl::Event& e : more) {
        out.push_back(e);
    }
    return out;
}

} // namespace

uint32_t renderPipeline(RendererInstance& in, const uint8_t* srcData, FrameSize size, uint32_t pixelFormat,
                        const DstPointers& dst, uint32_t colorSpace, const MaskParams& mask,
                        const PeakingParams& peaking, const ZebraParams& zebra)
{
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
                dropFrameBuffers(in);
            }
        }
    } const dropWhenDone{in, uint64_t{w} * h > in.m_keptFramePixels};
    if (!makeFrameBuffers(in, sourceBytes, makeSource, sameSize)) {
        return qrw_rocl_res_cl_error;
    }
    const uint64_t pixels = uint64_t{w} * h;
    const float gain = waveformGain(h);
    const cl_uchar maskActive = mask.active != 0 ? 1 : 0;
    const MaskRect rect{mask.left, mask.top, mask.width, mask.height};
    const bool peakingOn = peaking.enabled != 0;
    const bool zebraOn = zebra.enabled != 0;
    const cl::Buffer source = inPlaceOr(in, in.m_source, readOnly, sourceBytes, srcData);
    const cl::Buffer falseColorImage = inPlaceOr(in, in.m_falseColorImage, writeOnly, pixels * 4, dst.img_false_color);
    const cl::Buffer waveformImages[5] = {
        inPlaceOr(in, in.m_wfLuma, writeOnly, waveformImageBytes, dst.wf_luma),
        inPlaceOr(in, in.m_wfRgb, writeOnly, waveformImageBytes, dst.wf_rgb),
        inPlaceOr(in, in.m_wfRgbParade, writeOnly, waveformImageBytes, dst.wf_rgb_parade),
        inPlaceOr(in, in.m_wfRgbBlacks, writeOnly, waveformImageBytes, dst.wf_rgb_blacks),
        inPlaceOr(in, in.m_wfYuvParade, writeOnly, waveformImageBytes, dst.wf_yuv_parade)};
    const cl::Buffer scopeImages[3] = {inPlaceOr(in, in.m_scVector, writeOnly, scopeImageBytes, dst.sc_vector),
                                       inPlaceOr(in, in.m_scChroma, writeOnly, scopeImageBytes, dst.sc_chroma),
                                       inPlaceOr(in, in.m_scDiamond, writeOnly, scopeImageBytes, dst.sc_diamond)};

    std::unique_lock lutLock(in.m_lutLock);
    // The looks draw on a copy of the picture; without one, the picture is
    // read straight from `rgba`, which saves the frame's copy.
    const bool lutOn = in.m_lutEnabled.load() && in.m_lut() != nullptr;
    const bool pictureFromRgba = in.m_leanCommands && !lutOn && !peakingOn && !zebraOn;
    // A CPU device then also draws the picture straight into the caller's
    // buffer and saves its read-back, where the frame was uploaded into the
    // instance's own source buffer: a pixel read converts that source into
    // `rgba` again.
    const cl::Buffer rgba = pictureFromRgba && source() == in.m_source()
                                ? inPlaceOr(in, in.m_rgba, readWrite, pixels * 4, dst.img_rgba)
                                : in.m_rgba;
    in.m_rgbaBehind = rgba() != in.m_rgba();
    in.m_convertedSpace = space;

    // Every argument is set before anything is enqueued.
    cl_int argError = CL_SUCCESS;
    const auto noteArgs = [&](const ArgSetter& args) {
        if (argError == CL_SUCCESS) {
            argError = args.error();
        }
    };
    KernelEntry& convert = in.kernel(convertKernelFor(pixelFormat));
    if (convert.kernel() == nullptr) {
        return missingKernel("No kernel found for the specified format");
    }
    noteArgs(convertArgs(convert.kernel, source, rgba, in.m_yuv, w, h, space));

    KernelEntry& accumulateWaveforms = in.kernel(KernelId::accumulateWaveforms);
    if (accumulateWaveforms.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    noteArgs(ArgSetter(accumulateWaveforms.kernel)(rgba)(in.m_yuv)(in.m_wfAccA)(in.m_wfAccB)(cl_uint{w})(cl_uint{h})(
        maskActive)(rect));

    KernelEntry& createWaveforms = in.kernel(KernelId::createWaveformImages);
    if (createWaveforms.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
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

    KernelEntry& createScopes = in.kernel(KernelId::createScopeImages);
    if (createScopes.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    noteArgs(ArgSetter(createScopes.kernel)(in.m_uvAcc)(in.m_xyzAcc)(in.m_diamondAcc)(scopeImages[0])(scopeImages[1])(
        scopeImages[2])(cl_uint{w})(cl_float{gain}));

    KernelEntry& applyLut = in.kernel(KernelId::applyLut);
    if (applyLut.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    const cl::Buffer composite =
        pictureFromRgba ? in.m_composite : inPlaceOr(in, in.m_composite, readWrite, pixels * 4, dst.img_rgba);
    noteArgs(ArgSetter(applyLut.kernel)(cl_uint{w})(cl_uint{h})(composite).buffer(in.m_lut)(cl_uint{in.m_lutSize})(
        cl_float{in.m_lutIntensity.load()}));

    KernelEntry& applyPeaking = in.kernel(KernelId::applyFocusPeaking);
    if (peakingOn) {
        if (applyPeaking.kernel() == nullptr) {
            return missingKernel("Missing render kernel");
        }
        const cl_uint color = cl_uint{peaking.color.red} | cl_uint{peaking.color.green} << 8
                              | cl_uint{peaking.color.blue} << 16 | cl_uint{peaking.color.alpha} << 24;
        noteArgs(ArgSetter(applyPeaking.kernel)(cl_uint{w})(cl_uint{h})(in.m_yuv)(composite)(falseColorImage)(cl_float{
            peaking.threshold})(color)(cl_int{peaking.edgeDetectionMethod})(cl_float{peaking.gain}));
    }

    KernelEntry& applyZebra = in.kernel(KernelId::applyZebra);
    if (zebraOn) {
        if (applyZebra.kernel() == nullptr) {
            return missingKernel("Missing render kernel");
        }
        noteArgs(ArgSetter(applyZebra.kernel)(cl_uint{w})(cl_uint{h})(in.m_yuv)(composite)(cl_float{zebra.threshold}));
    }

    KernelEntry& falseColor = in.kernel(KernelId::createFalseColor);
    if (falseColor.kernel() == nullptr) {
        return missingKernel("Missing render kernel");
    }
    std::unique_lock falseColorLock(in.m_falseColorLock);
    noteArgs(ArgSetter(falseColor.kernel)(cl_uint{w})(cl_uint{h})(in.m_yuv)(rgba).buffer(in.m_falseColorMap)(
        cl_uint{in.m_falseColorCount})(falseColorImage));
    if (argError != CL_SUCCESS) {
        logClError(argError, __LINE__);
        return qrw_rocl_res_cl_error;
    }

    cl::CommandQueue& kq = in.m_queueKernels;
    cl::CommandQueue& tq = in.m_queueTransfer;
    RenderCommands& commands = *in.m_commands;
    const std::vector<cl::Event> none;
    Enqueuer enqueue;

    cl::Event written;
    enqueue("Error writing to src buffer: {}", __LINE__,
            [&] { return commands.write(tq, source, static_cast<size_t>(sourceBytes), srcData, none, &written); });
    cl::Event filled[5];
    const std::pair<cl::Buffer*, uint64_t> accumulators[5] = {{&in.m_wfAccA, waveformAccumulatorBytes},
                                                              {&in.m_wfAccB, waveformAccumulatorBytes},
                                                              {&in.m_uvAcc, scopeAccumulatorBytes},
                                                              {&in.m_xyzAcc, scopeAccumulatorBytes},
                                                              {&in.m_diamondAcc, scopeAccumulatorBytes}};
    // Both waveform kernels need whole groups of one column of rows. A device
    // or kernel that cannot hold one gets no waveform command at all (no
    // driver is left to judge a group it cannot run), but every other image
    // of the frame is still made; the render then answers as for a failed
    // enqueue, and says why once for the instance.
    const cl::NDRange waveformGroup(1, waveformGroupRows);
    const bool accumulateFits = in.fitsGroup(KernelId::accumulateWaveforms, waveformGroup);
    const bool waveformsRun = accumulateFits && in.fitsGroup(KernelId::createWaveformImages, waveformGroup);
    if (!waveformsRun && !in.m_waveformGroupReported) {
        in.m_waveformGroupReported = true;
        logClError(CL_INVALID_WORK_GROUP_SIZE, __LINE__);
        logErrorMessage(
            accumulateFits
                ? formatWithCode("Error executing create waveform images kernel: {}", CL_INVALID_WORK_GROUP_SIZE)
                : formatWithCode("Error executing accumulate waveforms kernel: {}", CL_INVALID_WORK_GROUP_SIZE));
    }
    // The scope kernels run only for the scopes asked for, and only the
    // accumulators that a kernel of this frame counts into are cleared (the
    // images of the others are made from stale counts but never read back).
    const bool counted[5] = {waveformsRun, waveformsRun, dst.sc_vector != nullptr, dst.sc_chroma != nullptr,
                             dst.sc_diamond != nullptr};
    for (int i = 0; i < 5; ++i) {
        if (in.m_leanCommands && !counted[i]) {
            continue;
        }
        enqueue("Error filling buffer: {}", __LINE__, [&] {
            return commands.fillZero(tq, *accumulators[i].first, static_cast<size_t>(accumulators[i].second), {},
                                     &filled[i]);
        });
    }

    // Drivers may hold a queue's commands until it is flushed: each queue is
    // flushed before the other queue's commands wait on what it holds.
    const auto flushTransfers = [&](int line) {
        enqueue("Error flushing the transfer queue: {}", line, [&] { return commands.flush(tq); });
    };
    const auto flushKernels = [&](int line) {
        enqueue("Error flushing the kernel queue: {}", line, [&] { return commands.flush(kq); });
    };
    flushTransfers(__LINE__);

    cl::Event converted;
    enqueue("Error executing kernel convert kernel: {}", __LINE__, [&] {
        const std::vector<cl::Event> wait = join({&written});
        return commands.run(kq, convert.kernel, convertRange(w, h), cl::NullRange, wait, &converted);
    });
    flushKernels(__LINE__);
    cl::Event copied;
    if (!pictureFromRgba) {
        enqueue("Error copying RGBA data to composite buffer: {}", __LINE__, [&] {
            const std::vector<cl::Event> wait = join({&converted});
            return commands.copy(tq, rgba, composite, static_cast<size_t>(pixels * 4), wait, &copied);
        });
        flushTransfers(__LINE__);
    }

    const cl::NDRange frameRange = tiledRange(w, h);
    std::vector<cl::Event> lookEvents;
    const auto look = [&](fmt::format_string<int32_t> message, int line, cl::Kernel& kernel) {
        enqueue(message, line, [&] {
            const std::vector<cl::Event> wait = join({&copied}, lookEvents);
            cl::Event done;
            const cl_int err = commands.run(kq, kernel, frameRange, cl::NullRange, wait, &done);
            if (err == CL_SUCCESS) {
                lookEvents.push_back(done);
            }
            return err;
        });
    };
    if (lutOn) {
        look("Error executing apply LUT kernel: {}", __LINE__, applyLut.kernel);
    }
    if (peakingOn) {
        look("Error executing apply focus peaking kernel: {}", __LINE__, applyPeaking.kernel);
    }
    if (zebraOn) {
        look("Error executing apply zebra kernel: {}", __LINE__, applyZebra.kernel);
    }

    cl::Event falseColored;
    enqueue("Error executing create false color kernel: {}", __LINE__, [&] {
        const std::vector<cl::Event> wait = join({&converted});
        return commands.run(kq, falseColor.kernel, frameRange,
                            falseColorGroup(frameRange, falseColor.maxGroupItems, in.m_maxGroupExtent), wait,
                            &falseColored);
    });
    cl::Event accumulated;
    cl::Event waveforms;
    if (waveformsRun) {
        enqueue("Error executing accumulate waveforms kernel: {}", __LINE__, [&] {
            const std::vector<cl::Event> wait = join({&converted, &filled[0], &filled[1]});
            const cl::NDRange global(std::max<size_t>(w, waveformWidth), roundUp(h, waveformGroupRows));
            return commands.run(kq, accumulateWaveforms.kernel, global, waveformGroup, wait, &accumulated);
        });
        enqueue("Error executing create waveform images kernel: {}", __LINE__, [&] {
            const std::vector<cl::Event> wait = join({&accumulated});
            return commands.run(kq, createWaveforms.kernel, cl::NDRange(waveformWidth, waveformHeight), waveformGroup,
                                wait, &waveforms);
        });
    }

    std::vector<cl::Event> scopeEvents;
    const cl::NDRange scopeRange = tiledRange(std::max<size_t>(w, scopeSize), std::max<size_t>(h, scopeSize));
    const auto scope = [&](fmt::format_string<int32_t> message, int line, cl::Kernel& kernel, const cl::Event& fill) {
        enqueue(message, line, [&] {
            const std::vector<cl::Event> wait = join({&converted, &fill});
            cl::Event done;
            const cl_int err = commands.run(kq, kernel, scopeRange, cl::NullRange, wait, &done);
            if (err == CL_SUCCESS) {
                scopeEvents.push_back(done);
            }
            return err;
        });
    };
    if (dst.sc_vector != nullptr) {
        scope("Error executing accumulate uv scope kernel: {}", __LINE__, uvScope.kernel, filled[2]);
    }
    if (dst.sc_chroma != nullptr) {
        scope("Error executing accumulate xyz scope kernel: {}", __LINE__, xyzScope.kernel, filled[3]);
    }
    if (dst.sc_diamond != nullptr) {
        scope("Error executing accumulate dia scope kernel: {}", __LINE__, diamondScope.kernel, filled[4]);
    }
    cl::Event scopes;
    enqueue("Error executing create scopes kernel: {}", __LINE__, [&] {
        // It reads all three accumulators, the unrequested ones too: their
        // clears on the transfer queue must be done first.
        const std::vector<cl::Event> wait = join({&filled[2], &filled[3], &filled[4]}, scopeEvents);
        return commands.run(kq, createScopes.kernel, cl::NDRange(scopeSize, scopeSize), cl::NullRange, wait, &scopes);
    });

    flushKernels(__LINE__);

    std::vector<cl::Event> reads;
    const auto readBack = [&](fmt::format_string<int32_t> message, int line, const cl::Buffer& b, uint64_t bytes,
                              uint8_t* target, const std::vector<cl::Event>& wait) {
        if (target != nullptr) {
            enqueue(message, line, [&] {
                cl::Event done;
                const cl_int err = commands.read(tq, b, static_cast<size_t>(bytes), target, wait, &done);
                if (err == CL_SUCCESS) {
                    reads.push_back(done);
                }
                return err;
            });
        }
    };
    if (pictureFromRgba) {
        readBack("Error reading from rgba buffer: {}", __LINE__, rgba, pixels * 4, dst.img_rgba, join({&converted}));
    } else {
        readBack("Error reading from rgba buffer: {}", __LINE__, composite, pixels * 4, dst.img_rgba,
                 join({&copied}, lookEvents));
    }
    readBack("Error reading from false color buffer: {}", __LINE__, falseColorImage, pixels * 4, dst.img_false_color,
             join({&falseColored}));
    if (waveformsRun) {
        const std::vector<cl::Event> afterWaveforms = join({&waveforms});
        readBack("Error reading from wf luma buffer: {}", __LINE__, waveformImages[0], waveformImageBytes, dst.wf_luma,
                 afterWaveforms);
        readBack("Error reading from wf rgb buffer: {}", __LINE__, waveformImages[1], waveformImageBytes, dst.wf_rgb,
                 afterWaveforms);
        readBack("Error reading from wf rgb parade buffer: {}", __LINE__, waveformImages[2], waveformImageBytes,
                 dst.wf_rgb_parade, afterWaveforms);
        readBack("Error reading from wf rgb blacks buffer: {}", __LINE__, waveformImages[3], waveformImageBytes,
                 dst.wf_rgb_blacks, afterWaveforms);
        readBack("Error reading from wf yuv parade buffer: {}", __LINE__, waveformImages[4], waveformImageBytes,
                 dst.wf_yuv_parade, afterWaveforms);
    }
    const std::vector<cl::Event> afterScopes = join({&scopes});
    readBack("Error reading from sc vector buffer: {}", __LINE__, scopeImages[0], scopeImageBytes, dst.sc_vector,
             afterScopes);
    readBack("Error reading from sc chroma buffer: {}", __LINE__, scopeImages[1], scopeImageBytes, dst.sc_chroma,
             afterScopes);
    readBack("Error reading from sc diamond buffer: {}", __LINE__, scopeImages[2], scopeImageBytes, dst.sc_diamond,
             afterScopes);

    if (clock.active()) {
        clock.watch(RenderStage::upload, {written});
        clock.watch(RenderStage::clear, std::vector<cl::Event>(filled, filled + 5));
        clock.watch(RenderStage::convert, {converted});
        clock.watch(RenderStage::copy, {copied});
        clock.watch(RenderStage::falseColor, {falseColored});
        clock.watch(RenderStage::waveformAccumulate, {accumulated});
        clock.watch(RenderStage::waveformImages, {waveforms});
        clock.watch(RenderStage::scopeAccumulate, scopeEvents);
        clock.watch(RenderStage::scopeImages, {scopes});
    }

    flushTransfers(__LINE__);
    // After a failure the queues may hold commands that were never flushed,
    // and each queue's may wait on the other's: both are flushed before the
    // waits (a failure here shows again in the finish).
    if (enqueue.failed()) {
        commands.flush(tq);
        commands.flush(kq);
    }

    // Both queues are finished: afterwards nothing reads src_data or writes a
    // caller's buffer, whatever happened above, and no kernel is left running
    // (PoCL builds a kernel's group code when it first runs, and a process that
    // ends meanwhile crashes in that build).
    const cl_int kernelsFinished = commands.finish(kq);
    const cl_int transfersFinished = commands.finish(tq);
    clock.finish();
    if (enqueue.failed()) {
        return qrw_rocl_res_cl_error;
    }
    // A command that was enqueued can still fail on the device.
    const auto failedOnDevice = [&](fmt::format_string<int32_t> message, int line, cl_int err) {
        logClError(err, line);
        logErrorMessage(formatWithCode(message, err));
        return qrw_rocl_res_cl_error;
    };
    if (kernelsFinished != CL_SUCCESS) {
        return failedOnDevice("Error finishing the kernel queue: {}", __LINE__, kernelsFinished);
    }
    if (transfersFinished != CL_SUCCESS) {
        return failedOnDevice("Error finishing the transfer queue: {}", __LINE__, transfersFinished);
    }
    std::vector<const cl::Event*> issued = {&written,     &converted, &copied, &falseColored,
                                            &accumulated, &waveforms, &scopes};
    for (const cl::Event& e : filled)
        issued.push_back(&e);
    for (const std::vector<cl::Event>* list : {&lookEvents, &scopeEvents, &reads}) {
        for (const cl::Event& e : *list)
            issued.push_back(&e);
    }
    for (const cl::Event* e : issued) {
        if ((*e)() == nullptr) {
            continue;
        }
        const cl_int status = commands.status(*e);
        if (status < 0) {
            return failedOnDevice("Error executing render command: {}", __LINE__, status);
        }
    }
    return waveformsRun ? qrw_rocl_res_ok : qrw_rocl_res_cl_error;
}

cl_int convertIntoRgba(RendererInstance& in)
{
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
    cl_int err = in.m_queueKernels.enqueueNDRangeKernel(convert.kernel, cl::NullRange,
                                                        convertRange(in.m_width, in.m_height), cl::NullRange);
    if (err == CL_SUCCESS) {
        err = in.m_queueKernels.finish();
    }
    if (err == CL_SUCCESS) {
        in.m_rgbaBehind = false;
    }
    return err;
}

} // namespace qrw::renderer
