/*
 * Checks how devices are listed, scored and selected, and how renderer instances are handed out
 * and dropped for the selected one. Most tests build a DeviceManager on fake platforms, so the
 * expected numbers do not depend on the machine; one test compares two managers on the real
 * drivers. Small builder functions vary a fake device one property at a time, and a counting
 * factory takes the place of real instance creation to show when and for which device the manager
 * makes an instance. Log texts are captured and compared too, since they are part of the expected
 * behaviour.
 */
#include "renderer_instance_probe.h"
#include "device_manager.h"

#include "device_type.h"
#include "fake_device_queries.h"
#include "log_capture.h"
#include "opencl_device_queries.h"
#include "temp_working_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qrw::renderer {
namespace {

using testing::FakeDevice;
using testing::FakeDeviceQueries;
using testing::FakePlatform;
using testing::LogCapture;

// With 40 compute units and the other capacities left at the fake's defaults, the device scores
// exactly 1.0. The unit count therefore sets the score directly: 20 units give 0.5 and 10 give
// 0.25.
FakeDevice gpu(std::string name, uint64_t computeUnits = 40)
{
    FakeDevice device;
    device.name = std::move(name);
    device.computeUnits = computeUnits;
    return device;
}

// Replaces the whole type mask, so a GPU that should keep its GPU bit has to name it again. Like
// the other builders it takes its device by value and returns it, which lets the calls be nested.
FakeDevice withType(FakeDevice device, cl_device_type type)
{
    device.type = type;
    return device;
}

FakeDevice unavailable(FakeDevice device)
{
    device.available = false;
    return device;
}

// Half the reference of 256, yet the score becomes 0 and not 0.5, which makes this the way to get
// a device that is listed but not chosen on its score.
FakeDevice smallWorkGroup(FakeDevice device)
{
    device.maxWorkGroupSize = 128;
    return device;
}

// A factory that makes instances without a driver, already marked built, so
// the manager's bookkeeping can be checked on fake devices.
struct CountingFactory {
    // Held through shared pointers because the function made below may outlive this object, as it
    // does where a temporary CountingFactory is used.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<std::vector<cl_device_id>> devices = std::make_shared<std::vector<cl_device_id>>();

