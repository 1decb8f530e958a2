// The render pipeline, the table uploads and the pixel read-back through the
// exports, on the process's device (a CPU device with
// QRW_RENDERER_ACCEPT_CPU=1). Each test uses its own renderer id, so the
// instances of one test never carry state into another. Every render goes
// through commands that submit only what a flush submits, as GPU drivers do.

#include "renderer_instance_probe.h"
#include "qrw_renderer_opencl.h"

#include "command_queue.h"
#include "device_manager.h"
#include "pixel_decode.h"
#include "render_commands.h"
#include "renderer/failing_render_commands.h"
#include "renderer/guarded_bytes.h"
#include "renderer/image_compare.h"
#include "renderer/kernel_reference.h"
#include "renderer/lazy_render_commands.h"
#include "renderer/log_capture.h"
#include "renderer/nv12_rounding_sizes.h"
#include "renderer/temp_working_folder.h"
#include "renderer_instance.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qrw::renderer {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::LogCapture;

// One waveform image is 580 columns by 256 rows of four bytes, 593,920 bytes, whatever the frame's
// size. A destination smaller than this would be overrun by the read-back, even for a frame of one
// pixel.
constexpr size_t waveformBytes = 580 * 256 * 4;
// One scope image is 256 x 256 pixels of four bytes, 262,144 bytes, and like the waveforms it does
// not shrink or grow with the frame.
constexpr size_t scopeBytes = 256 * 256 * 4;

// Asks through the same export a host would use, so the answer reflects the process's real device
// choice and not a state set up by the test.
bool haveDevice()
{
    return GetSelectedDevice() != nullptr;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would run on without a device. It belongs at the top of a
// test body, before the first instance is asked for.
#define REQUIRE_DEVICE()                                                                                               \
    if (!haveDevice())                                                                                                 \
    GTEST_SKIP() << "no OpenCL device selected"

// The same seed gives the same bytes on each run and platform, because the C++ standard fixes the
// output sequence of mt19937. Tests therefore use different seeds where two frames must differ,
// for instance to tell a stale image from a fresh one.
Bytes randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) {
        // Keeps the low eight bits of each 32-bit draw. A standard distribution is avoided by
        // this, whose results may differ between library implementations.
        v = static_cast<uint8_t>(rng());
    }
    return b;
}

// Destinations for one frame; unwanted images stay null.
struct Destinations {
    // An empty vector means the image is not wanted. Tests drop a single image by calling clear()
    // on its vector after construction, and pointers() turns that into a null destination.
    Bytes picture, falseColor;
    std::array<Bytes, 5> waveforms;
    std::array<Bytes, 3> scopes;

    // The picture is allocated in both modes because a render without it is refused with 7. The
    // fill value 0xAB marks bytes nobody wrote, which lets tests prove that a refused or failed
    // render left the caller's memory alone.
    Destinations(uint32_t w, uint32_t h, bool everything) : picture(size_t{w} * h * 4, 0xAB)
    {
        if (everything) {
            falseColor.assign(size_t{w} * h * 4, 0xAB);
            for (Bytes& b : waveforms)
                b.assign(waveformBytes, 0xAB);
            for (Bytes& b : scopes)
                b.assign(scopeBytes, 0xAB);
        }
    }
    // In the order of DstPointers.
    std::array<Bytes*, 10> all()
    {
        // The positions matter to the callers: renderPlaced passes them to its offset function,
        // and a test that places alternate buffers relies on the picture being 0 and therefore
        // even. A reordering here must follow DstPointers, or images land in each other's memory.
        return {&picture,      &falseColor,   &waveforms[0], &waveforms[1], &waveforms[2],
                &waveforms[3], &waveforms[4], &scopes[0],    &scopes[1],    &scopes[2]};
    }
    // The pointers refer straight into the vectors, so they hold only as long as this object lives
    // and no vector is resized or assigned anew.
    DstPointers pointers()
    {
        std::array<uint8_t*, 10> at{};
        const std::array<Bytes*, 10> buffers = all();
        // The emptiness test is needed because data() of a cleared vector may still return its
        // old, non-null storage. Passing that on would ask for an image the test meant to leave
        // out.
        for (size_t i = 0; i < at.size(); ++i)
            at[i] = buffers[i]->empty() ? nullptr : buffers[i]->data();
        return {at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7], at[8], at[9]};
    }
};

// A copy of `content` that starts `offset` bytes past a page boundary: at
// offset 0 it lies on any device's base alignment, at 16 (still the
// alignment malloc gives) on none a CPU device uses in place.
class PlacedBytes {
public:
    static constexpr size_t page = 4096;

    // The extra page and offset leave room for the worst case, where the start moves forward by a
    // full page plus the offset. The content then ends exactly at the end of the allocation.
    PlacedBytes(const Bytes& content, size_t offset) : m_storage(new uint8_t[content.size() + page + offset])
    {
        const auto base = reinterpret_cast<uintptr_t>(m_storage.get());
        // Moves to the next page boundary and then past it by the offset. With a base 16 bytes
        // into a page and offset 16, the step is 4080 + 16 = 4096, which lands 16 bytes past a
        // boundary. A base already on a boundary moves on by a whole page.
        m_at = m_storage.get() + (page - base % page) % page + offset;
        std::copy(content.begin(), content.end(), m_at);
        m_size = content.size();
    }
    uint8_t* data() { return m_at; }
    // Returns a copy, so the images can be taken out after a render while the placed memory itself
    // goes away with this object.
    Bytes bytes() const { return Bytes(m_at, m_at + m_size); }

private:
    std::unique_ptr<uint8_t[]> m_storage;
    uint8_t* m_at = nullptr;
    size_t m_size = 0;
};

// The value-initialised members are all zero, so a default Looks has peaking and zebra switched
// off and a test sets just the fields it needs.
struct Looks {
    PeakingParams peaking{};
    ZebraParams zebra{};
};

// How renderFrame reaches the device: through lazy commands, or straight
// through the commands installed (a finish that fails must be called, which
// the lazy finish is not once a flush submitted its queue's commands).
enum class Driver { lazy, installed };

// RenderPipeline through the instance's commands wrapped in lazy ones (once
// per commands installed); fails the test where a lazy driver would hang,
// where the render left commands that no flush submitted, or where it
// returned before its commands ended (trusting a finish).
uint32_t renderFrame(uint8_t id, const uint8_t* source, FrameSize size, uint32_t format, const DstPointers& dst,
                     uint32_t colorSpace, const MaskParams& mask, const PeakingParams& peaking,
                     const ZebraParams& zebra, Driver driver = Driver::lazy)
{
    // Stays null when the instance could not be made or when the installed commands are to be used
    // directly. The checks after the render are then skipped, and the caller sees the plain result
    // of the export.
    testing::LazyRenderCommands* lazy = nullptr;
    const auto in = DeviceManager::instance().getRenderer(id).instance;
    if (in && driver == Driver::lazy) {
        // The cast tells whether an earlier render already wrapped the commands. Wrapping twice
        // would stack one lazy layer on another, while a test that has installed new commands
        // since then gets a new wrapper here.
        lazy = dynamic_cast<testing::LazyRenderCommands*>(probe(*in).m_commands.get());
        if (lazy == nullptr) {
            // The wrapper takes ownership of the installed commands without copying them. A raw
            // pointer that a test kept to its own commands, to read their counters after the
            // render, therefore stays valid until the test replaces m_commands.
            auto wrapped = std::make_unique<testing::LazyRenderCommands>(std::move(probe(*in).m_commands));
            lazy = wrapped.get();
            probe(*in).m_commands = std::move(wrapped);
        }
    }
    // The render goes through the public export and so finds the wrapped commands by the renderer
    // id. The wrapping must be finished before this call, since moving the old commands out leaves
    // the instance without commands for a moment.
    const uint32_t result = RenderPipeline(id, source, size, format, dst, colorSpace, mask, peaking, zebra);
    if (lazy != nullptr) {
        // These checks come after the export has returned, because what they look for is the state
        // the caller would be left with. They use non-fatal failures, so the render's own result
        // still reaches the test.
        for (const std::string& fault : lazy->takeFaults())
            ADD_FAILURE() << fault;
        for (const std::string& command : lazy->unfinished())
            ADD_FAILURE() << command << " had not ended when the render returned";
        // The number of held commands must be zero: a command that still waits for a flush at this
        // point could later read or write memory the caller has already freed.
        EXPECT_EQ(lazy->releaseHeld(), 0) << "commands left unflushed when the render returned";
    }
    return result;
}

// The short form for tests that need neither a mask nor special placement of memory. The images
// land directly in the vectors of `d`, whose alignment is whatever the allocator gave them.
uint32_t render(uint8_t id, const Bytes& source, uint32_t w, uint32_t h, uint32_t format, Destinations& d,
                Looks looks = {}, uint32_t colorSpace = 0)
{
    return renderFrame(id, source.data(), {w, h}, format, d.pointers(), colorSpace, MaskParams{}, looks.peaking,
                       looks.zebra);
}

// render() from and into caller memory placed at `offsetOf(i)` (the source
// as i = 10); `d` receives the images.
template <typename OffsetOf>
uint32_t renderPlaced(uint8_t id, const Bytes& source, uint32_t w, uint32_t h, uint32_t format, Destinations& d,
                      Looks looks, OffsetOf offsetOf, Driver driver = Driver::lazy)
{
    // Index 10 follows the ten destinations 0 to 9, so one offset function can describe the
    // placement of the whole frame, source included.
    PlacedBytes placedSource(source, offsetOf(10));
    // The optionals are needed because PlacedBytes has no default constructor, and an empty one
    // stands for an unwanted image. The vector is never resized after this, so the addresses
    // collected below stay good.
    std::vector<std::optional<PlacedBytes>> placed(10);
    std::array<uint8_t*, 10> at{};
    const std::array<Bytes*, 10> buffers = d.all();
    for (size_t i = 0; i < placed.size(); ++i) {
        if (!buffers[i]->empty()) {
            // The destination's current bytes are copied into the placed memory as well. The 0xAB
            // marks thus survive the round trip, and a test still sees which images the render did
            // not write.
            placed[i].emplace(*buffers[i], offsetOf(i));
            at[i] = placed[i]->data();
        }
    }
    const DstPointers dst{at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7], at[8], at[9]};
    const uint32_t result =
        renderFrame(id, placedSource.data(), {w, h}, format, dst, 0, MaskParams{}, looks.peaking, looks.zebra, driver);
    // The copy back does not depend on the result: after a failed render the tests compare exactly
    // what the caller's memory holds, finished images and untouched ones alike.
    for (size_t i = 0; i < placed.size(); ++i) {
        if (placed[i])
            *buffers[i] = placed[i]->bytes();
    }
    return result;
}

// Looks the instance up and makes it when needed, so tests can prepare its fields before the first
// render. The returned pointer shares ownership and keeps the instance alive, which matters to a
// test that expects the old one to go.
std::shared_ptr<RendererInstance> instanceOf(uint8_t id)
{
    return DeviceManager::instance().getRenderer(id).instance;
}

// The null check comes first because the size of a buffer that was not made cannot be queried.
// Reporting it as 0 lets a size comparison fail with plain numbers.
size_t bufferBytes(const cl::Buffer& b)
{
    return b() == nullptr ? 0 : b.getInfo<CL_MEM_SIZE>();
}

