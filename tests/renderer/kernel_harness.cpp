/*
 * Runs the kernels of one OpenCL program on a real device and hands their results back as plain
 * byte and counter vectors. A single lazily built instance owns the device, context, queue and
 * program in its State, and the methods that run kernels borrow that State. Such a method copies
 * its inputs into fresh buffers, binds arguments by position, waits for the kernel to finish and
 * reads the outputs back, so calls share no buffers. Kernel names, argument order and argument
 * sizes are matched at run time, so this code and the kernel source have to change together.
 * OpenCL errors during set-up become a null instance plus a reason text; later ones reach the
 * caller as cl::Error.
 */
#include "renderer/kernel_harness.h"
#include "command_queue.h"
#include "device_type.h"
#include "kernel_group_size.h"
#include "program_build_lock.h"

// The OpenCL C++ header reads these macros, so they must come before its include. The exceptions
// switch matters most: most calls below ignore return codes and rely on cl::Error being thrown.
#define CL_HPP_TARGET_OPENCL_VERSION 300
#define CL_HPP_MINIMUM_OPENCL_VERSION 200
#define CL_HPP_ENABLE_EXCEPTIONS
#include <CL/opencl.hpp>

#include "kernel_shape.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

#ifndef QRW_KERNEL_SOURCE_PATH
#error "QRW_KERNEL_SOURCE_PATH must name the kernel source"
#endif

namespace qrw::reference {

namespace {

// Written only by the one-time set-up in shared(), and left empty when that succeeds.
std::string g_why;

// Only the exact text 1 counts; an unset variable, or a word such as true, leaves CPU devices
// refused.
bool acceptCpu()
{
    const char* v = std::getenv("QRW_RENDERER_ACCEPT_CPU");
    return v && std::string(v) == "1";
}

// The first GPU found on any platform wins at once. The first CPU is merely remembered, so a GPU
// on a later platform still beats a CPU on an earlier one, and the CPU is used only when the
// search ends without a GPU and acceptCpu() agrees.
std::optional<cl::Device> pickDevice()
{
    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    std::optional<cl::Device> cpu;
    for (const cl::Platform& p : platforms) {
        std::vector<cl::Device> devices;
        try {
            // A platform that fails to list its devices is skipped, so one broken driver does not
            // end the search.
            p.getDevices(CL_DEVICE_TYPE_ALL, &devices);
        } catch (const cl::Error&) {
            continue;
        }
        for (const cl::Device& d : devices) {
            if (qrw::renderer::isGpuDevice(d.getInfo<CL_DEVICE_TYPE>())) {
                return d;
            }
            if (!cpu && qrw::renderer::isCpuDevice(d.getInfo<CL_DEVICE_TYPE>())) {
                cpu = d;
            }
        }
    }
    return acceptCpu() ? cpu : std::nullopt;
}

// The shape's options as the renderer passes them, then any that
// QRW_KERNEL_TEST_BUILD_OPTIONS adds (relaxed maths, for one), so the tests
// can pin that the outputs do not hang on the compiler's rounding.
std::string buildOptions(qrw::renderer::KernelShape shape)
{
    std::string options = qrw::renderer::kernelBuildOptions(shape);
    // The leading space keeps the first extra option from fusing with the last one of the shape.
    if (const char* extra = std::getenv("QRW_KERNEL_TEST_BUILD_OPTIONS")) {
        options += std::string(" ") + extra;
    }
    return options;
}

// Passed by value as one kernel argument. OpenCL compares the argument's size with the kernel's
// parameter, so padding or a fifth field would make setArg fail.
struct Rect16 {
    cl_int left, top, width, height;
};
static_assert(sizeof(Rect16) == 16);

Rect16 rectOf(const MaskRect& m)
{
    return {m.left, m.top, m.width, m.height};
}

// OpenCL does not allow bool as a kernel parameter, so the flag travels as one byte.
cl_uchar activeOf(const MaskRect& m)
{
    return m.active ? 1 : 0;
}

} // namespace

// The handles and the buffer and kernel helpers that the harness methods share. The helpers need
// context, queue and program to be set, which shared() does before it hands out a harness.
struct KernelHarness::State {
    cl::Device device;
    cl::Context context;
    cl::CommandQueue queue;
    cl::Program program;
    qrw::renderer::KernelShape shape = qrw::renderer::KernelShape::cpu;