    InstanceFactory factory() const
    {
        // Captures copies of the two pointers and not this object, so the counts seen by the test
        // are the ones the manager's calls change.
        return [calls = calls, devices = devices](cl_device_id device) {
            ++*calls;
            devices->push_back(device);
            auto instance = std::make_shared<RendererInstance>(cl::Device());
            // With the program marked as loaded the manager hands the instance out without trying
            // to build a kernel, which the empty device wrapper could not do.
            probe(*instance).m_programLoaded = true;
            return instance;
        };
    }
};

// Collects the device names in list order and checks on the way that each record's index equals
// its position. The names are copied into strings before the list is released.
std::vector<std::string> recordNames(const DeviceManager& manager)
{
    std::vector<std::string> names;
    const DevicePointerList list = manager.listDevices();
    for (uint64_t i = 0; i < list.count; ++i) {
        names.emplace_back(list.items[i]->deviceName);
        EXPECT_EQ(list.items[i]->index, i) << "record " << i << " carries its list position";
    }
    FreeDevicePointerList(list);
    return names;
}

// One enumeration and its outcome. The expected selection is a position in the expected records,
// or noSelection when nothing may be chosen.
struct EnumerationCase {
    const char* name;
    std::vector<FakePlatform> platforms;
    CpuDevices cpuDevices;
    std::vector<std::string> expectedRecords;
    uint32_t expectedSelection;
};

// Keeps the case name, not a byte dump, in test listings.
void PrintTo(const EnumerationCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceEnumeration : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(DeviceEnumeration, keepsNumbersAndSelects)
{
    const EnumerationCase& c = GetParam();
    LogCapture log;
    // Shared with the manager, so the test can still ask for the reference count after the manager
    // is gone.
    auto queries = std::make_shared<FakeDeviceQueries>(c.platforms);
    {
        // The manager lives in its own block because the device references are counted once its
        // destructor has run.
        DeviceManager manager(queries, c.cpuDevices, CountingFactory().factory());
        EXPECT_EQ(recordNames(manager), c.expectedRecords);
        EXPECT_EQ(manager.selectedIndex(), c.expectedSelection);
        const auto errors = LogCapture::texts(qrw_com_log_level_error);
        if (c.expectedSelection == DeviceManager::noSelection) {
            EXPECT_EQ(manager.selectedDevice(), nullptr);
            // Once from the enumeration, once from the first use.
            EXPECT_EQ(errors, std::vector<std::string>(2, "No suitable device found for rendering."));
        } else {
            EXPECT_TRUE(errors.empty());
            const auto infos = LogCapture::texts(qrw_com_log_level_info);
            // One report for each listed device, then the line for the choice. The size is
            // asserted since the next line reads the last element.
            ASSERT_EQ(infos.size(), c.expectedRecords.size() + 1);
            // The automatic choice is logged with the device name alone, whereas a choice through
            // selectDevice puts the vendor in front of it.
            EXPECT_EQ(infos.back(), "Selected device: " + c.expectedRecords[c.expectedSelection]);
        }
    }
    // Zero means that every reference taken during the enumeration was given back, also those of
    // devices that were not kept.
    EXPECT_EQ(queries->outstandingReferences(), 0);
}

constexpr uint32_t none = DeviceManager::noSelection;

// Positions run on across platforms, with GPUs first and accepted CPUs after them. The best score
// wins and a tie goes to the lower position: 20, 20 and 40 units score 0.5, 0.5 and 1.0 and select
// index 2. A CPU is chosen only if no GPU scores above zero, so a GPU at 0.5 beats a CPU at 1.0. A
// zero score rules out a GPU but not a CPU. The mask 0xF has the GPU bit among others, which is
// enough to be listed as a GPU.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceEnumeration,
    ::testing::Values(
        EnumerationCase{"two_platforms_numbered_in_order",
                        {FakePlatform{{gpu("A", 20)}}, FakePlatform{{gpu("B", 20), gpu("C", 40)}}},
                        CpuDevices::excluded,
                        {"A", "B", "C"},
                        2},
        EnumerationCase{"unavailable_device_leaves_no_gap",
                        {FakePlatform{{gpu("A", 20), unavailable(gpu("X")), gpu("B", 30)}}},
                        CpuDevices::excluded,
                        {"A", "B"},
                        1},
        EnumerationCase{"gpu_with_further_bits_kept",
                        {FakePlatform{{withType(gpu("D", 20), CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT),
                                       withType(gpu("All", 30), 0xF), gpu("A", 10)}}},
                        CpuDevices::excluded,
                        {"D", "All", "A"},
                        1},
        // Found by both the GPU and the CPU query, listed once, as a GPU.
        EnumerationCase{"gpu_with_the_cpu_bit_listed_once",
                        {FakePlatform{{withType(gpu("CPU"), CL_DEVICE_TYPE_CPU),
                                       withType(gpu("Both", 20), CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU)}}},
                        CpuDevices::accepted,
                        {"Both", "CPU"},
                        0},
        EnumerationCase{"cpu_with_further_bits_is_a_cpu_device",
                        {FakePlatform{{withType(gpu("CPU"), CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_DEFAULT)}}},
                        CpuDevices::accepted,
                        {"CPU"},
                        0},
        EnumerationCase{"failed_type_query_not_kept",
                        {FakePlatform{{[] {
                                           // Built in a lambda called on the spot, as no builder
                                           // sets this flag. The device is left out entirely, so
                                           // the next one takes index 0.
                                           auto d = gpu("X");
                                           d.typeQueryFails = true;
                                           return d;
                                       }(),
                                       gpu("A")}}},
                        CpuDevices::excluded,
                        {"A"},
                        0},
        EnumerationCase{"tie_selects_first",
                        {FakePlatform{{gpu("A")}}, FakePlatform{{gpu("B")}}},
                        CpuDevices::excluded,
                        {"A", "B"},
                        0},
        EnumerationCase{"work_group_128_never_selected",
                        {FakePlatform{{smallWorkGroup(gpu("A"))}}},
                        CpuDevices::excluded,
                        {"A"},
                        none},
        EnumerationCase{"no_platform", {}, CpuDevices::excluded, {}, none},
        EnumerationCase{"cpu_ignored_without_switch",
                        {FakePlatform{{withType(gpu("CPU"), CL_DEVICE_TYPE_CPU)}}},
                        CpuDevices::excluded,
                        {},
                        none},
        EnumerationCase{
            "cpu_listed_after_every_gpu",
            {FakePlatform{{withType(gpu("CPU"), CL_DEVICE_TYPE_CPU), gpu("A", 10)}}, FakePlatform{{gpu("B", 20)}}},
            CpuDevices::accepted,
            {"A", "B", "CPU"},
            1},
        EnumerationCase{"cpu_selected_when_no_gpu_scores",
                        {FakePlatform{{smallWorkGroup(gpu("A")), withType(gpu("CPU1", 8), CL_DEVICE_TYPE_CPU),
                                       withType(gpu("CPU2", 16), CL_DEVICE_TYPE_CPU)}}},
                        CpuDevices::accepted,
                        {"A", "CPU1", "CPU2"},
                        2},
        EnumerationCase{"cpu_scoring_zero_still_selected",
                        {FakePlatform{{withType(smallWorkGroup(gpu("CPU1")), CL_DEVICE_TYPE_CPU),
                                       withType(smallWorkGroup(gpu("CPU2")), CL_DEVICE_TYPE_CPU)}}},
                        CpuDevices::accepted,
                        {"CPU1", "CPU2"},
                        0}),
    [](const ::testing::TestParamInfo<EnumerationCase>& info) { return std::string(info.param.name); });

// A fake device and the score it must get, compared exactly; 0, 0.5 and 1 have no rounding in a
// float.
struct ScoreCase {
    const char* name;
    FakeDevice device;
    float expectedScore;
};

void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(DeviceScore, multipliesRatiosInSinglePrecision)
{
    auto queries = std::make_shared<FakeDeviceQueries>(std::vector<FakePlatform>{FakePlatform{{GetParam().device}}});
    // The handle names the first device of the first platform, and the last argument is the index
    // the record will carry. No manager is involved.
    const auto record = DeviceRecord::create(*queries, FakeDeviceQueries::deviceHandle(0, 0), 0);
    EXPECT_EQ(record->info().score, GetParam().expectedScore);
}

// The score is a product of ratios to the reference capacities, so a single zero factor makes it
// zero however good the others are. Work group size 128 is cut to zero instead of counting as 0.5,
// and 20 of 40 compute units halve the result.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceScore,
                         ::testing::Values(ScoreCase{"reference_capacities", gpu("R"), 1.0f},
                                           ScoreCase{"local_memory_not_scored",
                                                     [] {
                                                         auto d = gpu("R");
                                                         // One byte against a reference of 49152 would pull
                                                         // the product close to zero if local memory were a
                                                         // factor; the expected score stays 1.0.
                                                         d.localMemSize = 1;
                                                         return d;
                                                     }(),
                                                     1.0f},
                                           ScoreCase{"work_group_128_scores_zero", smallWorkGroup(gpu("R")), 0.0f},
                                           ScoreCase{"failed_capacity_counts_zero",
                                                     [] {
                                                         auto d = gpu("R");
                                                         // Zero samplers stand for a capacity that could not
                                                         // be read.
                                                         d.maxSamplers = 0;
                                                         return d;
                                                     }(),
                                                     0.0f},
                                           ScoreCase{"half_the_compute_units", gpu("R", 20), 0.5f}),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

// Compares the whole report text, tabs and blank lines included, so a change to the layout has to
// be made here as well.
TEST(DeviceRecord, reportMatchesTheLoggedLayout)
{
    // Its factors are 0.2 for the compute units, 1.048 for the clock, about 2.692 for global
    // memory, 0.5 for the largest allocation, 16 for the work group, 2 for the image size and 1
    // for the samplers, which multiply to about 9.029. The local memory ratio of 10.67 is printed
    // but left out of the product. The image size counts as 2, not as the fourfold area.
    FakeDevice big = gpu("Big GPU", 8);
    big.clockFrequency = 2096;
    big.globalMemSize = 23126970368;
    big.maxMemAllocSize = 8 * testing::gib;
    big.localMemSize = 524288;
    big.maxWorkGroupSize = 4096;
    big.maxImg2DWidth = 16384;
    big.maxImg2DHeight = 16384;
    struct Case {
        FakeDevice device;
        std::string expected;
    };
    const Case cases[] = {
        {gpu("Reference GPU"),
         "OpenCL Device:\nPlatform Vendor:\t Platform Vendor\nPlatform Name:\t\t Platform\n"
         "Platform Version:\t OpenCL 3.0 Fake\n\nDevice:\t\t\t Reference GPU\nVendor:\t\t\t Vendor\n"
         "Version:\t\t OpenCL 3.0\n\nCompute Units:\t\t 40 [1.00]\nClock Frequency:\t 2000 [1.00]\n"
         "Global Memory:\t\t 8589934592B 8.000GB  [1.00]\n"
         "Max Memory Allocation Size: 17179869184B 16.000GB [1.00]\nLocal Memory:\t\t 49152 [1.00]\n"
         "WG Size:\t\t 256 [1.00]\nMax Image 2D Size:\t 8192x8192 [1.00]\nMax Samplers:\t\t 16 [1.00]\n"
         "Score:\t\t\t 1.000\n\n"},
        {big, "OpenCL Device:\nPlatform Vendor:\t Platform Vendor\nPlatform Name:\t\t Platform\n"
              "Platform Version:\t OpenCL 3.0 Fake\n\nDevice:\t\t\t Big GPU\nVendor:\t\t\t Vendor\n"
              "Version:\t\t OpenCL 3.0\n\nCompute Units:\t\t 8 [0.20]\nClock Frequency:\t 2096 [1.05]\n"
              "Global Memory:\t\t 23126970368B 21.539GB  [2.69]\n"
              "Max Memory Allocation Size: 8589934592B 8.000GB [0.50]\nLocal Memory:\t\t 524288 [10.67]\n"
              "WG Size:\t\t 4096 [16.00]\nMax Image 2D Size:\t 16384x16384 [2.00]\nMax Samplers:\t\t 16 [1.00]\n"
              "Score:\t\t\t 9.029\n\n"},
    };
    for (const Case& c : cases) {
        auto queries = std::make_shared<FakeDeviceQueries>(std::vector<FakePlatform>{FakePlatform{{c.device}}});
        const auto record = DeviceRecord::create(*queries, FakeDeviceQueries::deviceHandle(0, 0), 0);
        EXPECT_EQ(record->report(), c.expected);
        const DeviceInfo& info = record->info();
        // In the order of the report: compute units, clock, global memory, largest allocation,
        // local memory, work group size, image side and samplers. The two memory sizes are 8 and
        // 16 GiB, exact in a float. They must be the same for both devices, since references do
        // not depend on the device.
        const float references[] = {40, 2000, 8589934592.0f, 17179869184.0f, 49152, 256, 8192, 16};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(info.references[i], references[i]);
        }
    }
}