// Walks one instance through changes of format and of size and compares buffer handles before and
// after. The source buffer follows the byte count, the frame buffers follow width and height, and
// the accumulators and scope images follow neither.
TEST(RenderPipeline, remakesOnlyTheBuffersTheFrameChanges)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 40;
    struct Step {
        uint32_t w, h, format;
        size_t sourceBytes;
        bool newSource, newFrameBuffers;
    };
    // The two flags say what must be remade compared with the row before. For 721 pixels in the
    // packed 10-bit format a row takes (721 + 47) / 48 = 16 blocks of 128 bytes, so 480 rows need
    // 983,040 bytes. The first row's flags are not checked, as there is nothing to compare with.
    const Step steps[] = {
        {1920, 1080, qrw_rocl_pixfmt_bgra_8888, 8'294'400, true, true},
        {1920, 1080, qrw_rocl_pixfmt_bgra_8888, 8'294'400, false, false},
        {1920, 1080, qrw_rocl_pixfmt_nv12, 3'110'400, true, false},
        {1920, 1080, qrw_rocl_pixfmt_uyvy_10bit_422, 5'529'600, true, false},
        {721, 480, qrw_rocl_pixfmt_uyvy_10bit_422, 16 * 480 * 128, true, true},
        {721, 480, qrw_rocl_pixfmt_rgb_888, 721 * 480 * 3, true, false},
    };
    std::shared_ptr<RendererInstance> in;
    // Holds references to the buffers of the first frame for the whole test, for the same reason
    // as the copies below: a released handle could come back for a new buffer and hide a remake.
    std::vector<cl::Buffer> fixed;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h << " format " << s.format);
        const Bytes source(s.sourceBytes, 100);
        Destinations d(s.w, s.h, false);
        // Held copies keep the old handles alive, so a new buffer cannot reuse one.
        std::vector<cl::Buffer> before;
        // Empty on the first step, since no instance has been looked up yet. The order is the
        // source first and then the four frame buffers, which is why the loop further down
        // compares entry i with entry i + 1 here.
        if (in) {
            before = {probe(*in).m_source, probe(*in).m_rgba, probe(*in).m_yuv, probe(*in).m_composite,
                      probe(*in).m_falseColorImage};
        }
        ASSERT_EQ(render(id, source, s.w, s.h, s.format, d), 0u);
        in = instanceOf(id);
        EXPECT_EQ(bufferBytes(probe(*in).m_source), s.sourceBytes);
        EXPECT_EQ(bufferBytes(probe(*in).m_rgba), size_t{s.w} * s.h * 4);
        EXPECT_EQ(bufferBytes(probe(*in).m_yuv), size_t{s.w} * s.h * 3);
        if (!before.empty()) {
            EXPECT_EQ(probe(*in).m_source() != before[0](), s.newSource);
            const cl::Buffer* now[] = {&probe(*in).m_rgba, &probe(*in).m_yuv, &probe(*in).m_composite,
                                       &probe(*in).m_falseColorImage};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ((*now[i])() != before[i + 1](), s.newFrameBuffers) << "frame buffer " << i;
            }
        }
        const std::vector<cl::Buffer> nowFixed = {
            probe(*in).m_wfAccA,     probe(*in).m_wfAccB, probe(*in).m_uvAcc,       probe(*in).m_xyzAcc,
            probe(*in).m_diamondAcc, probe(*in).m_wfLuma, probe(*in).m_wfYuvParade, probe(*in).m_scVector};
        if (fixed.empty()) {
            fixed = nowFixed;
            // The waveform accumulator has 580 x 256 bins of 12 bytes, 1,781,760 in all, and the
            // scope accumulator 256 x 256 bins of 16 bytes, 1,048,576 in all.
            EXPECT_EQ(bufferBytes(probe(*in).m_wfAccA), 1'781'760u);
            EXPECT_EQ(bufferBytes(probe(*in).m_uvAcc), 1'048'576u);
            EXPECT_EQ(bufferBytes(probe(*in).m_wfLuma), waveformBytes);
            EXPECT_EQ(bufferBytes(probe(*in).m_scVector), scopeBytes);
        }
        for (size_t i = 0; i < fixed.size(); ++i) {
            EXPECT_EQ(nowFixed[i](), fixed[i]()) << "fixed buffer " << i << " was remade";
        }
    }
}

// A buffer that cannot be made for a new size leaves no buffer of the old
// size behind: the next render of that size (recorded already) makes them all.
TEST(RenderPipeline, aFailedBufferOfANewSizeIsMadeAgainByTheNextRender)
{
    REQUIRE_DEVICE();
    struct Case {
        const char* buffer;
        uint8_t id;
        // The plan counts creations from the moment its commands are installed. The buffers of
        // fixed size were already made by the first render, so the numbers here cover only what
        // the new frame size needs.
        int creation; // index among the creations of the second render
    };
    // Number 3 is left out, so the composite follows the YUV buffer at 4. A change in the order in
    // which the render makes its buffers has to be carried over to these numbers.
    const Case cases[] = {{"source", 60, 0}, {"rgba", 61, 1}, {"yuv", 62, 2}, {"composite", 63, 4}};
    const uint32_t w = 96, h = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        const Bytes small(64 * 64 * 4, 30);
        Destinations first(64, 64, true);
        // This first render at 64 x 64 leaves the instance with a full set of buffers of the old
        // size, the state in which a half-finished change of size could leave a wrong buffer in
        // use.
        ASSERT_EQ(render(c.id, small, 64, 64, qrw_rocl_pixfmt_bgra_8888, first), 0u);
        const auto in = instanceOf(c.id);

        testing::FailingRenderCommands::Plan plan;
        plan.buffer = c.creation;
        plan.code = CL_INVALID_BUFFER_SIZE;
        probe(*in).m_commands = std::make_unique<testing::FailingRenderCommands>(plan);
        const Bytes bgra(size_t{w} * h * 4, 40);
        Destinations failed(w, h, true);
        {
            LogCapture log;
            // The failed render answers 2, and by then the instance has taken note of the 96 x 80
            // size. The next render of that size therefore sees no change of size and must notice
            // the absent buffers by themselves.
            EXPECT_EQ(render(c.id, bgra, w, h, qrw_rocl_pixfmt_bgra_8888, failed), 2u);
            const auto errors = LogCapture::texts(qrw_com_log_level_error);
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().find("[-61] CL_INVALID_BUFFER_SIZE"), std::string::npos) << errors.front();
        }

        probe(*in).m_commands = std::make_unique<RenderCommands>();
        // Changing the format together with the retry makes the source size differ too: NV12 at 96
        // x 80 takes 11,520 bytes where the BGRA frame took 30,720. A source buffer kept from the
        // failed attempt would show in the size check.
        const Bytes nv12 = randomBytes(frameByteCount(qrw_rocl_pixfmt_nv12, w, h), 5);
        Destinations d(w, h, true);
        ASSERT_EQ(render(c.id, nv12, w, h, qrw_rocl_pixfmt_nv12, d), 0u);
        EXPECT_EQ(bufferBytes(probe(*in).m_source), frameByteCount(qrw_rocl_pixfmt_nv12, w, h));
        EXPECT_EQ(bufferBytes(probe(*in).m_rgba), size_t{w} * h * 4);
        EXPECT_EQ(bufferBytes(probe(*in).m_yuv), size_t{w} * h * 3);
        EXPECT_EQ(bufferBytes(probe(*in).m_composite), size_t{w} * h * 4);
        EXPECT_EQ(bufferBytes(probe(*in).m_falseColorImage), size_t{w} * h * 4);
        Bytes expected(size_t{w} * h * 4);
        // A thumbnail of the frame's own size is a plain conversion on the CPU, which makes it an
        // independent reference for the picture. A difference of one code is accepted here.
        ASSERT_EQ(RenderThumbnail(nv12.data(), {w, h}, expected.data(), {w, h}, qrw_rocl_pixfmt_nv12, 0), 0u);
        size_t off = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            off += std::abs(int{expected[i]} - int{d.picture[i]}) > 1;
        EXPECT_EQ(off, 0u) << "bytes of the picture unlike the thumbnail";
    }
}

TEST(FrameByteCount, isExactInSixtyFourBitsForEveryFormat)
{
    struct Case {
        uint32_t format, w, h;
        uint64_t bytes;
    };
    // The counts can be checked by hand. For NV12 at 1921 x 1081 the product is 2,076,601 pixels,
    // and (3 x 2,076,601 + 1) / 2 gives 3,114,902. An unknown format such as 0 counts no bytes.
    const Case cases[] = {
        {qrw_rocl_pixfmt_nv12, 1920, 1080, 3'110'400},
        {qrw_rocl_pixfmt_nv12, 1921, 1081, 3'114'902},
        // Single precision gives one byte more for these.
        {qrw_rocl_pixfmt_nv12, 3346, 3345, 16'788'555},
        {qrw_rocl_pixfmt_nv12, 2734, 4095, 16'793'595},
        {qrw_rocl_pixfmt_uyvy_10bit_422, 1920, 1080, 5'529'600},
        // w + 47 would wrap in 32 bits.
        {qrw_rocl_pixfmt_uyvy_10bit_422, 4'294'967'295u, 1, 11'453'246'208},
        {qrw_rocl_pixfmt_rgba_8888, 65'536, 65'536, 17'179'869'184},
        {0, 16, 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameByteCount(c.format, c.w, c.h), c.bytes) << c.format << " " << c.w << "x" << c.h;
    }
}

// The source upload reads the frame's exact bytes and not one more.
TEST(RenderPipeline, nv12UploadsNoByteBeyondTheExactCount)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 64;
    for (const auto size : testing::kNv12RoundingSizes) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        // Both sizes need more than 16,777,216 bytes, the point from which single precision can
        // hold just the even whole numbers. For 3346 x 3345 the exact count 16,788,555 is odd and
        // is rounded to 16,788,556.
        const uint64_t exact = testing::exactNv12Bytes(size);
        // Checks the premise of the test: where the two counts agreed, an upload sized in single
        // precision would pass unnoticed.
        ASSERT_GT(testing::singlePrecisionNv12Bytes(size), exact);
        testing::GuardedBytes frame(exact);
        std::fill(frame.data(), frame.data() + exact, uint8_t{128});
        Bytes picture(size_t{size.width} * size.height * 4);
        // Leaves the nine other images null, so the test needs just the picture's memory for these
        // large frames.
        DstPointers dst{};
        dst.img_rgba = picture.data();
        ASSERT_EQ(renderFrame(id, frame.data(), {size.width, size.height}, qrw_rocl_pixfmt_nv12, dst, 0, MaskParams{},
                              PeakingParams{}, ZebraParams{}),
                  0u);
        // The device buffer must have the exact size as well, since its size and the length of the
        // upload both stem from the frame's byte count.
        EXPECT_EQ(bufferBytes(probe(*instanceOf(id)).m_source), exact);
    }
}

// Everything switched on, so every command of a render is issued; each
// enqueue in turn fails.
TEST(RenderPipeline, eachFailedEnqueueLogsItsCommandAndAnswersTwo)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 65;
    // The position in this table is the number of the enqueue: the upload, five clears, the
    // convert, the copy and three looks, false colour, two waveform and four scope kernels, then
    // ten reads, 28 in all. A command added or moved in the render has to be added or moved here.
    const char* const messages[] = {
        "Error writing to src buffer: -5",
        "Error filling buffer: -5",
        "Error filling buffer: -5",
        "Error filling buffer: -5",
        "Error filling buffer: -5",
        "Error filling buffer: -5",
        "Error executing kernel convert kernel: -5",
        "Error copying RGBA data to composite buffer: -5",
        "Error executing apply LUT kernel: -5",
        "Error executing apply focus peaking kernel: -5",
        "Error executing apply zebra kernel: -5",
        "Error executing create false color kernel: -5",
        "Error executing accumulate waveforms kernel: -5",
        "Error executing create waveform images kernel: -5",
        "Error executing accumulate uv scope kernel: -5",
        "Error executing accumulate xyz scope kernel: -5",
        "Error executing accumulate dia scope kernel: -5",
        "Error executing create scopes kernel: -5",
        "Error reading from rgba buffer: -5",
        "Error reading from false color buffer: -5",
        "Error reading from wf luma buffer: -5",
        "Error reading from wf rgb buffer: -5",
        "Error reading from wf rgb parade buffer: -5",
        "Error reading from wf rgb blacks buffer: -5",
        "Error reading from wf yuv parade buffer: -5",
        "Error reading from sc vector buffer: -5",
        "Error reading from sc chroma buffer: -5",
        "Error reading from sc diamond buffer: -5",
    };
    const uint32_t w = 32, h = 8;
    const Bytes source = randomBytes(size_t{w} * h * 4, 65);
    std::vector<float> lut(2 * 2 * 2 * 3, 0.5f);
    // The LUT is uploaded and switched on before failing commands are installed, so its upload
    // does not count as an enqueue of the render. Without a table the LUT kernel would not run and
    // the numbers after it would shift by one.
    ASSERT_EQ(UpdateLUT(id, lut.data(), 2), 0u);
    ASSERT_EQ(ToggleLUT(id, true), 0u);
    Looks looks;
    looks.peaking.enabled = 1;
    looks.peaking.threshold = 0.2f;
    looks.peaking.gain = 2.0f;
    looks.zebra.enabled = 1;
    looks.zebra.threshold = 0.5f;
    const auto in = instanceOf(id);
    for (int n = 0; n < static_cast<int>(std::size(messages)); ++n) {
        SCOPED_TRACE(::testing::Message() << "enqueue " << n);
        testing::FailingRenderCommands::Plan plan;
        plan.enqueue = n;
        auto commands = std::make_unique<testing::FailingRenderCommands>(plan);
        // The raw pointer is taken before ownership moves to the instance, and it is read while
        // these commands are still installed. The next round of the loop destroys them.
        auto* seen = commands.get();
        probe(*in).m_commands = std::move(commands);
        Destinations d(w, h, true);
        LogCapture log;
        EXPECT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d, looks), 2u);
        // Numbers start at 0, so a failure at enqueue n means n + 1 attempts. One more would mean
        // that the render went on after an error, possibly with commands that wait for an event
        // that was never made.
        EXPECT_EQ(seen->enqueues(), n + 1) << "nothing is enqueued after the failure";
        const auto errors = LogCapture::texts(qrw_com_log_level_error);
        // Two lines are expected in this order: the OpenCL error with its code and name, then the
        // line that tells which command of the render it was.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("[-5] CL_OUT_OF_RESOURCES"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[1], messages[n]);
    }
    // An empty plan lets everything pass and still counts. The total must equal the length of the
    // table, which proves that the loop above has failed each enqueue of such a render and left
    // none out.
    auto passing = std::make_unique<testing::FailingRenderCommands>(testing::FailingRenderCommands::Plan{});
    const auto* counted = passing.get();
    probe(*in).m_commands = std::move(passing);
    Destinations d(w, h, true);
    EXPECT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d, looks), 0u);
    EXPECT_EQ(counted->enqueues(), static_cast<int>(std::size(messages)));
    // The instance outlives the test, so plain commands are put back. This also destroys the
    // counting commands, which is why their counter is read before.
    probe(*in).m_commands = std::make_unique<RenderCommands>();
}

