/*
 * Checks how the renderer plans its work for one frame, using a table of cases and one
 * parameterised test. A case states how a device and a request differ from a common default, plus
 * the plan expected for them. The test builds the request from pointers into a static buffer,
 * wraps the device's traits in a DeviceClass, calls makeRenderPlan and compares the plan field by
 * field. Image indices tie the parts together: wantedImage, the read-back arrays and renderImages
 * must agree on the order, with the picture at index 0.
 */
#include "render_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

namespace qrw::renderer {
namespace {

// Caller memory on and off a base alignment of 128 bytes; the plan only
// looks at the addresses.
constexpr size_t alignment = 128;
// The buffer holds 4096 bytes. The furthest address handed out is the source slot off the
// alignment, 10 * 256 + 64 = 2624, so more images or a wider slot spacing need this size checked
// again.
alignas(alignment) uint8_t memory[32 * alignment];

// Gives each image index its own slot of two alignments, 256 bytes, so no two pointers in a
// request are equal. Image 3 lies at offset 768, a multiple of 128; off the alignment it lies at
// 832, which leaves a remainder of 64. The index one past the last image serves as the source
// frame's slot.
uint8_t* callerMemory(size_t image, bool aligned)
{
    return memory + image * 2 * alignment + (aligned ? 0 : 64);
}

// A case carries a single look, so the test sets at most one of the request's three look flags.
enum class Look { none, lut, peaking, zebra };
enum class Wanted { everything, kPictureAlone, live, threeWaveforms, yuvParade };

// live: the picture, false colour, luma waveform and vectorscope;
// threeWaveforms: the picture and the luma, RGB and RGB parade waveforms
// (the application's default slots); yuvParade: the picture and that parade.
bool wantedImage(Wanted wanted, size_t image)
{
    // Image 0 is part of every selection. The numbers are positions in renderImages: 2 to 6 are
    // waveforms, and 7 onwards are the square scopes.
    switch (wanted) {
    case Wanted::everything:
        return true;
    case Wanted::kPictureAlone:
        return image == 0;
    case Wanted::live:
        return image == 0 || image == 1 || image == 2 || image == 7;
    case Wanted::threeWaveforms:
        return image == 0 || image == 2 || image == 3 || image == 4;
    case Wanted::yuvParade:
        return image == 0 || image == 6;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new selection is not handled.
    return false;
}

// The device classes as the instance reads them: CL_DEVICE_TYPE's CPU bit
// and CL_DEVICE_HOST_UNIFIED_MEMORY.
enum class Device { discreteGpu, integratedGpu, cpu, cpuWithoutUnifiedMemory };

// Splits the device into the two facts hostBusFor takes. The CPU without unified memory passes
// true and false, the one combination where the flags disagree about sharing memory with the host,
// and its case still expects work in place.
HostBus busOf(Device device)
{
    const bool cpu = device == Device::cpu || device == Device::cpuWithoutUnifiedMemory;
    const bool unified = device == Device::integratedGpu || device == Device::cpu;
    return hostBusFor(cpu, unified);
}

// A case names what differs from a discrete GPU rendering every image,
// without a look, from caller memory on the alignment.
struct Case {
    // Also becomes the test's name once all but letters and digits are dropped, so two names must
    // differ in more than spaces or punctuation.
    const char* name;
    Device device = Device::discreteGpu;
    Look look = Look::none;
    bool sourceAligned = true;
    bool imagesAligned = true;
    Wanted wanted = Wanted::everything;
    // Has the same effect as a frame off the alignment: the source cannot be used in place even
    // though its address would allow it.
    bool sourceShareRefused = false;
    // Matters only where staging would be used. The discrete GPU then expects no staging at all,
    // while the CPU device's plan stays as it was.
    bool stagingRefused = false;
    // False selects the full commands, whose cases expect a copy to the composite even without a
    // look, every accumulator cleared and every component counted, whatever images are wanted.
    bool lean = true;
    bool waveformGroupFits = true;
    // An expected result, not an input: true when the waveform group does not fit and at least one
    // waveform is wanted. The picture alone with the same device expects false.
    bool refusesWaveforms = false;
    // Zero stands for an unknown alignment, and nothing is then used in place, even on a CPU
    // device with aligned pointers.
    size_t baseAlignment = alignment;
    // An expected result, not an input. It follows the images asked for rather than whether the
    // waveform group fits: the live selection expects luma alone in both situations.
    uint32_t waveformCounts = kCountEveryComponent;

    // The cases fill this by position, so reordering the adjacent bools would change their meaning
    // without a compile error.
    struct Expected {
        // The picture may be drawn straight into the caller's memory by one of two buffers. It is
        // rgba when nothing is copied to the composite and the frame itself is not in place, and
        // the composite when looks or the full commands draw there. imagesInPlace speaks for the
        // images after the picture.
        bool sourceInPlace, rgbaInPlace, compositeInPlace, copyToComposite, imagesInPlace;
        // The frame and every image read back go through staging memory.
        bool staged;
        // The first two entries belong to the waveforms and the third to the vectorscope; the live
        // selection expects those three and leaves the last two uncleared.
        std::array<bool, kAccumulatorCount> clears;
        std::array<bool, kRenderImageCount> readBacks;
    } expected;
};

constexpr std::array<bool, kAccumulatorCount> kAllClears = {true, true, true, true, true};
// Expected even for the picture alone, where no component is counted: the waveform accumulators
// are still cleared as long as the group fits.
constexpr std::array<bool, kAccumulatorCount> kWaveformClears = {true, true, false, false, false};
constexpr std::array<bool, kRenderImageCount> kAllImages = {true, true, true, true, true, true, true, true, true, true};
// The entries left out are value-initialised to false, so only image 0 is read back.
constexpr std::array<bool, kRenderImageCount> kPictureAlone = {true};
constexpr std::array<bool, kRenderImageCount> kLiveImages = {true,  true,  true, false, false,
                                                             false, false, true, false, false};
// Without the waveform group: the picture, false colour and square scopes.
constexpr std::array<bool, kRenderImageCount> kAllButWaveforms = {true,  true,  false, false, false,
                                                                  false, false, true,  true,  true};
constexpr std::array<bool, kRenderImageCount> kLiveButWaveforms = {true,  true,  false, false, false,
                                                                   false, false, true,  false, false};
constexpr std::array<bool, kRenderImageCount> kThreeWaveforms = {true,  false, true,  true,  true,
                                                                 false, false, false, false, false};
constexpr std::array<bool, kRenderImageCount> kYuvParade = {true, false, false, false, false, false, true};

// Designated initialisers must keep the order of the fields in Case, and a field left out keeps
// its default. As an example, the integrated GPU with frame and images off the alignment can use
// nothing in place, and it does not stage either, so its first six values are all false. Its live
// selection then clears the waveform accumulators and the vectorscope's, and reads back images 0,
// 1, 2 and 7.
const Case cases[] = {
    {.name = "a discrete GPU stages the frame and every image",
     .expected = {false, false, false, false, false, true, kAllClears, kAllImages}},
    {.name = "a discrete GPU under a look draws on the composite",
     .look = Look::lut,
     .expected = {false, false, false, true, false, true, kAllClears, kAllImages}},
    {.name = "a discrete GPU whose staging memory was refused copies straight",
     .stagingRefused = true,
     .expected = {false, false, false, false, false, false, kAllClears, kAllImages}},
    {.name = "an integrated GPU reads the aligned frame and draws the images in place",
     .device = Device::integratedGpu,
     .expected = {true, false, false, false, true, false, kAllClears, kAllImages}},
    {.name = "an integrated GPU copies memory off the alignment straight",
     .device = Device::integratedGpu,
     .sourceAligned = false,
     .imagesAligned = false,
     .wanted = Wanted::live,
     .waveformCounts = kCountLuma,
     .expected = {false, false, false, false, false, false, {true, true, true, false, false}, kLiveImages}},
    {.name = "an integrated GPU draws the picture in place when the frame is off the alignment",
     .device = Device::integratedGpu,
     .sourceAligned = false,
     .expected = {false, true, false, false, true, false, kAllClears, kAllImages}},
    {.name = "a CPU device that reports no unified memory still works in place",
     .device = Device::cpuWithoutUnifiedMemory,
     .expected = {true, false, false, false, true, false, kAllClears, kAllImages}},
    {.name = "a refused staging leaves a CPU device in place",
     .device = Device::cpu,
     .stagingRefused = true,
     .expected = {true, false, false, false, true, false, kAllClears, kAllImages}},
    // The caller's frame is used in place, so the convert cannot draw into
    // the caller's picture: a pixel read could not convert the frame again.
    {.name = "a CPU device reads the aligned frame in place",
     .device = Device::cpu,
     .expected = {true, false, false, false, true, false, kAllClears, kAllImages}},
    {.name = "a CPU device draws the picture in place when the frame is off the alignment",
     .device = Device::cpu,
     .sourceAligned = false,
     .expected = {false, true, false, false, true, false, kAllClears, kAllImages}},
    {.name = "a CPU device draws the picture in place when the frame cannot be shared",
     .device = Device::cpu,
     .sourceShareRefused = true,
     .expected = {false, true, false, false, true, false, kAllClears, kAllImages}},
    {.name = "a CPU device under peaking draws the looks into the caller's picture",
     .device = Device::cpu,
     .look = Look::peaking,
     .expected = {true, false, true, true, true, false, kAllClears, kAllImages}},
    {.name = "a CPU device under zebra copies what is off the alignment",
     .device = Device::cpu,
     .look = Look::zebra,
     .sourceAligned = false,
     .imagesAligned = false,
     .expected = {false, false, false, true, false, false, kAllClears, kAllImages}},
    {.name = "a CPU device copies images off the alignment",
     .device = Device::cpu,
     .sourceAligned = false,
     .imagesAligned = false,
     .wanted = Wanted::live,
     .waveformCounts = kCountLuma,
     .expected = {false, false, false, false, false, false, {true, true, true, false, false}, kLiveImages}},
    {.name = "a CPU device whose alignment is unknown uses nothing in place",
     .device = Device::cpu,
     .baseAlignment = 0,
     .expected = {false, false, false, false, false, false, kAllClears, kAllImages}},
    {.name = "the full commands copy the picture and clear every accumulator",
     .device = Device::cpu,
     .sourceAligned = false,
     .wanted = Wanted::kPictureAlone,
     .lean = false,
     .expected = {false, false, true, true, false, false, kAllClears, kPictureAlone}},
    {.name = "the picture alone clears only the waveforms' accumulators",
     .wanted = Wanted::kPictureAlone,
     .waveformCounts = 0,
     .expected = {false, false, false, false, false, true, kWaveformClears, kPictureAlone}},
    {.name = "a refused waveform group reads back no waveform",
     .wanted = Wanted::live,
     .waveformGroupFits = false,
     .refusesWaveforms = true,
     .waveformCounts = kCountLuma,
     .expected = {false, false, false, false, false, true, {false, false, true, false, false}, kLiveButWaveforms}},
    {.name = "a refused waveform group under the full commands still clears all",
     .look = Look::zebra,
     .lean = false,
     .waveformGroupFits = false,
     .refusesWaveforms = true,
     .expected = {false, false, false, true, false, true, kAllClears, kAllButWaveforms}},
    {.name = "a refused waveform group refuses nothing when no waveform is wanted",
     .wanted = Wanted::kPictureAlone,
     .waveformGroupFits = false,
     .waveformCounts = 0,
     .expected = {false, false, false, false, false, true, {false, false, false, false, false}, kPictureAlone}},
    {.name = "a refused waveform group refuses the YUV parade alone",
     .wanted = Wanted::yuvParade,
     .waveformGroupFits = false,
     .refusesWaveforms = true,
     .waveformCounts = kCountLuma | kCountChroma,
     .expected = {false, false, false, false, false, true, {false, false, false, false, false}, kPictureAlone}},
    {.name = "the default waveforms count no chroma",
     .device = Device::cpu,
     .sourceAligned = false,
     .wanted = Wanted::threeWaveforms,
     .waveformCounts = kCountRgb | kCountLuma,
     .expected = {false, true, false, false, true, false, kWaveformClears, kThreeWaveforms}},
    {.name = "the YUV parade counts luma and chroma",
     .wanted = Wanted::yuvParade,
     .waveformCounts = kCountLuma | kCountChroma,
     .expected = {false, false, false, false, false, true, kWaveformClears, kYuvParade}},
    {.name = "the full commands count every component",
     .device = Device::cpu,
     .wanted = Wanted::yuvParade,
     .lean = false,
     .expected = {true, false, true, true, true, false, kAllClears, kYuvParade}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class RenderPlanCases : public ::testing::TestWithParam<Case> {};

TEST_P(RenderPlanCases, decidesTheCommandsAndTheCallersMemoryInPlace)
{
    const Case& c = GetParam();
    RenderRequest request;
    // The format is the same for all cases, which is why the test can expect one fixed convert
    // kernel.
    request.pixelFormat = qrw_rocl_pixfmt_uyvy_422;
    request.source = callerMemory(kRenderImageCount, c.sourceAligned);
    request.sourceShareRefused = c.sourceShareRefused;
    request.stagingRefused = c.stagingRefused;
    request.lut = c.look == Look::lut;
    request.peaking = c.look == Look::peaking;
    request.zebra = c.look == Look::zebra;
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        if (wantedImage(c.wanted, i)) {
            // renderImages supplies a pointer to the member of dst for index i. Images not wanted
            // keep the request's default destination.
            request.dst.*renderImages[i].member = callerMemory(i, c.imagesAligned);
        }
    }
    // Initialised by position; the last two values are both bools, so swapping them would still
    // compile.
    const DeviceClass device{busOf(c.device), c.baseAlignment, c.lean, c.waveformGroupFits};
    const RenderPlan plan = makeRenderPlan(request, device);

    EXPECT_EQ(plan.convert, KernelId::convertUyvy422);
    EXPECT_EQ(plan.sourceInPlace, c.expected.sourceInPlace);
    EXPECT_EQ(plan.rgbaInPlace, c.expected.rgbaInPlace);
    EXPECT_EQ(plan.compositeInPlace, c.expected.compositeInPlace);
    EXPECT_EQ(plan.copyToComposite, c.expected.copyToComposite);
    EXPECT_FALSE(plan.rgbaInPlace && plan.compositeInPlace) << "one buffer over the caller's picture at most";
    // Starts at 1 because the picture's place is checked through rgbaInPlace and compositeInPlace
    // above. An image that was not asked for must not be marked in place, even when the case
    // expects images in place.
    for (size_t i = 1; i < kRenderImageCount; ++i) {
        EXPECT_EQ(plan.imageInPlace[i], c.expected.imagesInPlace && wantedImage(c.wanted, i)) << "image " << i;
    }
    EXPECT_EQ(plan.sourceStaged, c.expected.staged);
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        // Staging follows the read-backs rather than the wish list: with a refused waveform group,
        // image 2 of the live selection is wanted but neither read back nor staged.
        EXPECT_EQ(plan.imageStaged[i], c.expected.staged && c.expected.readBacks[i]) << "image " << i << " staged";
    }
    EXPECT_FALSE(plan.sourceStaged && plan.sourceInPlace);
    EXPECT_EQ(plan.lut, request.lut);
    EXPECT_EQ(plan.peaking, request.peaking);
    EXPECT_EQ(plan.zebra, request.zebra);
    // Depends on the device alone, so it is expected true even when only the picture is wanted.
    EXPECT_EQ(plan.waveforms, c.waveformGroupFits);
    EXPECT_EQ(plan.refusesWaveforms, c.refusesWaveforms);
    EXPECT_EQ(plan.clears, c.expected.clears);
    EXPECT_EQ(plan.waveformCounts, c.waveformCounts);
    EXPECT_EQ(plan.readBacks, c.expected.readBacks);
    for (size_t s = 0; s < plan.squareScopes.size(); ++s) {
        // Scope s is image 7 + s. The comparison uses the wanted images, since a refused waveform
        // group leaves the square scopes untouched.
        EXPECT_EQ(plan.squareScopes[s], wantedImage(c.wanted, 7 + s)) << "square scope " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, RenderPlanCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // parameter name. The cast matters because isalnum is undefined
                                 // for negative values, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(*p))) {
                                     name += *p;
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace qrw::renderer