// Two GPUs scoring 1.0 and 0.5, so each test begins with index 0 selected and no instance made
// yet.
class DeviceSelection : public ::testing::Test {
protected:
    DeviceSelection()
        : m_queries(
            std::make_shared<FakeDeviceQueries>(std::vector<FakePlatform>{FakePlatform{{gpu("A", 40), gpu("B", 20)}}})),
          m_manager(m_queries, CpuDevices::excluded, m_factory.factory())
    {}

    // The order of these members matters: they are initialised as declared, and the manager's
    // initialiser uses the factory and the queries. Moving the manager up would hand it members
    // that do not exist yet.
    CountingFactory m_factory;
    std::shared_ptr<FakeDeviceQueries> m_queries;
    DeviceManager m_manager;
};

TEST_F(DeviceSelection, indexOutOfRangeChangesNothing)
{
    // An instance made beforehand shows whether a refused selection throws instances away.
    const RendererLookup before = m_manager.getRenderer(0);
    ASSERT_EQ(before.result, qrw_rocl_res_ok);
    LogCapture log;
    // With two devices, 2 is the first index past the end.
    for (uint64_t index : {uint64_t{2}, UINT64_MAX}) {
        EXPECT_EQ(m_manager.selectDevice(index), qrw_rocl_res_device_not_found);
    }
    EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error), std::vector<std::string>(2, "Invalid OpenCL device index"));
    EXPECT_EQ(m_manager.selectedIndex(), 0u);
    EXPECT_EQ(m_manager.getRenderer(0).instance, before.instance);
    // Still the single call from before, so the second lookup was answered from the stored
    // instance.
    EXPECT_EQ(*m_factory.calls, 1);
}