// A flush that fails ends the render like a failed enqueue: the render
// enqueues nothing more, still submits and finishes what it enqueued, and
// answers 2; the next render works.
TEST(RenderPipeline, aFailedFlushLogsItsQueueAndAnswersTwo)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 84;
    struct Case {
        int flush;
        int enqueues; // commands enqueued before it
        const char* message;
    };
    // Without looks the frame needs eight kernels: the convert, false colour, two for waveforms
    // and four for scopes. With the upload and five clears that makes 6 + 8 = 14 commands ahead of
    // the last flush.
    const Case cases[] = {
        {0, 6, "Error flushing the transfer queue: -5"}, // after the upload and the five clears
        {1, 7, "Error flushing the kernel queue: -5"},   // after the convert
        {2, 14, "Error flushing the kernel queue: -5"},  // after the last kernel
    };
    const uint32_t w = 32, h = 8;
    const Bytes source = randomBytes(size_t{w} * h * 4, 84);
    const auto in = instanceOf(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing::FailingRenderCommands::Plan plan;
        plan.flush = c.flush;
        auto commands = std::make_unique<testing::FailingRenderCommands>(plan);
        const auto* seen = commands.get();
        probe(*in).m_commands = std::move(commands);
        Destinations d(w, h, true);
        {
            LogCapture log;
            EXPECT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 2u);
            // The count shows that the render stopped at the failed flush. For flush 1 it must be
            // 7, which means that none of the kernels that depend on the converted frame was
            // enqueued.
            EXPECT_EQ(seen->enqueues(), c.enqueues);
            const auto errors = LogCapture::texts(qrw_com_log_level_error);
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_NE(errors[0].find("[-5] CL_OUT_OF_RESOURCES"), std::string::npos) << errors[0];
            EXPECT_EQ(errors[1], c.message);
        }
        probe(*in).m_commands = std::make_unique<RenderCommands>();
        // A second render with plain commands shows that the failure left nothing behind in the
        // instance. RGBA input without looks must come out byte for byte, so the source itself is
        // the expected picture.
        Destinations again(w, h, true);
        EXPECT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, again), 0u);
        EXPECT_EQ(again.picture, source);
    }
}

// A command that was enqueued but failed while the queues ran, or that has
// not ended after its wait (a finish that returned early: still queued,
// submitted or running), is a failed render too, never a success with stale
// images or with memory still to be written; the log names the command.
TEST(RenderPipeline, aCommandThatDidNotCompleteAnswersTwoAndIsNamed)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 66;
    // Picks which of the plan's fields gets the index: a finish that returns an error, a command
    // whose event reports a bad state, or a wait that fails.
    enum Call { finish, status, wait };
    struct Case {
        const char* name;
        Call call;
        int index; // of the finish, the enqueued command or the wait
        cl_int code;
        const char* codeName;
        const char* message;
    };
    const auto in = instanceOf(id);
    // The upload, five clears, the convert, false colour, two waveform and
    // four scope kernels, then the reads. Without a look the picture is read
    // from the converted frame, without a copy.
    const int pictureRead = 14;
    // Ten reads follow the 14 earlier commands, so they are numbers 14 to 23, and the diamond
    // scope is the last of them.
    const int lastRead = 23;
    // OpenCL reports a command's state as a number: 3 queued, 2 submitted, 1 running, 0 complete,
    // and below zero an error. The cases cover both sides of 0, because a check for negative codes
    // alone would accept a command that is still running.
    const Case cases[] = {
        {"kernel queue", finish, 0, -5, "CL_OUT_OF_RESOURCES", "Error finishing the kernel queue: -5"},
        {"transfer queue", finish, 1, -5, "CL_OUT_OF_RESOURCES", "Error finishing the transfer queue: -5"},
        {"convert kernel failed", status, 6, -5, "CL_OUT_OF_RESOURCES",
         "Error executing render command convert kernel: -5"},
        {"picture read failed", status, pictureRead, -5, "CL_OUT_OF_RESOURCES",
         "Error executing render command read from rgba buffer: -5"},
        {"picture read still submitted", status, pictureRead, CL_SUBMITTED, "CL_SUBMITTED",
         "Error executing render command read from rgba buffer: 2"},
        {"last read still queued", status, lastRead, CL_QUEUED, "CL_QUEUED",
         "Error executing render command read from sc diamond buffer: 3"},
        {"first clear still running", status, 1, CL_RUNNING, "CL_RUNNING",
         "Error executing render command fill of wfAccA: 1"},
        {"the wait for the picture read failed", wait, pictureRead, -5, "CL_OUT_OF_RESOURCES",
         "Error executing render command read from rgba buffer: -5"},
    };
    const uint32_t w = 32, h = 8;
    const Bytes source = randomBytes(size_t{w} * h * 4, 66);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Destinations first(w, h, true);
        // A good render comes first so that the instance holds finished images from an earlier
        // frame. A render that ignored the broken command could then hand those over as if they
        // were new.
        ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, first), 0u);
        testing::FailingRenderCommands::Plan plan;
        (c.call == finish ? plan.finish : c.call == status ? plan.status : plan.wait) = c.index;
        plan.code = c.code;
        probe(*in).m_commands = std::make_unique<testing::FailingRenderCommands>(plan);
        Destinations d(w, h, true);
        LogCapture log;
        // 16 bytes past a page lies on no CPU device's base alignment. A
        // failing finish is called only without the lazy commands (their
        // finish returns at once after a flush).
        EXPECT_EQ(renderPlaced(
                      id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d, {}, [](size_t) { return size_t{16}; },
                      c.call == finish ? Driver::installed : Driver::lazy),
                  2u);
        // The log shows the state or error of the command with its OpenCL name, and then the
        // command itself. Positive states go through the same two lines as errors.
        const auto errors = LogCapture::texts(qrw_com_log_level_error);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find(fmt::format("[{}] {}", c.code, c.codeName)), std::string::npos) << errors[0];
        EXPECT_EQ(errors[1], c.message);
        probe(*in).m_commands = std::make_unique<RenderCommands>();
    }
}

// Through staging memory, an image whose read-back did not complete leaves
// the caller's memory as it was, as a read straight into it would have;
// every other image of the frame still arrives.
TEST(RenderPipeline, aStagedImageReachesTheCallerOnlyOnceItsReadCompleted)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 86, referenceId = 87;
    const auto in = instanceOf(id);
    // Staging is forced here so the test takes the same path on a CPU device, which would
    // otherwise work in the caller's memory. It has to be set before the first render, since that
    // is the one that makes the staging memory.
    probe(*in).m_hostBus = HostBus::staged;
    const uint32_t w = 32, h = 8;
    // The two frames use different seeds. After the first render the staging memory still holds
    // its picture, and with equal frames a wrongly copied old picture could not be told from the
    // new one.
    const Bytes first = randomBytes(size_t{w} * h * 4, 86);
    const Bytes second = randomBytes(size_t{w} * h * 4, 87);
    Destinations earlier(w, h, true);
    ASSERT_EQ(render(id, first, w, h, qrw_rocl_pixfmt_rgba_8888, earlier), 0u);
    Destinations reference(w, h, true);
    // A second instance renders the same frame without a fault and supplies the expected images
    // for everything except the picture.
    ASSERT_EQ(render(referenceId, second, w, h, qrw_rocl_pixfmt_rgba_8888, reference), 0u);

    testing::FailingRenderCommands::Plan plan;
    plan.status = 14; // the picture's read, after the upload, 5 clears and 8 kernels
    auto failing = std::make_unique<testing::FailingRenderCommands>(plan);
    const auto* counted = failing.get();
    probe(*in).m_commands = std::move(failing);
    Destinations d(w, h, true);
    {
        LogCapture log;
        EXPECT_EQ(render(id, second, w, h, qrw_rocl_pixfmt_rgba_8888, d), 2u);
    }
    // This must be read before the commands are replaced two statements on, as the counter lives
    // in them. Zero also confirms that the failed render used memory that still held the earlier
    // frame.
    EXPECT_EQ(counted->stagingAsked(), 0) << "the staging memory of the first frame is kept";
    probe(*in).m_commands = std::make_unique<RenderCommands>();
    // The marks written by Destinations must all still be there, which rules out both the new
    // picture and the older one in the staging memory.
    EXPECT_EQ(d.picture, Bytes(d.picture.size(), 0xAB)) << "the picture of a failed read was handed over";
    EXPECT_EQ(d.falseColor, reference.falseColor);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.waveforms[i], reference.waveforms[i]) << "waveform " << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.scopes[i], reference.scopes[i]) << "scope " << i;
}