    // At least 4 bytes (no buffer may be empty), of which only the data's
    // own are copied: tiny frames are smaller than that.
    cl::Buffer input(const void* data, std::size_t bytes, cl_mem_flags flags)
    {
        cl::Buffer b(context, flags, std::max<std::size_t>(bytes, 4));
        // The write blocks, so the caller may change or free its data on return. An empty source
        // is skipped because its pointer may be null. A 1x1 frame's 3 YUV bytes go into a 4-byte
        // buffer whose last byte stays unset.
        if (bytes > 0) {
            queue.enqueueWriteBuffer(b, CL_TRUE, 0, bytes, data);
        }
        return b;
    }
    // A std::vector matches this template exactly, so it is preferred to the span overload and
    // gets a read-write buffer, which the kernels that change an image in place need.
    template <typename T>
    cl::Buffer input(const std::vector<T>& data)
    {
        return input(data.data(), data.size() * sizeof(T), CL_MEM_READ_WRITE);
    }
    cl::Buffer input(std::span<const std::uint8_t> data) { return input(data.data(), data.size(), CL_MEM_READ_ONLY); }
    // The fill pattern is 4 bytes wide, so the size must be a multiple of 4. The fill is not
    // waited for; zeroing before the kernel starts relies on the queue running its commands in
    // order.
    cl::Buffer zeroed(std::size_t bytes)
    {
        cl::Buffer b(context, CL_MEM_READ_WRITE, bytes);
        queue.enqueueFillBuffer(b, cl_uint{0}, 0, bytes);
        return b;
    }
    // The count is in elements of T, not bytes. The read blocks, so the vector is complete on
    // return.
    template <typename T>
    std::vector<T> read(const cl::Buffer& b, std::size_t count)
    {
        std::vector<T> out(count);
        queue.enqueueReadBuffer(b, CL_TRUE, 0, count * sizeof(T), out.data());
        return out;
    }
    // A null local range leaves the group size to the OpenCL runtime. Waiting for the queue here
    // means that errors in timing cannot arise from reading outputs too early.
    void run(cl::Kernel& k, const cl::NDRange& global, const cl::NDRange& local = cl::NullRange)
    {
        queue.enqueueNDRangeKernel(k, cl::NullRange, global, local);
        queue.finish();
    }
    // The named kernel with its leading arguments set, in order.
    template <typename... Args>
    cl::Kernel kernel(const char* name, const Args&... args)
    {
        cl::Kernel k(program, name);
        // The comma fold evaluates left to right, so the first value lands at index 0, the next at
        // 1. Each value is passed with its own size, which is why callers spell out cl_uint or
        // cl_float.
        cl_uint index = 0;
        (k.setArg(index++, args), ...);
        return k;
    }
    // Runs one of the square scopes' accumulators, whose arguments are the
    // frame's buffers, the counters, the frame size and the mask, then the
    // colour space where the kernel takes one.
    Counters countSquareScope(const char* name, std::initializer_list<cl::Buffer> frame, std::uint32_t w,
                              std::uint32_t h, const MaskRect& mask, std::optional<std::uint32_t> cs = {});
};

KernelHarness::KernelHarness(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Defined here because State is a complete type only from this file's definition on, and the
// unique_ptr needs that to delete it.
KernelHarness::~KernelHarness() = default;

// Useful once shared() has returned null; before the first call it is empty.
const std::string& KernelHarness::why()
{
    return g_why;
}

bool KernelHarness::gpuShape() const
{
    return m_state->shape == qrw::renderer::KernelShape::gpu;
}

// No arguments are bound, since the kernel is only queried and not run. The required group size
// comes back as three zeros for a kernel that declares none.
KernelNeeds KernelHarness::needs(const char* kernelName)
{
    cl::Kernel k = m_state->kernel(kernelName);
    const cl::Device& d = m_state->device;
    const cl::detail::size_t_array required = k.getWorkGroupInfo<CL_KERNEL_COMPILE_WORK_GROUP_SIZE>(d);
    return {qrw::renderer::kernelGroupItems(k(), d(), d.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>()),
            {required[0], required[1], required[2]},
            k.getWorkGroupInfo<CL_KERNEL_LOCAL_MEM_SIZE>(d),
            k.getWorkGroupInfo<CL_KERNEL_PRIVATE_MEM_SIZE>(d)};
}

// The static initialiser runs once, so a failed set-up is remembered too: later calls return the
// same null without trying again. The pointer is borrowed; the harness lives until the program
// exits.
KernelHarness* KernelHarness::shared()
{
    static std::unique_ptr<KernelHarness> harness = []() -> std::unique_ptr<KernelHarness> {
        try {
            const auto device = pickDevice();
            if (!device) {
                g_why = "no OpenCL device (set QRW_RENDERER_ACCEPT_CPU=1 for a CPU device)";
                return nullptr;
            }
            std::ifstream file(QRW_KERNEL_SOURCE_PATH);
            std::stringstream text;
            text << file.rdbuf();
            // A file that cannot be opened does not throw but leaves the text empty, so this one
            // test covers both a missing and an empty source.
            if (text.str().empty()) {
                g_why = std::string("kernel source missing: ") + QRW_KERNEL_SOURCE_PATH;
                return nullptr;
            }
            auto s = std::make_unique<State>();
            s->device = *device;
            s->context = cl::Context(s->device);
            // As the library makes its queues: a 1.2 platform has no 2.0 entry point.
            cl_int err = CL_SUCCESS;
            const cl_command_queue queue = qrw::renderer::createCommandQueue(
                s->context(), s->device(), 0,
                qrw::renderer::queueEntryPointFor(qrw::renderer::platformVersionOf(s->device())), &err);
            // This call reports failure through err instead of throwing, so it is turned into a
            // cl::Error for the outer handler to record.
            if (queue == nullptr) {
                throw cl::Error(err, "clCreateCommandQueue");
            }
            // The wrapper takes over the existing reference without adding one, so it alone
            // releases the queue.
            s->queue = cl::CommandQueue(queue);
            s->program = cl::Program(s->context, text.str());
            // Must be set before the build, whose options are derived from it.
            s->shape = qrw::renderer::kernelShapeFor(s->device.getInfo<CL_DEVICE_TYPE>(),
                                                     std::getenv(qrw::renderer::kernelShapeVariable));
            try {
                // Held to the end of the try block, so it covers the build; unwinding has already
                // destroyed it when the handler below reads the log.
                const qrw::renderer::ProgramBuildLock oneBuildAtATime;
                s->program.build({s->device}, buildOptions(s->shape).c_str());
            } catch (const cl::Error&) {
                // Handled apart from other OpenCL errors so that the reason can carry the
                // compiler's log.
                g_why = "kernel build failed:\n" + s->program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(s->device);
                return nullptr;
            }
            return std::unique_ptr<KernelHarness>(new KernelHarness(std::move(s)));
        } catch (const cl::Error& e) {
            g_why = std::string("OpenCL error ") + e.what() + " " + std::to_string(e.err());
            return nullptr;
        }
    }();
    return harness.get();
}

namespace {

// There is no default label, so a compiler that checks enum switches can point out a format added
// without a kernel.
const char* convertKernelName(PixelFormat f)
{
    switch (f) {
    case PixelFormat::rgba8888:
        return "convert_rgba_8888_to_rgba_yuv";
    case PixelFormat::bgra8888:
        return "convert_bgra_8888_to_rgba_yuv";
    case PixelFormat::argb8888:
        return "convert_argb_8888_to_rgba_yuv";
    case PixelFormat::bgrx8888:
        return "convert_bgrx_8888_to_rgba_yuv";
    case PixelFormat::bgr888InverseY:
        return "convert_bgr_888_inv_y_to_rgba_yuv";
    case PixelFormat::rgb888:
        return "convert_rgb_888_to_rgba_yuv";
    case PixelFormat::uyvy422:
        return "convert_uyvy_422_to_rgba_yuv";
    case PixelFormat::yuyv422:
        return "convert_yuyv_422_to_rgba_yuv";
    case PixelFormat::nv12:
        return "convert_nv12_to_rgba_yuv";
    case PixelFormat::uyvy10bit422:
        return "convert_y210le_to_rgba_yuv";
    }
    return "";
}

// Relies on integer division, with m above zero: 1080 and 256 give 1335 / 256 = 5, hence 1280,
// while 512 stays 512.
std::size_t roundUp(std::size_t v, std::size_t m)
{
    return (v + m - 1) / m * m;
}

// A scope accumulator holds four histograms (rows spread over them); the
// references count into one.
constexpr std::size_t scopeCopies = 4;

// Copy c starts at c * kScopeCounters, so counter i is the sum of four entries that lie
// kScopeCounters apart. The input must hold all four copies.
Counters sumCopies(const Counters& all)
{
    Counters sum(kScopeCounters);
    for (std::size_t c = 0; c < scopeCopies; ++c) {
        for (std::size_t i = 0; i < kScopeCounters; ++i) {
            sum[i] += all[c * kScopeCounters + i];
        }
    }
    return sum;
}

// Puts the counts into the first copy and leaves the other three zero, so the sum over the copies
// equals the single histogram.
Counters asCopies(const Counters& one)
{
    Counters all(kScopeCounters * scopeCopies);
    std::copy(one.begin(), one.end(), all.begin());
    return all;
}

} // namespace

// Runs one work item per pixel and returns 4 RGBA and 3 YUV bytes for each. The source length is
// not compared with w and h, so the caller must supply a whole frame. A group of 0 lets the
// runtime choose; another value should divide the pixel count, unless the program is built to
// allow uneven groups.
Converted KernelHarness::convert(PixelFormat format, std::span<const std::uint8_t> source, std::uint32_t w,
                                 std::uint32_t h, std::uint32_t cs, std::size_t group)
{
    State& s = *m_state;
    const std::size_t pixels = std::size_t{w} * h;
    cl::Buffer src = s.input(source);
    cl::Buffer rgba(s.context, CL_MEM_READ_WRITE, pixels * 4);
    cl::Buffer yuv(s.context, CL_MEM_READ_WRITE, pixels * 3);
    cl::Kernel k = s.kernel(convertKernelName(format), src, rgba, yuv, cl_uint{w}, cl_uint{h}, cl_uint{cs});
    s.run(k, cl::NDRange(pixels), group == 0 ? cl::NullRange : cl::NDRange(group));
    return {s.read<std::uint8_t>(rgba, pixels * 4), s.read<std::uint8_t>(yuv, pixels * 3)};
}

WaveformAccumulators KernelHarness::accumulateWaveforms(const Converted& f, std::uint32_t w, std::uint32_t h,
                                                        const MaskRect& mask, std::uint32_t counted)
{
    State& s = *m_state;
    cl::Buffer rgba = s.input(f.rgba);
    cl::Buffer yuv = s.input(f.yuv);
    cl::Buffer a = s.zeroed(kWaveformCounters * 4);
    cl::Buffer b = s.zeroed(kWaveformCounters * 4);
    cl::Kernel k = s.kernel("accumulate_waveforms", rgba, yuv, a, b, cl_uint{w}, cl_uint{h}, activeOf(mask),
                            rectOf(mask), cl_uint{counted});
    // Each group is a column of 256 rows, so the height is rounded up to whole groups: 1080 rows
    // become 1280, or 5 groups. The range can thus exceed the frame in both directions, while the
    // kernel receives the real w and h as arguments.
    s.run(k, cl::NDRange(std::max<std::size_t>(w, kWaveformW), roundUp(h, 256)), cl::NDRange(1, 256));
    return {s.read<std::uint32_t>(a, kWaveformCounters), s.read<std::uint32_t>(b, kWaveformCounters)};
}

WaveformImages KernelHarness::createWaveformImages(const WaveformAccumulators& acc, std::uint32_t frameWidth,
                                                   std::uint32_t cs, float gain)
{
    State& s = *m_state;
    const std::size_t bytes = std::size_t{kWaveformW} * kWaveformH * 4;
    cl::Buffer a = s.input(acc.rgb);
    cl::Buffer b = s.input(acc.yuv);
    std::array<cl::Buffer, waveformImageCount> out;
    cl::Kernel k = s.kernel("create_waveform_images", a, b);
    for (int i = 0; i < waveformImageCount; ++i) {
        out[i] = cl::Buffer(s.context, CL_MEM_WRITE_ONLY, bytes);
        // The outputs start at index 2 and the frame width sits at 7, so this numbering fits
        // exactly five images. The array also keeps the buffers alive, as binding one to a kernel
        // does not retain it.
        k.setArg(2 + i, out[i]);
    }
    k.setArg(7, cl_uint{frameWidth});
    k.setArg(8, cl_uint{cs});
    k.setArg(9, cl_float{gain});
    s.run(k, cl::NDRange(kWaveformW, kWaveformH), cl::NDRange(1, 256));
    WaveformImages images;
    for (int i = 0; i < waveformImageCount; ++i) {
        images[i] = s.read<std::uint8_t>(out[i], bytes);
    }
    return images;
}

Counters KernelHarness::State::countSquareScope(const char* name, std::initializer_list<cl::Buffer> frame,
                                                std::uint32_t w, std::uint32_t h, const MaskRect& mask,
                                                std::optional<std::uint32_t> cs)
{
    // The 16 is four histogram copies times 4 bytes per counter, so it must change together with
    // scopeCopies.
    cl::Buffer acc = zeroed(kScopeCounters * 16);
    cl::Kernel k = kernel(name);
    cl_uint arg = 0;
    for (const cl::Buffer& buffer : frame) {
        k.setArg(arg++, buffer);
    }
    k.setArg(arg++, acc);
    k.setArg(arg++, cl_uint{w});
    k.setArg(arg++, cl_uint{h});
    k.setArg(arg++, activeOf(mask));
    k.setArg(arg++, rectOf(mask));
    // Bound only for a kernel that has this parameter; setting an index past the last one is an
    // OpenCL error and would throw.
    if (cs) {
        k.setArg(arg, cl_uint{*cs});
    }
    // The range covers the larger of frame and scope in each direction, so a frame smaller than
    // the scope still gets kScopeN by kScopeN items.
    run(k, cl::NDRange(std::max<std::size_t>(w, kScopeN), std::max<std::size_t>(h, kScopeN)));
    return sumCopies(read<std::uint32_t>(acc, kScopeCounters * scopeCopies));
}

Counters KernelHarness::accumulateUvScope(const Converted& f, std::uint32_t w, std::uint32_t h, const MaskRect& mask)
{
    State& s = *m_state;
    // The temporary buffers live until the whole call ends, and the kernel has finished by then.
    return s.countSquareScope("accumulate_uv_scope", {s.input(f.rgba), s.input(f.yuv)}, w, h, mask);
}

Counters KernelHarness::accumulateXyzScope(const Converted& f, std::uint32_t w, std::uint32_t h, const MaskRect& mask,
                                           std::uint32_t cs)
{
    State& s = *m_state;
    return s.countSquareScope("accumulate_xyz_scope", {s.input(f.rgba)}, w, h, mask, cs);
}

Counters KernelHarness::accumulateDiamondScope(const Converted& f, std::uint32_t w, std::uint32_t h,
                                               const MaskRect& mask)
{
    State& s = *m_state;
    return s.countSquareScope("accumulate_diamond_scope", {s.input(f.rgba)}, w, h, mask);
}

ScopeImages KernelHarness::createScopeImages(const Counters& uv, const Counters& xyz, const Counters& diamond,
                                             std::uint32_t frameWidth, float gain)
{
    State& s = *m_state;
    const std::size_t bytes = kScopeCounters * 4;
    cl::Buffer in[3] = {s.input(asCopies(uv)), s.input(asCopies(xyz)), s.input(asCopies(diamond))};
    std::array<cl::Buffer, scopeImageCount> out;
    cl::Kernel k = s.kernel("create_scope_images");
    // Input i goes to index i and its image to 3 + i, filling 0 to 5 ahead of the width at 6. This
    // holds for exactly three scopes.
    for (int i = 0; i < scopeImageCount; ++i) {
        out[i] = cl::Buffer(s.context, CL_MEM_WRITE_ONLY, bytes);
        k.setArg(i, in[i]);
        k.setArg(3 + i, out[i]);
    }
    k.setArg(6, cl_uint{frameWidth});
    k.setArg(7, cl_float{gain});
    s.run(k, cl::NDRange(kScopeN, kScopeN));
    ScopeImages images;
    for (int i = 0; i < scopeImageCount; ++i) {
        images[i] = s.read<std::uint8_t>(out[i], bytes);
    }
    return images;
}

Bytes KernelHarness::applyLut(const Bytes& composite, std::uint32_t w, std::uint32_t h, std::span<const float> lut,
                              std::uint32_t size, float intensity)
{
    State& s = *m_state;
    cl::Buffer image = s.input(composite);
    // The span overload of input() takes bytes only, so the floats are copied into a vector to
    // reach the template.
    std::vector<float> table(lut.begin(), lut.end());
    cl::Buffer lutBuffer = s.input(table);
    cl::Kernel k = s.kernel("apply_lut", cl_uint{w}, cl_uint{h}, image, lutBuffer, cl_uint{size}, cl_float{intensity});
    s.run(k, cl::NDRange(w, h));
    // The kernel works on the buffer's copy, so the caller's composite is unchanged and the result
    // has its length.
    return s.read<std::uint8_t>(image, composite.size());
}

Bytes KernelHarness::applyFocusPeaking(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h,
                                       float threshold, std::array<std::uint8_t, 4> color, std::int32_t method,
                                       float gain)
{
    State& s = *m_state;
    cl::Buffer luma = s.input(yuv);
    cl::Buffer image = s.input(composite);
    // Bound because the kernel has a parameter for it; its contents are not read back.
    cl::Buffer falseColor(s.context, CL_MEM_WRITE_ONLY, std::size_t{w} * h * 4);
    cl::Kernel k =
        s.kernel("apply_focus_peaking", cl_uint{w}, cl_uint{h}, luma, image, falseColor, cl_float{threshold});
    // Packs the first component into the lowest byte: {255, 128, 0, 255} becomes 0xFF0080FF.
    // Widening before the shift matters, because a byte promotes to signed int and 255 << 24 would
    // not fit.
    k.setArg(6, cl_uint{color[0] | std::uint32_t{color[1]} << 8 | std::uint32_t{color[2]} << 16
                        | std::uint32_t{color[3]} << 24});
    k.setArg(7, cl_int{method});
    k.setArg(8, cl_float{gain});
    s.run(k, cl::NDRange(w, h));
    return s.read<std::uint8_t>(image, composite.size());
}

Bytes KernelHarness::applyZebra(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h,
                                float threshold)
{
    State& s = *m_state;
    cl::Buffer luma = s.input(yuv);
    cl::Buffer image = s.input(composite);
    cl::Kernel k = s.kernel("apply_zebra", cl_uint{w}, cl_uint{h}, luma, image, cl_float{threshold});
    s.run(k, cl::NDRange(w, h));
    // The length read back follows the composite passed in, not w and h, so the two should agree.
    return s.read<std::uint8_t>(image, composite.size());
}

Bytes KernelHarness::createFalseColor(const Bytes& yuv, const Bytes& rgba, std::uint32_t w, std::uint32_t h,
                                      std::span<const FalseColorStop> stops, std::array<std::size_t, 2> group)
{
    State& s = *m_state;
    cl::Buffer luma = s.input(yuv);
    cl::Buffer picture = s.input(rgba);
    cl::Buffer out(s.context, CL_MEM_WRITE_ONLY, std::size_t{w} * h * 4);
    cl::Kernel k = s.kernel("create_false_color", cl_uint{w}, cl_uint{h}, luma, picture);
    // Declared outside the branch so that the buffer survives until the run; the kernel argument
    // holds no reference of its own.
    std::optional<cl::Buffer> map;
    if (stops.empty()) {
        // A null value with the size of a buffer handle binds a null pointer, and the count of 0
        // at index 5 goes with it.
        k.setArg(4, sizeof(cl_mem), nullptr); // no table
    } else {
        std::vector<FalseColorStop> copy(stops.begin(), stops.end());
        map = s.input(copy);
        k.setArg(4, *map);
    }
    k.setArg(5, cl_uint(stops.size()));
    k.setArg(6, out);
    // Only the first entry decides: 0 leaves the choice to the runtime and ignores the second, so
    // a caller that sets the first must set both.
    s.run(k, cl::NDRange(w, h), group[0] == 0 ? cl::NullRange : cl::NDRange(group[0], group[1]));
    return s.read<std::uint8_t>(out, std::size_t{w} * h * 4);
}

} // namespace qrw::reference