// Instances are dropped on each successful selection, without comparing the new index with the old
// one.
TEST_F(DeviceSelection, selectingResetsEveryInstanceEvenForTheSameDevice)
{
    std::shared_ptr<RendererInstance> held = m_manager.getRenderer(0).instance;
    // Only a weak pointer is kept here, which leaves the manager as the sole owner; the pointer
    // expires as soon as the manager lets go.
    std::weak_ptr<RendererInstance> other = m_manager.getRenderer(1).instance;
    // Marks the old instance, so that state carried over into the new one would show.
    probe(*held).m_lutEnabled = true;
    ASSERT_FALSE(other.expired());

    LogCapture log;
    // Index 0 is selected already, which is the case this test is about.
    EXPECT_EQ(m_manager.selectDevice(0), qrw_rocl_res_ok);
    EXPECT_EQ(LogCapture::texts(qrw_com_log_level_info), std::vector<std::string>{"Selected device: Vendor - A"});
    EXPECT_TRUE(other.expired()) << "an instance nobody holds goes at once";
    EXPECT_TRUE(probe(*held).m_lutEnabled) << "a held instance lives on until its call ends";

    const RendererLookup fresh = m_manager.getRenderer(0);
    ASSERT_EQ(fresh.result, qrw_rocl_res_ok);
    EXPECT_NE(fresh.instance, held);
    EXPECT_FALSE(probe(*fresh.instance).m_lutEnabled);
    // Two calls for the instances made before the selection and one for the fresh instance
    // afterwards.
    EXPECT_EQ(*m_factory.calls, 3);
}