// The lazy commands every render here goes through catch what hangs a lazy
// driver, and return from a finish early as rusticl does: an upload on one
// queue, a copy on the other waiting for it, a read on the first waiting for
// the copy, a finish of each queue, then a wait for the read.
TEST(LazyRenderCommands, findWhatWaitsOnAQueueThatWasNotFlushedAndFinishEarly)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 70;
    const auto in = instanceOf(id);
    ASSERT_NE(in, nullptr);
    // `faults` is the number of reports expected and `hangs` says whether one of them names a wait
    // without end. A late submission that a finish still repairs is therefore a fault without
    // being a hang.
    struct Case {
        const char* name;
        bool flushUpload, flushCopy;
        size_t faults;
        bool hangs;
        bool early; // the finishes returned with the read still to run
    };
    const Case cases[] = {
        {"both queues flushed: the finishes return at once", true, true, 0, false, true},
        {"the upload not flushed: the kernel queue's finish never ends", false, true, 2, true, false},
        {"the copy not flushed: its queue's finish submits it", true, false, 1, false, false},
    };
    const Bytes pattern = randomBytes(256, 70);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lazy commands are driven directly here and are not installed in the instance, which
        // lends just its context and its two queues. Each case starts with a fresh object and so
        // with no reports.
        testing::LazyRenderCommands lazy(std::make_unique<RenderCommands>());
        cl::Buffer from, to;
        ASSERT_EQ(lazy.makeBuffer(probe(*in).m_context, CL_MEM_READ_WRITE, pattern.size(), from), CL_SUCCESS);
        ASSERT_EQ(lazy.makeBuffer(probe(*in).m_context, CL_MEM_READ_WRITE, pattern.size(), to), CL_SUCCESS);
        cl::CommandQueue& tq = probe(*in).m_queueTransfer;
        cl::CommandQueue& kq = probe(*in).m_queueKernels;
        cl::Event written, copied, read;
        Bytes back(pattern.size());
        // The chain crosses the queues twice: the write on the transfer queue, the copy on the
        // kernel queue after `written`, the read on the transfer queue after `copied`. Leaving out
        // one flush breaks it at a known place.
        ASSERT_EQ(lazy.write(tq, from, pattern.size(), pattern.data(), {}, &written), CL_SUCCESS);
        if (c.flushUpload) {
            ASSERT_EQ(lazy.flush(tq), CL_SUCCESS);
        }
        ASSERT_EQ(lazy.copy(kq, from, to, pattern.size(), {written}, &copied), CL_SUCCESS);
        if (c.flushCopy) {
            ASSERT_EQ(lazy.flush(kq), CL_SUCCESS);
        }
        ASSERT_EQ(lazy.read(tq, to, back.size(), back.data(), {copied}, &read), CL_SUCCESS);
        // The kernel queue is finished first, as in a render. If the upload was not flushed, the
        // copy on this queue waits for a command on the other queue that nobody has submitted.
        EXPECT_EQ(lazy.finish(kq), CL_SUCCESS);
        EXPECT_EQ(lazy.finish(tq), CL_SUCCESS);
        const std::vector<std::string> unfinished = lazy.unfinished();
        // Whether a finish may come back early also depends on the queue, so the expectation of
        // the first case is lowered to no unfinished read where the lazy commands do not do so.
        const bool early = c.early && testing::LazyRenderCommands::finishesEarly(tq);
        EXPECT_EQ(std::count(unfinished.begin(), unfinished.end(), "a read"), early ? 1 : 0)
            << ::testing::PrintToString(unfinished);
        EXPECT_EQ(lazy.wait({read}), CL_SUCCESS);
        EXPECT_EQ(lazy.status(read), CL_COMPLETE);
        // The contents are the real proof: 256 random bytes went through two buffers, so equality
        // means that the write, the copy and the read ran in order.
        EXPECT_EQ(back, pattern) << "the read ran by the end of its wait";
        const std::vector<std::string> faults = lazy.takeFaults();
        EXPECT_EQ(faults.size(), c.faults) << ::testing::PrintToString(faults);
        const bool hung = std::any_of(faults.begin(), faults.end(),
                                      [](const std::string& f) { return f.find("for ever") != std::string::npos; });
        EXPECT_EQ(hung, c.hangs) << ::testing::PrintToString(faults);
        EXPECT_TRUE(lazy.unfinished().empty()) << ::testing::PrintToString(lazy.unfinished());
        EXPECT_EQ(lazy.releaseHeld(), 0);
    }
    // A wait for what no flush submitted would never end.
    testing::LazyRenderCommands lazy(std::make_unique<RenderCommands>());
    cl::Buffer buffer;
    ASSERT_EQ(lazy.makeBuffer(probe(*in).m_context, CL_MEM_READ_WRITE, pattern.size(), buffer), CL_SUCCESS);
    cl::Event written;
    ASSERT_EQ(lazy.write(probe(*in).m_queueTransfer, buffer, pattern.size(), pattern.data(), {}, &written), CL_SUCCESS);
    // The call itself reports success, and the problem appears as a fault. A test run thus ends
    // with a message where a real driver would stand still.
    EXPECT_EQ(lazy.wait({written}), CL_SUCCESS);
    const std::vector<std::string> faults = lazy.takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("a wait waits for ever on a write"), std::string::npos) << faults[0];
}

// A device or kernel whose group limits (read at the build) cannot hold the
// waveform kernels' fixed group (Mesa's llvmpipe allows 32 items): the driver
// is never handed that group, every other image is still made, the waveform
// destinations are left untouched and the render answers so; the OpenCL
// error is logged once for the instance. A frame that wants no waveform
// loses nothing and answers 0.
TEST(RenderPipeline, aWaveformGroupTheDeviceCannotHoldLeavesEveryOtherImage)
{
    REQUIRE_DEVICE();
    constexpr uint8_t referenceId = 71;
    struct Case {
        const char* name;
        uint8_t id;
        KernelId kernel;
        size_t kernelItems, extentY;
        const char* message;
    };
    // The kernels use groups of 1 x 256 items. A limit of 255 misses that by a single item, and
    // the last case allows enough items but just 128 in the second dimension. kUnknownGroupLimit
    // leaves the other limit as the device reported it.
    const Case cases[] = {
        {"accumulate waveforms, 32 items", 72, KernelId::accumulateWaveforms, 32, kUnknownGroupLimit,
         "Error executing accumulate waveforms kernel: -54"},
        {"waveform images, 255 items", 73, KernelId::createWaveformImages, 255, kUnknownGroupLimit,
         "Error executing create waveform images kernel: -54"},
        {"rows of a group, 128 on the device", 74, KernelId::accumulateWaveforms, kUnknownGroupLimit, 128,
         "Error executing accumulate waveforms kernel: -54"},
    };
    const uint32_t w = 97, h = 31;
    const Bytes source = randomBytes(size_t{w} * h * 4, 68);
    // The false-colour image is compared too, and it needs stops: without them it is zero
    // throughout and would match for any reason.
    const FalseColorEntry stops[] = {{0.0f, {80, 39, 81, 255}}, {50.0f, {255, 0, 0, 255}}};
    ASSERT_EQ(SetFalseColorMap(referenceId, stops, 2), 0u);
    Destinations reference(w, h, true);
    ASSERT_EQ(render(referenceId, source, w, h, qrw_rocl_pixfmt_rgba_8888, reference), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = instanceOf(c.id);
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(SetFalseColorMap(c.id, stops, 2), 0u);
        // If the device itself could not hold the group, the cases would prove nothing about the
        // limits lowered below, so this is checked first.
        for (KernelId k : {KernelId::accumulateWaveforms, KernelId::createWaveformImages}) {
            ASSERT_TRUE(in->fitsGroup(k, cl::NDRange(1, 256))) << "this device holds the group";
        }
        ASSERT_LT(probe(*in).m_maxGroupExtent[1], kUnknownGroupLimit) << "the limits were read";
        // This is a reference into the instance, so the change below takes effect on the next
        // render. The old values are kept because the last part of the case needs them back.
        KernelEntry& entry = in->kernel(c.kernel);
        const size_t keptItems = entry.maxGroupItems;
        const size_t keptExtent = probe(*in).m_maxGroupExtent[1];
        // Taking the smaller value means a limit can be lowered but not raised above what the
        // device can do, and the very large unknown limit changes nothing.
        entry.maxGroupItems = std::min(keptItems, c.kernelItems);
        probe(*in).m_maxGroupExtent[1] = std::min(keptExtent, c.extentY);
        // The same frame is rendered twice because only the first may log the error. The answer
        // stays the same both times, so a caller still learns that the waveforms are missing.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            Destinations d(w, h, true);
            LogCapture log;
            EXPECT_EQ(render(c.id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d),
                      uint32_t{qrw_rocl_res_waveforms_not_supported});
            const auto errors = LogCapture::texts(qrw_com_log_level_error);
            if (frame == 0) {
                ASSERT_EQ(errors.size(), 2u);
                EXPECT_NE(errors[0].find("[-54] CL_INVALID_WORK_GROUP_SIZE"), std::string::npos) << errors[0];
                EXPECT_EQ(errors[1], c.message);
            } else {
                EXPECT_TRUE(errors.empty()) << "logged again: " << ::testing::PrintToString(errors);
            }
            EXPECT_EQ(d.picture, reference.picture);
            EXPECT_EQ(d.falseColor, reference.falseColor);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(d.scopes[i], reference.scopes[i]) << "scope " << i;
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(d.waveforms[i], Bytes(waveformBytes, 0xAB)) << "waveform " << i << " was written";
            }
        }
        // With the five waveform vectors cleared, the destinations are null and nothing asked for
        // is missing. The same instance with the same low limit must then answer 0.
        Destinations noWaveform(w, h, true);
        for (Bytes& b : noWaveform.waveforms)
            b.clear();
        EXPECT_EQ(render(c.id, source, w, h, qrw_rocl_pixfmt_rgba_8888, noWaveform), 0u);
        EXPECT_EQ(noWaveform.picture, reference.picture);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(noWaveform.scopes[i], reference.scopes[i]) << "scope " << i;
        // Once the limits are back, the waveforms must appear again in the same instance. The
        // decision is thus taken for each frame and is not kept from the first refusal.
        entry.maxGroupItems = keptItems;
        probe(*in).m_maxGroupExtent[1] = keptExtent;
        Destinations again(w, h, true);
        EXPECT_EQ(render(c.id, source, w, h, qrw_rocl_pixfmt_rgba_8888, again), 0u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(again.waveforms[i], reference.waveforms[i]) << "waveform " << i;
    }
}

// Records what each kernel and clear waits for and which event each ends with.
class RecordingRenderCommands : public RenderCommands {
public:
    // These are bare handles without a reference of their own. They serve for comparison and must
    // not be passed to an OpenCL call, since the event may have been released.
    std::vector<cl_event> fills;
    std::vector<std::vector<cl_event>> fillWaits;
    std::vector<std::pair<std::string, std::vector<cl_event>>> runs;
    std::vector<cl::Event> runsDone;
    std::vector<std::pair<std::string, cl::NDRange>> globals;

    cl_int fillZero(cl::CommandQueue& q, const cl::Buffer& b, size_t bytes, const Events& wait,
                    cl::Event* done) override
    {
        // The real call has to come first: the event behind `done` gets its handle there. `done`
        // must not be null, as its handle is read right after.
        const cl_int err = RenderCommands::fillZero(q, b, bytes, wait, done);
        fills.push_back((*done)());
        fillWaits.push_back(handles(wait));
        return err;
    }
    cl_int run(cl::CommandQueue& q, const cl::Kernel& k, const cl::NDRange& global, const cl::NDRange& local,
               const Events& wait, cl::Event* done) override
    {
        // The wait list is taken down before the call and the kernel is named by its function
        // name, so a test can look a run up without knowing its position.
        runs.emplace_back(k.getInfo<CL_KERNEL_FUNCTION_NAME>(), handles(wait));
        globals.emplace_back(runs.back().first, global);
        const cl_int err = RenderCommands::run(q, k, global, local, wait, done);
        // Copying the event takes a reference, which keeps its handle from being given to a later
        // event while the records are being compared.
        runsDone.push_back(*done);
        return err;
    }

private:
    // Reduces events to handles so that wait lists and clears can be matched with a simple search.
    static std::vector<cl_event> handles(const Events& events)
    {
        std::vector<cl_event> out;
        for (const cl::Event& e : events)
            out.push_back(e());
        return out;
    }
};

// The scope images read all three accumulators, also those of scopes nobody
// asked for; their clears run on the other queue and must come first. Only
// the accumulators of the scopes asked for are cleared.
TEST(RenderPipeline, scopeImagesWaitForEveryAccumulatorClear)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 69;
    const auto in = instanceOf(id);
    ASSERT_NE(in, nullptr);
    const uint32_t w = 32, h = 8;
    const Bytes source = randomBytes(size_t{w} * h * 4, 69);
    // Both rounds use one instance with the same frame. In the first no scope is wanted and just
    // the two waveform clears are enqueued; in the second the three scope clears follow them.
    for (bool everything : {false, true}) {
        SCOPED_TRACE(everything ? "every scope asked for" : "no scope asked for");
        auto commands = std::make_unique<RecordingRenderCommands>();
        auto* seen = commands.get();
        probe(*in).m_commands = std::move(commands);
        Destinations d(w, h, everything);
        ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
        const size_t clears = everything ? 5u : 2u;
        ASSERT_EQ(seen->fills.size(), clears) << "two waveform and the scope accumulators";
        // The search must succeed in both rounds: the kernel that makes the scope images runs even
        // when nobody asked for a scope.
        const auto scopes = std::find_if(seen->runs.begin(), seen->runs.end(),
                                         [](const auto& run) { return run.first == "create_scope_images"; });
        ASSERT_NE(scopes, seen->runs.end());
        // Clears 0 and 1 belong to the waveforms, so the scope clears start at 2. The kernel runs
        // on the other queue, where order alone gives no guarantee, and each of these events must
        // therefore stand in its wait list.
        for (size_t i = 2; i < clears; ++i) {
            EXPECT_NE(std::find(scopes->second.begin(), scopes->second.end(), seen->fills[i]), scopes->second.end())
                << "clear " << i;
        }
        probe(*in).m_commands = std::make_unique<RenderCommands>();
    }
}

