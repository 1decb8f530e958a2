/*
 * Checks how a renderer instance is set up, loads its OpenCL program, sizes its work groups and is
 * destroyed. Tests on the fixture need a real device and are skipped without one; they write a
 * small kernel source into a temporary folder, call loadProgram and then look at the result code,
 * the kernel table, the log or the private fields through probe. The remaining tests need no
 * device: they feed tables of inputs to the free functions that choose queue properties, kernel
 * shape, group size and convert kernel, or use an instance made from a null device.
 */
#include "renderer_instance_probe.h"
#include "renderer_instance.h"

#include "kernel_group_size.h"
#include "log_capture.h"
#include "support/environment.h"
#include "opencl_device_queries.h"
#include "temp_working_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace qrw::renderer {
namespace {

using testing::LogCapture;
using testing::TempWorkingFolder;

// The first available device of the first platform that has one (PoCL's CPU
// device on machines without a GPU).
cl::Device anyDevice()
{
    OpenClDeviceQueries queries;
    for (cl_platform_id platform : queries.platforms()) {
        for (cl_device_id device : queries.devices(platform, CL_DEVICE_TYPE_ALL)) {
            // The true asks the wrapper to retain the handle, so that the release in its
            // destructor is balanced whether or not the device is reference counted.
            return cl::Device(device, true);
        }
    }
    // A null handle tells the caller that no platform offered a device.
    return cl::Device();
}

// googletest makes a new fixture object for each test, so the folder and the kernel source written
// into it are not shared between tests.
class RendererInstanceOnDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = anyDevice();
        if (m_device() == nullptr) {
            // A skip raised in SetUp also keeps the test body from running, so the bodies can use
            // m_device without a null check.
            GTEST_SKIP() << "no OpenCL device";
        }
    }
    cl::Device m_device;
    TempWorkingFolder m_folder;
};

TEST_F(RendererInstanceOnDevice, startsEmptyWithContextAndQueues)
{
    RendererInstance instance(m_device);
    EXPECT_NE(probe(instance).m_context(), nullptr);
    EXPECT_NE(probe(instance).m_queueKernels(), nullptr);
    EXPECT_NE(probe(instance).m_queueTransfer(), nullptr);
    EXPECT_NE(probe(instance).m_queueKernels(), probe(instance).m_queueTransfer());
    // Starts at a nonzero value so that the zero expected below has to come from the driver and
    // not from the initialiser.
    cl_command_queue_properties kernels = 1;
    ASSERT_EQ(probe(instance).m_queueKernels.getInfo(CL_QUEUE_PROPERTIES, &kernels), CL_SUCCESS);
    EXPECT_EQ(kernels, 0u) << "in order, no profiling";
    cl_command_queue_properties transfer = 1;
    ASSERT_EQ(probe(instance).m_queueTransfer.getInfo(CL_QUEUE_PROPERTIES, &transfer), CL_SUCCESS);
    EXPECT_EQ(transfer, transferQueueProperties(m_device.getInfo<CL_DEVICE_TYPE>())) << "no profiling";
    EXPECT_EQ(probe(instance).m_lutSize, 0u);
    EXPECT_FALSE(probe(instance).m_lutEnabled);
    EXPECT_EQ(probe(instance).m_lutIntensity, 1.0f);
    EXPECT_EQ(probe(instance).m_falseColorCount, 0u);
    EXPECT_FALSE(probe(instance).m_programLoaded);
    EXPECT_FALSE(probe(instance).m_pixelReadBusy);
    EXPECT_EQ(probe(instance).m_source(), nullptr);
    // The table carries its names from construction on, in the order of kernelNames, while the
    // kernel handles stay null until loadProgram fills them.
    for (size_t i = 0; i < kernelCount; ++i) {
        EXPECT_STREQ(probe(instance).m_kernels[i].name, kernelNames[i]);
        EXPECT_EQ(probe(instance).m_kernels[i].kernel(), nullptr);
    }
}

TEST(TransferQueue, runsOutOfOrderOnlyOnCpuDevices)
{
    // The device type is a bit field, so a plain comparison with CPU would not do: CPU with the
    // DEFAULT bit still counts as a CPU, while CPU together with GPU does not and gets an in-order
    // queue. A type of 0 gets the in-order queue as well.
    const struct {
        cl_device_type type;
        cl_command_queue_properties expected;
    } cases[] = {
        {CL_DEVICE_TYPE_CPU, CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_DEFAULT, CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE},
        {CL_DEVICE_TYPE_GPU, 0},
        {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, 0},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU, 0},
        {CL_DEVICE_TYPE_ACCELERATOR, 0},
        {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transferQueueProperties(c.type), c.expected) << "device type " << c.type;
    }
}