TEST_F(DeviceSelection, selectedRecordIsTheListEntry)
{
    // Starts with 1 because 0 is already the automatic choice; this way both rounds change the
    // selection.
    for (uint64_t index : {uint64_t{1}, uint64_t{0}}) {
        ASSERT_EQ(m_manager.selectDevice(index), qrw_rocl_res_ok);
        const DevicePointerList list = m_manager.listDevices();
        ASSERT_EQ(list.count, 2u);
        EXPECT_EQ(m_manager.selectedDevice(), list.items[index]);
        FreeDevicePointerList(list);
        // The same key is asked for in both rounds. The factory runs again in the second only
        // because the selection dropped the first instance; otherwise the last recorded device
        // would still be the old one.
        m_manager.getRenderer(5);
        EXPECT_EQ(m_factory.devices->back(), FakeDeviceQueries::deviceHandle(0, index))
            << "instances are made for the selected device";
    }
}

// A zero score keeps a device from being chosen automatically, but selectDevice accepts any index
// in the list.
TEST(DeviceManager, scoreZeroDeviceWorksOnceSelectedByHand)
{
    CountingFactory factory;
    auto queries =
        std::make_shared<FakeDeviceQueries>(std::vector<FakePlatform>{FakePlatform{{smallWorkGroup(gpu("A"))}}});
    DeviceManager manager(queries, CpuDevices::excluded, factory.factory());
    {
        LogCapture log;
        const RendererLookup lookup = manager.getRenderer(0);
        EXPECT_EQ(lookup.result, qrw_rocl_res_no_device_selected);
        EXPECT_EQ(lookup.instance, nullptr);
        EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error), std::vector<std::string>{"No device selected"});
    }
    // The lookup was refused before the factory was reached.
    EXPECT_EQ(*factory.calls, 0);
    ASSERT_EQ(manager.selectDevice(0), qrw_rocl_res_ok);
    EXPECT_EQ(manager.getRenderer(0).result, qrw_rocl_res_ok);
}