// A frame of prime width and height: the frame-sized kernels run on global
// sizes of whole groups (a uniform-group build could otherwise only take
// groups of one item), and skip the items past the frame.
TEST(RenderPipeline, framesOfAwkwardSizeRunOnWholeGroups)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 75;
    const auto in = instanceOf(id);
    ASSERT_NE(in, nullptr);
    // Both numbers are prime, so no group size above one divides them. The frame has 919,601
    // pixels, which rounds up to 919,808 in groups of 256, and its sides round up to 1280 and 720
    // in groups of 16 x 8.
    const uint32_t w = 1279, h = 719;
    const Bytes source = randomBytes(size_t{w} * h * 4, 75);
    auto commands = std::make_unique<RecordingRenderCommands>();
    const auto* seen = commands.get();
    probe(*in).m_commands = std::move(commands);
    Looks looks;
    looks.zebra.enabled = 1;
    looks.zebra.threshold = 2.0f; // above every level: nothing striped
    // Asking for all images puts the false-colour and scope kernels into the record, next to the
    // convert and the zebra.
    Destinations d(w, h, true);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d, looks), 0u);
    // The picture must equal the source exactly, including its last column and row. Items past the
    // edge that were not skipped would write into the start of the next row or beyond the buffer.
    EXPECT_EQ(d.picture, source);
    struct Expected {
        const char* kernel;
        size_t across, down; // the least global size; down 0 for one dimension
    };
    const Expected expected[] = {
        {"convert_rgba_8888_to_rgba_yuv", size_t{w} * h, 0},
        {"apply_zebra", w, h},
        {"create_false_color", w, h},
        {"accumulate_uv_scope", w, h},
        {"accumulate_xyz_scope", w, h},
        {"accumulate_diamond_scope", w, h},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.kernel);
        // Takes the first run of that name, which is enough because one frame was rendered through
        // these commands.
        const auto run = std::find_if(seen->globals.begin(), seen->globals.end(),
                                      [&](const auto& g) { return g.first == e.kernel; });
        ASSERT_NE(run, seen->globals.end());
        const cl::NDRange& global = run->second;
        // The convert works on the frame as one long row, so it has a single dimension and groups
        // of 256. The other kernels listed use two dimensions and groups of 16 x 8.
        if (e.down == 0) {
            ASSERT_EQ(global.dimensions(), 1u);
            EXPECT_GE(global[0], e.across);
            EXPECT_EQ(global[0] % 256, 0u) << global[0];
        } else {
            ASSERT_EQ(global.dimensions(), 2u);
            EXPECT_GE(global[0], e.across);
            EXPECT_GE(global[1], e.down);
            EXPECT_EQ(global[0] % 16, 0u) << global[0];
            EXPECT_EQ(global[1] % 8, 0u) << global[1];
        }
    }
    probe(*in).m_commands = std::make_unique<RenderCommands>();
}