TEST(KernelShape, cpuShapeOnlyForCpuDevicesUnlessForced)
{
    // A forced value wins over the device type only if it is exactly "gpu" or "cpu". The
    // upper-case "GPU" on a CPU device and the empty string on a GPU device are ignored, and the
    // type decides as if nothing were forced.
    const struct {
        cl_device_type type;
        const char* forced;
        KernelShape expected;
    } cases[] = {
        {CL_DEVICE_TYPE_CPU, nullptr, KernelShape::cpu},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_DEFAULT, nullptr, KernelShape::cpu},
        {CL_DEVICE_TYPE_GPU, nullptr, KernelShape::gpu},
        {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, nullptr, KernelShape::gpu},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR | CL_DEVICE_TYPE_DEFAULT, nullptr,
         KernelShape::gpu},
        {CL_DEVICE_TYPE_ACCELERATOR, nullptr, KernelShape::gpu},
        {CL_DEVICE_TYPE_CPU, "gpu", KernelShape::gpu},
        {CL_DEVICE_TYPE_GPU, "cpu", KernelShape::cpu},
        {CL_DEVICE_TYPE_CPU, "GPU", KernelShape::cpu},
        {CL_DEVICE_TYPE_GPU, "", KernelShape::gpu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kernelShapeFor(c.type, c.forced), c.expected)
            << "device type " << c.type << " forced " << (c.forced ? c.forced : "(none)");
    }
    // The two shapes share one source: the GPU shape is chosen by a defined macro and the CPU
    // shape by its absence, so the CPU build needs no options.
    EXPECT_STREQ(kernelBuildOptions(KernelShape::gpu), "-DQRW_KERNEL_SHAPE_GPU");
    EXPECT_STREQ(kernelBuildOptions(KernelShape::cpu), "");
}

// Sets an environment variable for one scope and restores what was there.
class ScopedVariable {
public:
    // Keeps only the pointer to the name, so the name must outlive the object; a literal or a
    // constant does.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the text getenv points to may change or vanish once
            // the variable is set again.
            m_old = old;
        }
        test::setEnvironment(name, value);
    }
    ~ScopedVariable()
    {
        // The optional tells a variable that was set to an empty string, which is put back, from
        // one that was not set at all, which is removed again.
        if (m_old) {
            test::setEnvironment(m_name, m_old->c_str());
        } else {
            test::unsetEnvironment(m_name);
        }
    }
    // A copy would restore the variable a second time, possibly over a value set in between.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(RendererInstanceOnDevice, buildsTheShapeTheVariableForces)
{
    // Each branch defines a kernel that the other lacks, so the kernel handles that exist after
    // loading show which branch was compiled.
    m_folder.writeKernelSource("#ifdef QRW_KERNEL_SHAPE_GPU\n"
                               "__kernel void apply_zebra(__global uchar* p) { p[0] = 1; }\n"
                               "#else\n"
                               "__kernel void apply_lut(__global uchar* p) { p[0] = 2; }\n"
                               "#endif\n");
    for (const char* shape : {"gpu", "cpu"}) {
        SCOPED_TRACE(shape);
        // Set before the instance is constructed and destroyed after it, so the forced shape holds
        // for construction and loadProgram alike.
        const ScopedVariable forced(kernelShapeVariable, shape);
        RendererInstance instance(m_device);
        ASSERT_EQ(instance.loadProgram(), qrw_rocl_res_ok);
        const bool gpu = std::string(shape) == "gpu";
        EXPECT_EQ(instance.kernelShape(), gpu ? KernelShape::gpu : KernelShape::cpu);
        EXPECT_EQ(instance.kernel(KernelId::applyZebra).kernel() != nullptr, gpu);
        EXPECT_EQ(instance.kernel(KernelId::applyLut).kernel() != nullptr, !gpu);
    }
}