TEST(DeviceManager, failedProgramLoadStoresNothing)
{
    testing::TempWorkingFolder folder; // no kernel source here
    auto queries = std::make_shared<FakeDeviceQueries>(std::vector<FakePlatform>{FakePlatform{{gpu("A")}}});
    int calls = 0;
    // Unlike CountingFactory this leaves the instance without a loaded program, so the manager has
    // to load it and fails for want of a source.
    DeviceManager manager(queries, CpuDevices::excluded, [&calls](cl_device_id) {
        ++calls;
        return std::make_shared<RendererInstance>(cl::Device());
    });
    LogCapture log;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const RendererLookup lookup = manager.getRenderer(3);
        EXPECT_EQ(lookup.result, qrw_rocl_res_missing_kernel_source);
        EXPECT_EQ(lookup.instance, nullptr);
        // A failed instance is not kept, otherwise the second lookup would find it and the count
        // would stay at 1.
        EXPECT_EQ(calls, attempt) << "every call tries again from the start";
    }
    EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error),
              std::vector<std::string>(2, "Failed to load program: Missing Kernel Source"));
}

// On this machine's drivers: the switch adds exactly the CPU devices, after
// every GPU, so a GPU's index never depends on it.
TEST(DeviceManager, cpuSwitchOnRealDriversOnlyAppends)
{
    auto queries = std::make_shared<OpenClDeviceQueries>();
    size_t cpuDevices = 0;
    for (cl_platform_id platform : queries->platforms()) {
        for (cl_device_id device : queries->devices(platform, CL_DEVICE_TYPE_CPU)) {
            // Adds 1 for a device that is a CPU by its type and available. A query that fails
            // counts as a no, in line with the enumeration, which leaves such devices out. The
            // type is looked at again because the platform's CPU query also returns devices that
            // have the GPU bit as well.
            cpuDevices += isCpuDevice(queries->deviceType(device).value_or(0))
                          && queries->deviceAvailable(device).value_or(false);
        }
    }
    LogCapture log;
    // Both managers share the same queries and differ only in the switch. No renderer is
    // requested, so the default factory is not put to use.
    DeviceManager gpusOnly(queries, CpuDevices::excluded);
    DeviceManager withCpus(queries, CpuDevices::accepted);
    const std::vector<std::string> gpuNames = recordNames(gpusOnly);
    const std::vector<std::string> allNames = recordNames(withCpus);
    // Asserted because the next line steps that many elements into the longer list.
    ASSERT_EQ(allNames.size(), gpuNames.size() + cpuDevices);
    EXPECT_EQ(std::vector<std::string>(allNames.begin(), allNames.begin() + gpuNames.size()), gpuNames);
    if (!allNames.empty()) {
        EXPECT_NE(withCpus.selectedIndex(), DeviceManager::noSelection) << "some device is always chosen";
    }
}

// A manager that found nothing still returns a list that goes through the usual release, and so
// does one made by hand with a null array.
TEST(DeviceManager, emptyListIsFreeable)
{
    auto queries = std::make_shared<FakeDeviceQueries>(std::vector<FakePlatform>{});
    DeviceManager manager(queries, CpuDevices::excluded);
    const DevicePointerList list = manager.listDevices();
    EXPECT_EQ(list.count, 0u);
    FreeDevicePointerList(list);
    FreeDevicePointerList(DevicePointerList{nullptr, 0});
}

} // namespace
} // namespace qrw::renderer