// No buffer larger than the device allocates (CL_DEVICE_MAX_MEM_ALLOC_SIZE,
// injected smaller here) is asked for: the render names the buffer and its
// size and answers 2, and renders again once it fits.
TEST(RenderPipeline, refusesABufferAboveTheDevicesLargestAllocation)
{
    REQUIRE_DEVICE();
    struct Case {
        const char* name;
        uint8_t id;
        uint32_t w, h;
        uint64_t limit;
        const char* message;
    };
    // Each limit is one byte below the size of the buffer named. UYVY takes two bytes a pixel, so
    // the 8,192-byte source of the first case still fits under 16,383 and the RGBA buffer is the
    // first to be refused. In the second, the small frame's buffers fit and the accumulator does
    // not.
    const Case cases[] = {
        {"the picture", 76, 64, 64, 64 * 64 * 4 - 1,
         "Cannot make the rgba buffer: 16384 bytes, above the device's largest allocation of 16383 bytes"},
        {"a waveform accumulator", 77, 16, 16, 1'781'759,
         "Cannot make the waveform accumulator buffer: 1781760 bytes, above the device's largest allocation of "
         "1781759 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = instanceOf(c.id);
        ASSERT_NE(in, nullptr);
        const uint64_t deviceLimit = probe(*in).m_maxAllocBytes;
        // 64 MiB is far above all buffers of this test, which makes sure that the renders after
        // the reset are not refused by the device's real limit.
        ASSERT_GT(deviceLimit, uint64_t{64} << 20) << "the device's own limit was read";
        probe(*in).m_maxAllocBytes = c.limit;
        const Bytes uyvy = randomBytes(size_t{c.w} * c.h * 2, c.id);
        {
            Destinations d(c.w, c.h, true);
            LogCapture log;
            EXPECT_EQ(render(c.id, uyvy, c.w, c.h, qrw_rocl_pixfmt_uyvy_422, d), 2u);
            const auto errors = LogCapture::texts(qrw_com_log_level_error);
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_NE(errors[0].find("[-61] CL_INVALID_BUFFER_SIZE"), std::string::npos) << errors[0];
            EXPECT_EQ(errors[1], c.message);
        }
        // The same instance must work again once its limit is back, so a refusal may not leave
        // half a set of buffers that the next render takes for complete.
        probe(*in).m_maxAllocBytes = deviceLimit;
        Destinations d(c.w, c.h, true);
        EXPECT_EQ(render(c.id, uyvy, c.w, c.h, qrw_rocl_pixfmt_uyvy_422, d), 0u);
        Bytes expected(size_t{c.w} * c.h * 4);
        ASSERT_EQ(RenderThumbnail(uyvy.data(), {c.w, c.h}, expected.data(), {c.w, c.h}, qrw_rocl_pixfmt_uyvy_422, 0),
                  0u);
        long worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::labs(long{expected[i]} - d.picture[i]));
        EXPECT_LE(worst, 1);
    }
    // The tables likewise: a LUT of 431,244 bytes above the limit is not uploaded.
    constexpr uint8_t id = 76;
    const auto in = instanceOf(id);
    const uint64_t deviceLimit = probe(*in).m_maxAllocBytes;
    // A table of 33 points a side has 35,937 entries of three floats, 431,244 bytes. The limit is
    // first set one byte lower.
    std::vector<float> lut(33 * 33 * 33 * 3, 0.5f);
    probe(*in).m_maxAllocBytes = 431'243;
    EXPECT_EQ(UpdateLUT(id, lut.data(), 33), 2u);
    // After the refusal the instance has neither a buffer nor a size, so a render cannot pick up a
    // table that was never filled.
    EXPECT_EQ(probe(*in).m_lut(), nullptr);
    EXPECT_EQ(probe(*in).m_lutSize, 0u);
    // A buffer of exactly the largest size is accepted, so the comparison with the limit must not
    // exclude equality.
    probe(*in).m_maxAllocBytes = 431'244;
    EXPECT_EQ(UpdateLUT(id, lut.data(), 33), 0u);
    EXPECT_EQ(bufferBytes(probe(*in).m_lut), 431'244u);
    probe(*in).m_maxAllocBytes = deviceLimit;
}

// The still instance keeps the buffers of frames up to a live frame's size
// for the next still, and gives up those of a larger frame once it is done;
// a later render of that size makes them again.
TEST(RenderPipeline, theStillInstanceGivesUpTheBuffersOfAFrameLargerThanALiveOne)
{
    REQUIRE_DEVICE();
    const auto still = instanceOf(kStillRendererId);
    ASSERT_NE(still, nullptr);
    // The limit counts pixels, not width or height. Other instances have the largest 64-bit number
    // here and so do not give up a buffer for its size.
    EXPECT_EQ(probe(*still).m_keptFramePixels, kLargestLiveFramePixels);
    EXPECT_EQ(probe(*instanceOf(78)).m_keptFramePixels, std::numeric_limits<uint64_t>::max()) << "another instance";
    struct Step {
        uint32_t w, h;
        bool kept;
    };
    // 4096 x 2160 is 8,847,360 pixels and is kept, and one more column gives 8,849,520 and is not.
    // That size comes twice, so its second render starts without frame buffers, and the last row
    // shows that a smaller frame is kept again afterwards.
    const Step steps[] = {{4096, 2160, true}, {4097, 2160, false}, {4097, 2160, false}, {3840, 2160, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        const Bytes source = randomBytes(size_t{s.w} * s.h * 4, s.w);
        Destinations d(s.w, s.h, false);
        ASSERT_EQ(render(kStillRendererId, source, s.w, s.h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
        EXPECT_EQ(d.picture, source);
        // The five buffers that depend on the frame are kept or given up together. A mix would
        // leave the next render with some buffers it must make and some it must not.
        for (const cl::Buffer* b : {&probe(*still).m_source, &probe(*still).m_rgba, &probe(*still).m_yuv,
                                    &probe(*still).m_composite, &probe(*still).m_falseColorImage}) {
            EXPECT_EQ((*b)() != nullptr, s.kept);
        }
        EXPECT_NE(probe(*still).m_wfAccA(), nullptr) << "the buffers of fixed size stay";
        uint8_t rgba[4] = {};
        // With the converted frame gone, a pixel read answers 5 for valid coordinates. The picture
        // has already reached the caller, so only later reads notice.
        EXPECT_EQ(GetPixelData(kStillRendererId, 1, 1, rgba, nullptr), s.kept ? 0u : 5u);
    }
}

// The mask, peaking and zebra parameters as the host hands them to the
// kernels: the whole pipeline against the kernels' CPU references.
TEST(RenderPipeline, maskPeakingAndZebraReachTheKernelsAsTheReferencesTakeThem)
{
    REQUIRE_DEVICE();
    namespace ref = qrw::reference;
    constexpr uint8_t id = 67;
    const uint32_t w = 97, h = 41;
    Bytes source = randomBytes(size_t{w} * h * 4, 67);
    for (size_t i = 0; i < source.size(); i += 4) {
        // The first 30 columns get equal bright values of 230 and the rest stays random, which
        // gives the zebra a region above its threshold and the peaking a clear edge beside it.
        // Alpha is set to 255 throughout.
        if ((i / 4) % w < 30) {
            source[i] = source[i + 1] = source[i + 2] = 230; // a flat bright patch for the zebra
        }
        source[i + 3] = 255;
    }
    const uint32_t colorSpace = 1;
    // The references work on this one converted frame for all four cases, as neither the mask nor
    // the looks change the conversion.
    const ref::Converted frame = ref::convert(ref::PixelFormat::rgba8888, source, w, h, colorSpace);
    struct Case {
        const char* name;
        ref::MaskRect mask;
        bool peaking;
        int32_t method;
        bool zebra;
    };
    // The second mask reaches to column 260 and row 130 of a 97 x 41 frame, so it must be cut off
    // at the frame's edge. An empty rectangle is inactive and leaves the whole frame counted.
    const Case cases[] = {
        {"mask inside", {true, 10, 5, 40, 20}, false, 0, false},
        {"mask over the bottom-right corner", {true, 60, 30, 200, 100}, false, 0, false},
        {"sobel peaking", {}, true, qrw_rocl_edgedet_sobel, false},
        {"laplacian peaking, zebra and a mask", {true, 0, 0, 50, 41}, true, qrw_rocl_edgedet_laplacian, true},
    };
    const std::array<uint8_t, 4> color{10, 250, 20, 200};
    const float peakingThreshold = 0.15f, peakingGain = 3.0f, zebraThreshold = 0.8f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskParams mask{};
        mask.active = c.mask.active ? 1 : 0;
        mask.left = c.mask.left;
        mask.top = c.mask.top;
        mask.width = c.mask.width;
        mask.height = c.mask.height;
        PeakingParams peaking{};
        peaking.enabled = c.peaking ? 1 : 0;
        peaking.edgeDetectionMethod = c.method;
        peaking.color = {color[0], color[1], color[2], color[3]};
        peaking.threshold = peakingThreshold;
        peaking.gain = peakingGain;
        ZebraParams zebra{};
        zebra.enabled = c.zebra ? 1 : 0;
        zebra.threshold = zebraThreshold;
        Destinations d(w, h, true);
        ASSERT_EQ(renderFrame(id, source.data(), {w, h}, qrw_rocl_pixfmt_rgba_8888, d.pointers(), colorSpace, mask,
                              peaking, zebra),
                  0u);

        // The order is peaking first and the zebra over its result, both judged by the Y'CbCr
        // frame from before the looks. Swapping them would change the pixels that both mark. The
        // mask plays no part in the picture.
        Bytes picture = frame.rgba;
        if (c.peaking) {
            picture = ref::applyFocusPeaking(frame.yuv, picture, w, h, peakingThreshold, color, c.method, peakingGain);
            // Guards against a threshold so high that no edge is marked, with which the comparison
            // would pass without testing the peaking at all.
            EXPECT_NE(picture, frame.rgba) << "the case marks nothing";
        }
        if (c.zebra) {
            picture = ref::applyZebra(frame.yuv, picture, w, h, zebraThreshold);
        }
        EXPECT_TRUE(ref::agrees(picture, d.picture, {w, 4}, 0, frame.yuv, 3)) << "picture";

        const float gain = ref::waveformGain(h);
        // The waveforms and scopes are counted from the converted frame and the mask, not from the
        // picture with its looks. Peaking or zebra colours must therefore not show up in them.
        const ref::WaveformImages waveforms =
            ref::createWaveformImages(ref::accumulateWaveforms(frame, w, h, c.mask), w, gain);
        for (int i = 0; i < ref::waveformImageCount; ++i) {
            EXPECT_TRUE(ref::agrees(waveforms[i], d.waveforms[i], {ref::kWaveformW, 4}, 0)) << "waveform " << i;
        }
        const ref::ScopeImages scopes = ref::createScopeImages(
            ref::accumulateUvScope(frame, w, h, c.mask), ref::accumulateXyzScope(frame, w, h, c.mask, colorSpace),
            ref::accumulateDiamondScope(frame, w, h, c.mask), w, gain);
        for (int i = 0; i < ref::scopeImageCount; ++i) {
            EXPECT_TRUE(ref::agrees(scopes[i], d.scopes[i], {ref::kScopeN, 4}, 0)) << "scope " << i;
        }
    }
}

TEST(RenderPipeline, rejectsBadArgumentsWithTheirMessages)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 41;
    const Bytes source(64 * 4 * 4, 50);
    struct Case {
        const char* name;
        bool nullSource, nullPicture;
        uint32_t w, format;
        uint32_t result;
        const char* message; // null: nothing logged
    };
    // The frame of width 0 has to stay last, because the pixel read after the loop depends on it.
    // It is refused with the same number as an unknown format but without a line in the log.
    const Case cases[] = {
        {"null source", true, false, 64, qrw_rocl_pixfmt_rgba_8888, 7, "src_data is nullptr"},
        {"null picture", false, true, 64, qrw_rocl_pixfmt_rgba_8888, 7, "dst_pointers.img_rgba is nullptr"},
        {"format 0", false, false, 64, 0, 3, "Format not supported"},
        {"format 11", false, false, 64, 11, 3, "Format not supported"},
        {"width 0", false, false, 0, qrw_rocl_pixfmt_rgba_8888, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Destinations d(64, 4, true);
        DstPointers dst = d.pointers();
        if (c.nullPicture) {
            dst.img_rgba = nullptr;
        }
        const uint32_t result = renderFrame(id, c.nullSource ? nullptr : source.data(), {c.w, 4}, c.format, dst, 0,
                                            MaskParams{}, PeakingParams{}, ZebraParams{});
        EXPECT_EQ(result, c.result);
        const auto errors = LogCapture::texts(qrw_com_log_level_error);
        if (c.message) {
            EXPECT_EQ(errors, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // A refused render must not touch the caller's memory. The picture and the first waveform
        // are checked against the marks they were filled with.
        EXPECT_TRUE(std::all_of(d.picture.begin(), d.picture.end(), [](uint8_t v) { return v == 0xAB; }));
        EXPECT_TRUE(std::all_of(d.waveforms[0].begin(), d.waveforms[0].end(), [](uint8_t v) { return v == 0xAB; }));
    }
    // The zero-width frame is recorded: a pixel read now finds no coordinates.
    uint8_t rgba[4] = {}, yuv[3] = {};
    EXPECT_EQ(GetPixelData(id, 0, 0, rgba, yuv), 6u);
}

// On the device's own bus and through staging memory, which follows each
// new size.
TEST(RenderPipeline, rendersThePictureAloneOrEverythingOnFramesOfAnySize)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 42, stagedId = 85;
    probe(*instanceOf(stagedId)).m_hostBus = HostBus::staged;
    // Frames smaller than the scope images and than one waveform work group.
    const std::pair<uint32_t, uint32_t> sizes[] = {{320, 180}, {1, 1}, {3, 1}, {581, 257}};
    for (auto [w, h] : sizes) {
        // For each size the same instance goes from the picture alone to all images or the other
        // way round, so the staging memory and the set of reads have to follow both kinds of
        // change.
        for (auto [everything, instance] :
             {std::pair{false, id}, std::pair{true, id}, std::pair{true, stagedId}, std::pair{false, stagedId}}) {
            SCOPED_TRACE(::testing::Message() << w << "x" << h << (everything ? ", all images" : ", picture only")
                                              << (instance == stagedId ? ", staged" : ""));
            const Bytes source = randomBytes(size_t{w} * h * 4, w + h + instance);
            Destinations d(w, h, everything);
            ASSERT_EQ(render(instance, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
            EXPECT_EQ(d.picture, source);
            if (instance == stagedId) {
                const auto& staged = probe(*instanceOf(stagedId));
                // The staging memory must have exactly the size of the current frame. The sizes go
                // up and down, so memory kept from a larger frame would show here.
                EXPECT_EQ(staged.m_stagingSource.bytes(), source.size());
                EXPECT_EQ(staged.m_stagingImages[0].bytes(), d.picture.size());
            }
            if (everything) {
                // Every pixel of the frame is counted once in the luma waveform.
                uint64_t lit = 0;
                // Looks at every fourth byte from 3, the alpha of each waveform pixel. One pixel
                // of the frame can light at most one place, so the count lies between 1 and w x h,
                // and for the 1 x 1 frame it must be exactly 1.
                for (size_t i = 3; i < d.waveforms[0].size(); i += 4)
                    lit += d.waveforms[0][i] != 0;
                EXPECT_GE(lit, 1u);
                EXPECT_LE(lit, size_t{w} * h);
            }
        }
    }
}

// The lean commands skip the picture copy while no look is on and the
// clears of accumulators that no kernel of the frame counts into, and leave
// running the kernels whose images nobody reads; a device in the host's
// memory also reads and writes caller memory on its base alignment in place,
// and a discrete GPU goes through staging memory. Every image must stay what
// the full command set makes straight from and into the caller's memory,
// frame after frame, with a GPU's in-order transfer queue as with a CPU
// device's, also when the set of wanted images, the looks or the caller's
// memory change between frames, and when a buffer over caller memory cannot
// be made.
TEST(RenderPipeline, theLeanCommandsGiveTheImagesOfTheFullCommands)
{
    REQUIRE_DEVICE();
    struct Commands {
        const char* name;
        uint8_t id;
        bool lean;
        HostBus bus;
        bool cpuQueue;       // the CPU device's own out-of-order transfer queue
        bool stagingRefused; // every frame's staging memory cannot be made
    };
    const bool cpuDevice = isCpuDevice(probe(*instanceOf(80)).m_deviceType);
    // The first set is the yardstick for the others, and it has to stay at index 0. Its staging is
    // refused in each frame, so it reads and writes the caller's memory through ordinary copies.
    std::vector<Commands> sets = {
        {"full, copied straight", 80, false, HostBus::staged, false, true},
        {"lean, staged as on a discrete GPU", 81, true, HostBus::staged, false, false},
        {"lean, in place as on an integrated GPU", 83, true, HostBus::hostMemory, false, false}};
    if (cpuDevice)
        sets.push_back({"lean, as on a CPU device", 82, true, HostBus::hostMemory, true, false});
    // Runs parallel to `sets`, with the same index, and holds the instances for the whole test.
    std::vector<std::shared_ptr<RendererInstance>> instances;
    const uint32_t w = 301, h = 67;
    std::vector<float> lut(2 * 2 * 2 * 3, 0.25f);
    // Without a colormap the false-colour image is all zero, whatever went wrong.
    const FalseColorEntry stops[] = {
        {0.0f, {80, 39, 81, 255}}, {50.0f, {98, 185, 70, 255}}, {100.0f, {255, 0, 0, 255}}};
    for (const Commands& set : sets) {
        instances.push_back(instanceOf(set.id));
        RendererInstance& in = *instances.back();
        probe(in).m_leanCommands = set.lean;
        probe(in).m_hostBus = set.bus;
        if (!set.cpuQueue) {
            // A GPU's transfer queue runs in order.
            cl_int err = CL_SUCCESS;
            // A queue made with no properties runs its commands in order. This replaces the
            // instance's transfer queue before the first render, so no event of the old queue is
            // still in use.
            probe(in).m_queueTransfer = cl::CommandQueue(
                createCommandQueue(probe(in).m_context(), probe(in).m_device(), 0, QueueEntryPoint::openCl1, &err));
            ASSERT_EQ(err, CL_SUCCESS);
        }
        ASSERT_EQ(UpdateLUT(set.id, lut.data(), 2), 0u);
        ASSERT_EQ(SetFalseColorMap(set.id, stops, 3), 0u);
    }
    // Where the caller's memory lies: every buffer on the base alignment,
    // none, or every other one (the picture on it, the source off it, as the
    // NDI runtime's frames are).
    enum class Memory { aligned, misaligned, mixed };
    // One entry describes the wanted images, the looks and the placement of memory for one frame.
    // The entries run in order on the same instances, so each also tests what the frame before it
    // left behind.
    struct Frame {
        const char* name;
        bool everything, lut, zebra;
        std::array<bool, 3> scopes;
        Memory memory;
        std::optional<int> failedShare; // a buffer over caller memory that cannot be made
    };
    const Frame frames[] = {
        {"live images", false, false, false, {true, false, false}, Memory::aligned, {}},
        {"picture alone, away from the alignment", false, false, false, {false, false, false}, Memory::misaligned, {}},
        {"all images", true, false, false, {true, true, true}, Memory::misaligned, {}},
        {"the chroma scope alone", false, false, false, {false, true, false}, Memory::misaligned, {}},
        {"zebra", false, false, true, {true, false, false}, Memory::aligned, {}},
        {"no look again", true, false, false, {true, true, true}, Memory::mixed, {}},
        {"LUT", false, true, false, {false, false, true}, Memory::aligned, {}},
        {"LUT off, a share refused", true, false, false, {true, true, true}, Memory::aligned, 2},
        {"picture alone", false, false, false, {false, false, false}, Memory::misaligned, {}},
    };
    std::vector<int> enqueues(sets.size(), 0);
    std::vector<int> staging(sets.size(), 0);
    for (size_t f = 0; f < std::size(frames); ++f) {
        const Frame& frame = frames[f];
        SCOPED_TRACE(frame.name);
        const Bytes source = randomBytes(size_t{w} * h * 4, 68 + static_cast<uint32_t>(f));
        Looks looks;
        looks.zebra.enabled = frame.zebra ? 1 : 0;
        looks.zebra.threshold = 0.3f;
        // Each set of commands gets its own copy of fully allocated destinations, from which the
        // unwanted images are then removed in the same way for all sets.
        std::vector<Destinations> images(sets.size(), Destinations(w, h, true));
        for (size_t k = 0; k < sets.size(); ++k) {
            const Commands& set = sets[k];
            RendererInstance& in = *instances[k];
            ASSERT_EQ(ToggleLUT(set.id, frame.lut), 0u);
            // The picture and the first three waveforms are wanted in every frame. The false
            // colour and the last two waveforms are dropped here, so in such frames nobody reads
            // the image the false-colour kernel makes.
            if (!frame.everything) {
                images[k].falseColor.clear();
                for (int i : {3, 4})
                    images[k].waveforms[i].clear();
            }
            for (int i = 0; i < 3; ++i) {
                if (!frame.scopes[i])
                    images[k].scopes[i].clear();
            }
            testing::FailingRenderCommands::Plan plan;
            // Only the sets that work in the caller's memory get the planned refusal of a shared
            // buffer. They must then fall back to a copy and still give the same images.
            const bool inPlace = set.bus == HostBus::hostMemory;
            if (inPlace)
                plan.shared = frame.failedShare;
            if (set.stagingRefused)
                plan.staging = 0;
            auto commands = std::make_unique<testing::FailingRenderCommands>(plan);
            const auto* counted = commands.get();
            probe(in).m_commands = std::move(commands);
            const auto offsetOf = [&](size_t i) {
                // In the mixed layout the even destinations lie on a page boundary and the odd
                // ones 16 bytes past it. The source has the even number 10 and is taken out
                // explicitly, so the picture is aligned while the frame is not.
                const bool aligned =
                    frame.memory == Memory::aligned || (frame.memory == Memory::mixed && i % 2 == 0 && i != 10);
                return aligned ? size_t{0} : size_t{16};
            };
            ASSERT_EQ(renderPlaced(set.id, source, w, h, qrw_rocl_pixfmt_uyvy_422, images[k], looks, offsetOf), 0u)
                << set.name;
            // The counters are added up before the commands are replaced at the end of this round,
            // since they go away with them.
            enqueues[k] += counted->enqueues();
            staging[k] += counted->stagingAsked();
            if (!inPlace || frame.memory == Memory::misaligned) {
                EXPECT_EQ(counted->sharesAsked(), 0) << set.name << ": caller memory used in place";
            } else {
                EXPECT_GT(counted->sharesAsked(), 0) << set.name << ": caller memory not used in place";
            }
            probe(in).m_commands = std::make_unique<RenderCommands>();
        }
        for (size_t k = 1; k < sets.size(); ++k) {
            SCOPED_TRACE(sets[k].name);
            // Comparisons are exact, because all sets run the same kernels on the same device. An
            // unwanted image is empty on both sides and compares equal.
            EXPECT_EQ(images[0].picture, images[k].picture) << "picture";
            EXPECT_EQ(images[0].falseColor, images[k].falseColor) << "false colour";
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(images[0].waveforms[i], images[k].waveforms[i]) << "waveform " << i;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(images[0].scopes[i], images[k].scopes[i]) << "scope " << i;
        }
    }
    for (size_t k = 1; k < sets.size(); ++k) {
        // Equal images alone would also result if the lean path were never taken. The total over
        // all frames must therefore be strictly smaller than that of the full commands.
        EXPECT_LT(enqueues[k], enqueues[0]) << sets[k].name << ": the lean commands were not used";
    }
    for (size_t k = 0; k < sets.size(); ++k) {
        SCOPED_TRACE(sets[k].name);
        if (sets[k].stagingRefused) {
            // A refusal must not be repeated for the other ten buffers of the same frame, yet the
            // next frame tries again. Nine frames thus give nine requests.
            EXPECT_EQ(staging[k], static_cast<int>(std::size(frames))) << "staging asked for once a frame";
        } else if (sets[k].bus == HostBus::staged) {
            // The frame and the ten images, each made once and kept.
            EXPECT_EQ(staging[k], 11);
            EXPECT_NE(probe(*instances[k]).m_stagingSource.host(), nullptr);
        } else {
            EXPECT_EQ(staging[k], 0);
        }
    }
    for (const Commands& set : sets)
        ASSERT_EQ(ToggleLUT(set.id, false), 0u);
}

TEST(RenderPipeline, lutAppliesOnlyWhenSwitchedOnAndUploaded)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 43;
    const uint32_t w = 64, h = 8;
    Bytes source = randomBytes(size_t{w} * h * 4, 4);
    for (size_t i = 3; i < source.size(); i += 4)
        source[i] = 255;
    // Inverting LUT of 2 points: red fastest.
    std::vector<float> invert;
    // Red is the innermost loop, so neighbouring entries differ in red. The first entry stands for
    // black and holds white, and the last the reverse.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                invert.insert(invert.end(), {1.0f - r, 1.0f - g, 1.0f - b});
    Bytes inverted = source;
    for (size_t i = 0; i < inverted.size(); ++i) {
        if (i % 4 != 3)
            inverted[i] = static_cast<uint8_t>(255 - inverted[i]);
    }

    // The LUT is switched on before a table exists. The render must then treat it as off, since
    // the kernel would have no table to read.
    ASSERT_EQ(ToggleLUT(id, true), 0u);
    Destinations on(w, h, false);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, on), 0u);
    EXPECT_EQ(on.picture, source) << "the LUT is on but none was uploaded";

    ASSERT_EQ(UpdateLUT(id, invert.data(), 2), 0u);
    Destinations graded(w, h, false);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, graded), 0u);
    for (size_t i = 0; i < source.size(); ++i) {
        // The match is exact: between two points the table is a straight line, so a code v becomes
        // 255 - v without a rounding step. Alpha does not go through the table.
        ASSERT_EQ(graded.picture[i], inverted[i]) << "byte " << i;
    }
    // The pixel read sees the frame before the LUT.
    uint8_t rgba[4] = {};
    ASSERT_EQ(GetPixelData(id, 5, 3, rgba, nullptr), 0u);
    // Pixel (5, 3) of a 64-pixel row is number 3 x 64 + 5 = 197, which puts its four bytes at 788
    // to 791 of the source.
    EXPECT_EQ(Bytes(rgba, rgba + 4), Bytes(source.begin() + (3 * w + 5) * 4, source.begin() + (3 * w + 6) * 4));

    ASSERT_EQ(UpdateLUTIntensity(id, 0.0f), 0u);
    Destinations none(w, h, false);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, none), 0u);
    EXPECT_EQ(none.picture, source) << "intensity 0 leaves the picture";
    ASSERT_EQ(ToggleLUT(id, false), 0u);
}