// A failed load must not be remembered: the same instance answers 8 for a missing file, 8 again
// for an empty one, and then loads once real source is there.
TEST_F(RendererInstanceOnDevice, missingOrEmptySourceAnswers8AndIsReadAgain)
{
    RendererInstance instance(m_device);
    LogCapture log;
    EXPECT_EQ(instance.loadProgram(), qrw_rocl_res_missing_kernel_source);
    m_folder.writeKernelSource("");
    EXPECT_EQ(instance.loadProgram(), qrw_rocl_res_missing_kernel_source);
    EXPECT_TRUE(LogCapture::entries().empty()) << "the manager logs this, not the instance";
    m_folder.writeKernelSource("__kernel void apply_zebra(__global uchar* p) { p[0] = 1; }\n");
    EXPECT_EQ(instance.loadProgram(), qrw_rocl_res_ok);
    EXPECT_TRUE(probe(instance).m_programLoaded);
}

TEST_F(RendererInstanceOnDevice, makesTheKernelsTheSourceDefines)
{
    // Two kernels from the table and one unknown to it. The unknown one must not make the load
    // fail, and table entries without a kernel in the source keep a null handle.
    m_folder.writeKernelSource("__kernel void convert_uyvy_422_to_rgba_yuv(__global uchar* p) { p[0] = 1; }\n"
                               "__kernel void create_false_color(__global uchar* p) { p[0] = 2; }\n"
                               "__kernel void helper_not_in_table(__global uchar* p) { p[0] = 3; }\n");
    RendererInstance instance(m_device);
    ASSERT_EQ(instance.loadProgram(), qrw_rocl_res_ok);
    for (size_t i = 0; i < kernelCount; ++i) {
        const bool defined =
            i == static_cast<size_t>(KernelId::convertUyvy422) || i == static_cast<size_t>(KernelId::createFalseColor);
        EXPECT_EQ(probe(instance).m_kernels[i].kernel() != nullptr, defined) << kernelNames[i];
    }
    EXPECT_EQ(instance.kernel(KernelId::convertUyvy422).kernel.getInfo<CL_KERNEL_FUNCTION_NAME>(),
              "convert_uyvy_422_to_rgba_yuv");
}

// A kernel's declared group decides how many items its groups hold, not the
// driver's CL_KERNEL_WORK_GROUP_SIZE (Mesa 22.3's rusticl answers 32 for a
// kernel declared for 256); the device's limit bounds both.
TEST(KernelGroupItems, aDeclaredGroupOutranksTheKernelsAnswer)
{
    // The product of the declared extents is what counts, capped by this limit: 1 x 256 x 1 gives
    // 256 whatever the kernel answers, while 32 x 64 x 1 gives 2048 and is cut to 1024.
    constexpr size_t device = 1024;
    struct Case {
        const char* name;
        // All zeros is how OpenCL reports a kernel that declares no required group size.
        std::array<size_t, 3> compiled;
        std::optional<size_t> answer;
        size_t items;
    };
    const Case cases[] = {
        {"declared (1, 256), answer 32 (rusticl)", {1, 256, 1}, 32, 256},
        {"declared (1, 256), answer 4096 (PoCL)", {1, 256, 1}, 4096, 256},
        {"declared (1, 256), no answer", {1, 256, 1}, std::nullopt, 256},
        {"declared above the device", {32, 64, 1}, 32, device},
        {"none declared: the answer", {0, 0, 0}, 32, 32},
        {"none declared, answer above the device", {0, 0, 0}, 4096, device},
        {"none declared, no answer: the device", {0, 0, 0}, std::nullopt, device},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kernelGroupItemsFrom(c.compiled, c.answer, device), c.items) << c.name;
    }
}

TEST_F(RendererInstanceOnDevice, aKernelsDeclaredGroupIsTheGroupItRunsWith)
{
    m_folder.writeKernelSource(
        "__kernel __attribute__((reqd_work_group_size(1, 64, 1))) void accumulate_waveforms(__global uint* p) {\n"
        "    p[get_global_id(1)] = 1;\n"
        "}\n"
        "__kernel void create_waveform_images(__global uint* p) { p[get_global_id(1)] = 2; }\n");
    RendererInstance instance(m_device);
    ASSERT_EQ(instance.loadProgram(), qrw_rocl_res_ok);
    EXPECT_EQ(instance.kernel(KernelId::accumulateWaveforms).maxGroupItems, 64u);
    // The declared group holds 1 x 64 = 64 items, so a group of 64 fits and one of 256 does not,
    // even where the device itself would allow 256.
    EXPECT_TRUE(instance.fitsGroup(KernelId::accumulateWaveforms, cl::NDRange(1, 64)));
    EXPECT_FALSE(instance.fitsGroup(KernelId::accumulateWaveforms, cl::NDRange(1, 256)));
    const cl::Kernel& free = instance.kernel(KernelId::createWaveformImages).kernel;
    // With no group declared, the limit is the smaller of the kernel's own answer and the device's
    // maximum.
    EXPECT_EQ(instance.kernel(KernelId::createWaveformImages).maxGroupItems,
              std::min(free.getWorkGroupInfo<CL_KERNEL_WORK_GROUP_SIZE>(m_device),
                       m_device.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>()));
}

TEST_F(RendererInstanceOnDevice, buildFailureAnswers10WithErrorAndBuildLog)
{
    m_folder.writeKernelSource("__kernel void apply_zebra(__global uchar* p) { this is not C }\n");
    RendererInstance instance(m_device);
    LogCapture log;
    ::testing::internal::CaptureStdout();
    const uint32_t result = instance.loadProgram();
    // Fetched before the first ASSERT, which may leave the test early: googletest allows one
    // stdout capture at a time, and one left open would break the next test that starts its own.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, qrw_rocl_res_kernel_not_built);
    EXPECT_FALSE(probe(instance).m_programLoaded);
    const auto errors = LogCapture::texts(qrw_com_log_level_error);
    ASSERT_EQ(errors.size(), 1u);
    // Finding the prefix with rfind at position 0 is a starts-with check; the line number after it
    // is left open because it is not pinned here.
    EXPECT_EQ(errors[0].rfind("OpenCL Error: [-11] CL_BUILD_PROGRAM_FAILURE\non line ", 0), 0u) << errors[0];
    EXPECT_TRUE(errors[0].ends_with("\nin file src/qrw_renderer_opencl/renderer\n")) << errors[0];
    EXPECT_EQ(out.rfind("Error building: ", 0), 0u) << out;
    EXPECT_GT(out.size(), std::string("Error building: \n").size()) << "the compiler's log follows";
}

TEST(RendererInstance, withoutDeviceBuildFails)
{
    TempWorkingFolder folder;
    // Valid source is provided so that a missing file cannot be the reason the load fails; only
    // the null device is left.
    folder.writeKernelSource("__kernel void apply_zebra(__global uchar* p) { p[0] = 1; }\n");
    RendererInstance instance{cl::Device()};
    LogCapture log;
    EXPECT_EQ(instance.loadProgram(), qrw_rocl_res_kernel_not_built);
    EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error).size(), 1u);
}

TEST(RendererInstance, destructionWaitsForTheFrameLock)
{
    auto instance = std::make_shared<RendererInstance>(cl::Device());
    std::unique_lock render(probe(*instance).m_frameLock); // a render in progress
    std::atomic<bool> destroyed{false};
    // The only shared_ptr moves into the thread, so the reset there runs the destructor on that
    // thread. The lambda is mutable because reset changes the captured pointer.
    std::thread lastUser([&destroyed, held = std::move(instance)]() mutable {
        held.reset();
        destroyed = true;
    });
    // Gives the thread time to reach the destructor. A slow start cannot fail the check below, it
    // only makes the check weaker.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);
    // Has to come before the join: the destructor waits for this lock, so joining first would hang
    // forever.
    render.unlock();
    lastUser.join();
    EXPECT_TRUE(destroyed);
}

TEST(ReadTextFile, wholeFileOrEmpty)
{
    TempWorkingFolder folder;
    // The explicit length of 21 keeps the NUL inside the string; without it the text would end
    // after the first 9 characters. The NUL and the \r\n must both come back unchanged.
    const std::string text("line one\n\0binary\r\nend", 21);
    folder.writeKernelSource(text);
    EXPECT_EQ(readTextFile(kernelSourcePath), text);
    EXPECT_EQ(readTextFile("bin/missing.cl"), "");
    EXPECT_EQ(readTextFile("bin"), "") << "a folder reads as empty";
}

TEST(ConvertKernel, entryOfEachFormat)
{
    EXPECT_EQ(convertKernelFor(qrw_rocl_pixfmt_rgba_8888), KernelId::convertRgba8888);
    EXPECT_EQ(convertKernelFor(qrw_rocl_pixfmt_bgra_8888), KernelId::convertBgra8888);
    // The formats from 3 to 10 follow the order of KernelId, one place lower: format 3 is entry 2
    // and format 10 is entry 9. Reordering the enum or inserting an entry among these breaks the
    // match.
    for (uint32_t f = 3; f <= 10; ++f) {
        EXPECT_EQ(static_cast<size_t>(convertKernelFor(f)), f - 1);
    }
}

} // namespace
} // namespace qrw::renderer