TEST(UpdateLut, makesBuffersBySizeAndRejectsWhatCannotBeUploaded)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 44;
    std::vector<float> lut(33 * 33 * 33 * 3, 0.5f);
    ASSERT_EQ(UpdateLUT(id, lut.data(), 33), 0u);
    auto in = instanceOf(id);
    // The copy keeps the first buffer alive, so an equal handle after the next upload can only be
    // the same buffer.
    const cl::Buffer first = probe(*in).m_lut;
    EXPECT_EQ(bufferBytes(first), 431'244u);
    ASSERT_EQ(UpdateLUT(id, lut.data(), 33), 0u);
    EXPECT_EQ(probe(*in).m_lut(), first()) << "same size reuses the buffer";
    ASSERT_EQ(UpdateLUT(id, lut.data(), 17), 0u);
    // 17 points a side are 4,913 entries of 12 bytes, 58,956 in all. The buffer follows the table
    // down in size as well, and the recorded size changes along with it.
    EXPECT_EQ(bufferBytes(probe(*in).m_lut), 58'956u);
    EXPECT_EQ(probe(*in).m_lutSize, 17u);
    // A size of 0 and a null table both answer 2, so a caller cannot tell them apart by the
    // number.
    EXPECT_EQ(UpdateLUT(id, lut.data(), 0), 2u);
    EXPECT_EQ(UpdateLUT(id, nullptr, 17), 2u);
}

TEST(SetFalseColorMap, uploadsTheStopsAndRefusesNullOrEmptyTables)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 45;
    const FalseColorEntry stops[] = {{0.0f, {80, 39, 81, 255}},     {2.0f, {9, 101, 150, 255}},
                                     {15.0f, {66, 163, 169, 255}},  {43.0f, {98, 185, 70, 255}},
                                     {58.0f, {209, 209, 209, 255}}, {93.0f, {255, 139, 0, 255}},
                                     {100.0f, {255, 0, 0, 255}}};
    ASSERT_EQ(SetFalseColorMap(id, stops, 7), 0u);
    auto in = instanceOf(id);
    EXPECT_EQ(probe(*in).m_falseColorCount, 7u);
    // Seven stops of eight bytes each, a float and four colour bytes, make 56. The kernel reads
    // them in this layout, so a field added to the entry would shift all stops after the first.
    EXPECT_EQ(bufferBytes(probe(*in).m_falseColorMap), 56u);

    // A flat luma field of Y' 235 (100 IRE) takes the last stop. The frame is
    // wide enough for work groups that share one table of the 256 codes.
    const uint32_t w = 256, h = 2;
    Bytes uyvy;
    for (uint32_t i = 0; i < w * h / 2; ++i)
        uyvy.insert(uyvy.end(), {128, 235, 128, 235});
    Destinations d(w, h, true);
    ASSERT_EQ(render(id, uyvy, w, h, qrw_rocl_pixfmt_uyvy_422, d), 0u);
    for (size_t i = 0; i < d.falseColor.size(); i += 4) {
        ASSERT_EQ(Bytes(d.falseColor.begin() + i, d.falseColor.begin() + i + 4), Bytes({255, 0, 0, 255}));
    }

    // A null table with a count is refused before anything changes. A count of 0 is refused as
    // well, but it empties the table in force, as the checks below show.
    EXPECT_EQ(SetFalseColorMap(id, nullptr, 3), 7u) << "a null table with a count is never read";
    EXPECT_EQ(probe(*in).m_falseColorCount, 7u) << "the table in force stays";
    EXPECT_EQ(SetFalseColorMap(id, stops, 0), 2u);
    EXPECT_EQ(probe(*in).m_falseColorCount, 0u);
    // Without stops the false colour is transparent, not the last table's.
    ASSERT_EQ(render(id, uyvy, w, h, qrw_rocl_pixfmt_uyvy_422, d), 0u);
    EXPECT_EQ(d.falseColor, Bytes(d.falseColor.size(), 0));
}

TEST(GetPixelData, readsTheLastConvertedPixelAtItsOffsets)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 46;
    uint8_t rgba[4] = {1, 2, 3, 4}, yuv[3] = {5, 6, 7};
    // Nothing was rendered yet, so there is no frame and pixel (0, 0) already lies outside. The
    // answer is the same 6 as for coordinates past the edge of a real frame.
    EXPECT_EQ(GetPixelData(id, 0, 0, rgba, yuv), 6u) << "before any render";

    const uint32_t w = 1920, h = 1080;
    Bytes source = randomBytes(size_t{w} * h * 4, 6);
    Destinations d(w, h, false);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
    ASSERT_EQ(GetPixelData(id, 1919, 1079, rgba, yuv), 0u);
    EXPECT_EQ(Bytes(rgba, rgba + 4), Bytes(source.end() - 4, source.end()));
    const auto in = instanceOf(id);
    uint8_t expectedYuv[3] = {};
    // Reads the expected bytes straight from the device. The last pixel is number 1079 x 1920 +
    // 1919 = 2,073,599, and three bytes a pixel put it at 6,220,797.
    ASSERT_EQ(probe(*in).m_queueTransfer.enqueueReadBuffer(probe(*in).m_yuv, CL_TRUE, 6'220'797, 3, expectedYuv),
              CL_SUCCESS);
    EXPECT_EQ(Bytes(yuv, yuv + 3), Bytes(expectedYuv, expectedYuv + 3));
    // Coordinates start at 0, so x = 1920 and y = 1080 are the first ones outside. Accepting x =
    // 1920 would return the first pixel of the next row.
    EXPECT_EQ(GetPixelData(id, 1920, 0, rgba, yuv), 6u);
    EXPECT_EQ(GetPixelData(id, 0, 1080, rgba, yuv), 6u);
    EXPECT_EQ(GetPixelData(id, 10, 10, nullptr, nullptr), 0u);
    // Into caller memory a CPU device uses in place, the read still sees the
    // new frame: with the frame off the alignment the picture alone is drawn
    // there, and the read converts the frame into the instance's buffer again.
    for (const size_t frameOffset : {size_t{16}, size_t{0}}) {
        SCOPED_TRACE(::testing::Message() << "frame " << frameOffset << " bytes off the alignment");
        const Bytes next = randomBytes(source.size(), 7 + static_cast<uint32_t>(frameOffset));
        Destinations placed(w, h, false);
        ASSERT_EQ(renderPlaced(id, next, w, h, qrw_rocl_pixfmt_rgba_8888, placed, {},
                               [&](size_t i) { return i == 10 ? frameOffset : size_t{0}; }),
                  0u);
        EXPECT_EQ(placed.picture, next);
        // The flag says that the instance's RGBA buffer is older than the picture, because the
        // picture went straight into the caller's memory. The pixel reads below must bring the
        // buffer up to date before they use it.
        EXPECT_EQ(probe(*in).m_rgbaBehind, probe(*in).m_hostBus == HostBus::hostMemory && frameOffset != 0)
            << "the picture drawn in place";
        ASSERT_EQ(GetPixelData(id, 1919, 1079, rgba, nullptr), 0u);
        EXPECT_EQ(Bytes(rgba, rgba + 4), Bytes(next.end() - 4, next.end()));
        ASSERT_EQ(GetPixelData(id, 7, 3, rgba, nullptr), 0u);
        EXPECT_EQ(Bytes(rgba, rgba + 4), Bytes(next.begin() + (3 * w + 7) * 4, next.begin() + (3 * w + 8) * 4));
    }

    // While a read of the instance runs, a second one answers at once and writes nothing.
    probe(*in).m_pixelReadBusy.store(true);
    uint8_t untouched[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetPixelData(id, 0, 0, untouched, nullptr), 0u);
    EXPECT_EQ(Bytes(untouched, untouched + 4), Bytes({9, 9, 9, 9}));
    probe(*in).m_pixelReadBusy.store(false);
}

// Pixel reads whose command has the status a test gives: the `which`-th read
// (0 the YUV read, 1 the RGBA read).
class PixelReadStatus : public RenderCommands {
public:
    // `which` counts the reads made through this object, so a test installs a new one for each
    // case to start again at 0.
    PixelReadStatus(int which, cl_int code) : m_which(which), m_code(code) {}

    cl_int readAt(cl::CommandQueue& q, const cl::Buffer& from, size_t offset, size_t bytes, void* to,
                  const Events& wait, cl::Event* done) override
    {
        // The real read runs in any case and just its reported state is changed later. The
        // caller's result can then be wrong only if the state is ignored.
        const cl_int err = RenderCommands::readAt(q, from, offset, bytes, to, wait, done);
        if (m_reads++ == m_which)
            m_picked = *done;
        return err;
    }
    cl_int status(const cl::Event& event) override
    {
        // The picked event is empty until the chosen read has been made, and it is compared only
        // after that check. All other events report their true state. Keeping the event also keeps
        // its handle from being reused.
        return m_picked() != nullptr && event() == m_picked() ? m_code : RenderCommands::status(event);
    }

private:
    int m_which;
    cl_int m_code;
    int m_reads = 0;
    cl::Event m_picked;
};

// A pixel read hands the caller's bytes back only once its read completed:
// one still submitted or failed answers 5 with the read's warning.
TEST(GetPixelData, aReadThatDidNotCompleteAnswersFiveAndWarns)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 90;
    const uint32_t w = 16, h = 4;
    const Bytes source = randomBytes(size_t{w} * h * 4, 90);
    Destinations d(w, h, false);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
    const auto in = instanceOf(id);
    struct Case {
        int which;
        cl_int code;
        const char* warning;
    };
    // Both destinations are given in these calls, so read 0 is the YUV pixel and read 1 the RGBA
    // pixel. Two states are above zero and one is an error, as a command that is still running
    // must not count as finished.
    const Case cases[] = {
        {0, CL_SUBMITTED, "Failed to read from YUV Buffer: [2] CL_SUBMITTED"},
        {0, CL_OUT_OF_RESOURCES, "Failed to read from YUV Buffer: [-5] CL_OUT_OF_RESOURCES"},
        {1, CL_RUNNING, "Failed to read from RGBA Buffer: [1] CL_RUNNING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // This also replaces the commands that the render had wrapped, so the reads reach the
        // altered status directly.
        probe(*in).m_commands = std::make_unique<PixelReadStatus>(c.which, c.code);
        uint8_t rgba[4] = {}, yuv[3] = {};
        LogCapture log;
        EXPECT_EQ(GetPixelData(id, 3, 2, rgba, yuv), 5u);
        EXPECT_EQ(LogCapture::texts(qrw_com_log_level_warning), std::vector<std::string>{c.warning});
    }
    probe(*in).m_commands = std::make_unique<RenderCommands>();
    uint8_t rgba[4] = {};
    EXPECT_EQ(GetPixelData(id, 3, 2, rgba, nullptr), 0u);
    EXPECT_EQ(Bytes(rgba, rgba + 4), Bytes(source.begin() + (2 * w + 3) * 4, source.begin() + (2 * w + 4) * 4));
}

TEST(GetPixelData, concurrentReadsNeverCorruptThePixel)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 47;
    const uint32_t w = 64, h = 64;
    const Bytes source = randomBytes(size_t{w} * h * 4, 8);
    Destinations d(w, h, false);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The rest is shared, and only the counter is written, which is why it is atomic.
        readers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const uint32_t x = (t * 13 + i) % w, y = (t * 7 + i * 3) % h;
                uint8_t rgba[4] = {0, 0, 0, 0};
                // A read that finds another one running answers 0 too, so the result cannot tell
                // the two apart. The buffer is therefore set to zero before each call and judged
                // by its contents.
                const uint32_t r = GetPixelData(id, x, y, rgba, nullptr);
                const size_t at = (size_t{y} * w + x) * 4;
                // Either the pixel, or turned away with the buffer untouched.
                const bool read = std::equal(rgba, rgba + 4, source.begin() + static_cast<std::ptrdiff_t>(at));
                const bool turnedAway = rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0 && rgba[3] == 0;
                if (r != 0 || !(read || turnedAway))
                    ++wrong;
            }
        });
    }
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(KernelSource, missingThenBrokenThenPresentIsTriedAgainOnEveryCall)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 52;
    // The text has to be read before the temporary folder takes over, because that folder holds no
    // kernel source until the test writes one.
    const std::string full = readTextFile(kernelSourcePath);
    ASSERT_FALSE(full.empty()) << "kernel source not staged";
    testing::TempWorkingFolder folder;
    {
        LogCapture log;
        // With no source to build, the call answers 8 and no usable instance remains. The steps
        // that follow use the same id to show that the failure is not remembered.
        EXPECT_EQ(ToggleLUT(id, true), 8u);
        EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error),
                  std::vector<std::string>{"Failed to load program: Missing Kernel Source"});
    }
    // The appended line is a syntax error behind an otherwise complete source. The file is thus
    // found and the failure comes from the compiler, with answer 10 and the build text on standard
    // output.
    folder.writeKernelSource(full + "\n__kernel void broken( {\n");
    {
        LogCapture log;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ToggleLUT(id, true), 10u);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Error building: "), std::string::npos);
        const auto errors = LogCapture::texts(qrw_com_log_level_error);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find("[-11] CL_BUILD_PROGRAM_FAILURE"), std::string::npos) << errors.front();
    }
    folder.writeKernelSource(full);
    // The same id now succeeds without a new device selection or a restart, which shows that a
    // source put right is picked up by the next call.
    EXPECT_EQ(ToggleLUT(id, true), 0u);
    EXPECT_TRUE(probe(*instanceOf(id)).m_lutEnabled.load());
}

TEST(KernelSource, missingLooksAreReportedOnlyWhenSwitchedOn)
{
    REQUIRE_DEVICE();
    const std::string full = readTextFile(kernelSourcePath);
    ASSERT_FALSE(full.empty()) << "kernel source not staged";
    struct Case {
        const char* kernel;
        uint8_t id;
        bool peaking, zebra;
    };
    const Case cases[] = {{"apply_zebra", 48, false, true}, {"apply_focus_peaking", 49, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kernel);
        std::string source = full;
        // The opening bracket is part of the search so that the definition itself is found and not
        // a longer name that begins the same way. The new name leaves a program that builds but
        // lacks the kernel.
        const std::string name = std::string("void ") + c.kernel + "(";
        const size_t at = source.find(name);
        ASSERT_NE(at, std::string::npos);
        source.replace(at, name.size(), std::string("void ") + c.kernel + "_absent(");
        testing::TempWorkingFolder folder;
        folder.writeKernelSource(source);
        const Bytes frame(32 * 2 * 4, 90);
        Destinations d(32, 2, true);
        // The first render of this id builds the altered program. It must succeed, because a
        // kernel that no look asks for may be absent.
        ASSERT_EQ(render(c.id, frame, 32, 2, qrw_rocl_pixfmt_rgba_8888, d), 0u) << "looks off";
        Looks looks;
        looks.peaking.enabled = c.peaking;
        looks.peaking.threshold = 0.3f;
        looks.peaking.gain = 4.0f;
        looks.zebra.enabled = c.zebra;
        looks.zebra.threshold = 0.75f;
        LogCapture log;
        EXPECT_EQ(render(c.id, frame, 32, 2, qrw_rocl_pixfmt_rgba_8888, d, looks), 11u);
        EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error), std::vector<std::string>{"Missing render kernel"});
        // The failed render must not spoil the instance: once the looks are off again, the same
        // frame is rendered as before.
        looks = {};
        EXPECT_EQ(render(c.id, frame, 32, 2, qrw_rocl_pixfmt_rgba_8888, d, looks), 0u) << "looks off again";
    }
}

TEST(SelectDevice, startsEveryInstanceAfresh)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 50;
    const uint32_t w = 32, h = 4;
    const Bytes source(size_t{w} * h * 4, 77);
    Destinations d(w, h, false);
    // Changes four things from their defaults, the LUT switch, its intensity, the stops and the
    // frame, so that the checks below can see each of them return.
    ASSERT_EQ(ToggleLUT(id, true), 0u);
    ASSERT_EQ(UpdateLUTIntensity(id, 0.25f), 0u);
    const FalseColorEntry stop{0.0f, {1, 2, 3, 4}};
    ASSERT_EQ(SetFalseColorMap(id, &stop, 1), 0u);
    ASSERT_EQ(render(id, source, w, h, qrw_rocl_pixfmt_rgba_8888, d), 0u);
    // A weak pointer is needed here. A shared one would keep the old instance alive, and the check
    // that it is gone could not pass.
    const std::weak_ptr<RendererInstance> old = instanceOf(id);

    const DeviceInfo* selected = GetSelectedDevice();
    ASSERT_NE(selected, nullptr);
    // Selecting the device that is already selected must count as a new start as well, not as a
    // call with nothing to do.
    ASSERT_EQ(SelectDevice(selected->index), 0u);
    EXPECT_TRUE(old.expired()) << "the old instance is gone once nobody uses it";
    uint8_t rgba[4] = {};
    EXPECT_EQ(GetPixelData(id, 0, 0, rgba, nullptr), 6u) << "no frame on the fresh instance";
    // The look-up makes a new instance under the old id. Its LUT is off at intensity 1 with no
    // table, and it has no false-colour stops.
    const auto fresh = instanceOf(id);
    EXPECT_FALSE(probe(*fresh).m_lutEnabled.load());
    EXPECT_EQ(probe(*fresh).m_lutIntensity.load(), 1.0f);
    EXPECT_EQ(probe(*fresh).m_falseColorCount, 0u);
    EXPECT_EQ(probe(*fresh).m_lut(), nullptr);
}

// Every format the CPU thumbnails take converts to the same picture on the
// device, within one code value; rgb_888 (which they do not take) comes out
// as its own bytes.
TEST(RenderPipeline, picturesOfEveryFormatAgreeWithTheThumbnails)
{
    REQUIRE_DEVICE();
    constexpr uint8_t id = 51;
    const uint32_t w = 96, h = 54;
    const uint32_t formats[] = {
        qrw_rocl_pixfmt_rgba_8888,     qrw_rocl_pixfmt_bgra_8888,         qrw_rocl_pixfmt_argb_8888,
        qrw_rocl_pixfmt_bgrx_8888,     qrw_rocl_pixfmt_bgr_888_inverse_y, qrw_rocl_pixfmt_rgb_888,
        qrw_rocl_pixfmt_uyvy_422,      qrw_rocl_pixfmt_yuyv_422,          qrw_rocl_pixfmt_nv12,
        qrw_rocl_pixfmt_uyvy_10bit_422};
    for (uint32_t colorSpace : {0u, 1u, 3u}) {
        for (uint32_t format : formats) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " colour space " << colorSpace);
            // The frame has exactly the bytes its format needs, and the seed depends on format and
            // colour space, so no two combinations share their data by accident.
            const Bytes source = randomBytes(frameByteCount(format, w, h), format * 31 + colorSpace);
            Destinations d(w, h, false);
            ASSERT_EQ(render(id, source, w, h, format, d, {}, colorSpace), 0u);
            Bytes expected(size_t{w} * h * 4);
            if (format == qrw_rocl_pixfmt_rgb_888) {
                for (size_t i = 0; i < size_t{w} * h; ++i) {
                    // The expected picture is the three source bytes of each pixel followed by an
                    // opaque alpha. Source pixel 2, for example, starts at byte 6 and its result
                    // at byte 8.
                    expected[i * 4] = source[i * 3];
                    expected[i * 4 + 1] = source[i * 3 + 1];
                    expected[i * 4 + 2] = source[i * 3 + 2];
                    expected[i * 4 + 3] = 255;
                }
            } else {
                ASSERT_EQ(RenderThumbnail(source.data(), {w, h}, expected.data(), {w, h}, format, colorSpace), 0u);
            }
            long worst = 0;
            size_t worstAt = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                const long diff = std::labs(long{expected[i]} - long{d.picture[i]});
                // Keeps the first of the largest differences, so the message can name one place. A
                // position of 10 is reported as pixel 2, channel 2, with both values beside it.
                if (diff > worst) {
                    worst = diff;
                    worstAt = i;
                }
            }
            EXPECT_EQ(worst, 0) << "pixel " << worstAt / 4 << " channel " << worstAt % 4 << ": thumbnail "
                                << int(expected[worstAt]) << ", device " << int(d.picture[worstAt]);
        }
    }
}

} // namespace
} // namespace qrw::renderer
