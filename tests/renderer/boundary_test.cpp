// The library as the application sees it: loaded as a shared library, called
// through its C exports only, on this machine's real OpenCL stack.

#include "qrw_renderer_opencl.h"

#include "temp_working_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrw::renderer::testing::TempWorkingFolder;

// The samples sit on both sides of each end of the range: 0 and 11 are refused, 1 and 10 accepted.
// The two values with the top bit set would pass a check that took the number as signed and
// compared only its upper end.
TEST(FormatSupported, acceptsTheTenFormats)
{
    struct Case {
        uint32_t format;
        bool expected;
    };
    const Case cases[] = {{0, false},         {1, true},  {5, true},   {6, true},
                          {9, true},          {10, true}, {11, false}, {0x80000000u, false},
                          {UINT32_MAX, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSupported(c.format), c.expected) << c.format;
    }
}

TEST(DeviceExports, listSelectionAndRecordsOnThisMachine)
{
    const DevicePointerList list = GetCLDevices();
    // Asserted, not merely expected, because the checks below read through the list and the
    // selected record.
    ASSERT_GE(list.count, 1u) << "tests run with QRW_RENDERER_ACCEPT_CPU=1 on PoCL";
    ASSERT_NE(list.items, nullptr);
    const DeviceInfo* selected = GetSelectedDevice();
    ASSERT_NE(selected, nullptr);
    // The index must be known to lie inside the list before the next line uses it as a subscript.
    ASSERT_LT(selected->index, list.count);
    EXPECT_EQ(selected, list.items[selected->index]);
    for (uint64_t i = 0; i < list.count; ++i) {
        const DeviceInfo& info = *list.items[i];
        EXPECT_EQ(info.index, i);
        EXPECT_GT(std::string(info.deviceName).size(), 0u);
        EXPECT_GT(info.computeUnits, 0u);
        // The expected ratio is worked out in float just as it is stored, so the exact comparison
        // holds: 20 compute units against the reference of 40 give 0.5.
        EXPECT_EQ(info.ratios[0], static_cast<float>(info.computeUnits) / 40.0f);
        // The global memory reference, 8 GiB, is a power of two and therefore exact in a float.
        EXPECT_EQ(info.references[2], 8589934592.0f);
    }

    // Freeing the list frees only the array: the records stay where they are.
    std::vector<const DeviceInfo*> first(list.items, list.items + list.count);
    // The record pointers were copied out first, because the array that held them ends here. The
    // second list must then hold the same addresses in the same order.
    FreeDevicePointerList(list);
    const DevicePointerList again = GetCLDevices();
    EXPECT_EQ(std::vector<const DeviceInfo*>(again.items, again.items + again.count), first);

    // The count itself is the first index past the end, and the next line tries the largest 64-bit
    // value.
    EXPECT_EQ(SelectDevice(again.count), qrw_rocl_res_device_not_found);
    EXPECT_EQ(SelectDevice(UINT64_MAX), qrw_rocl_res_device_not_found);
    EXPECT_EQ(GetSelectedDevice(), selected) << "a rejected index leaves the selection";
    // The highest valid index; with a single device it is 0 and selects the same device again. The
    // choice belongs to the process, so tests that run later in it start from this device.
    const uint64_t last = again.count - 1;
    EXPECT_EQ(SelectDevice(last), qrw_rocl_res_ok);
    EXPECT_EQ(GetSelectedDevice(), again.items[last]);
    FreeDevicePointerList(again);
    FreeDevicePointerList(DevicePointerList{nullptr, 0});
}

TEST(InstanceExports, firstCallBuildsTheInstanceAndReportsLoadFailures)
{
    // The folder starts without a kernel source and stays in place for the whole test. The first
    // two calls must therefore fail, and the file written further down is what lets the third
    // succeed.
    TempWorkingFolder folder;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ToggleLUT(7, true), qrw_rocl_res_missing_kernel_source);
    EXPECT_EQ(UpdateLUTIntensity(7, 0.5f), qrw_rocl_res_missing_kernel_source) << "tried again, still missing";
    folder.writeKernelSource("__kernel void apply_zebra(__global uchar* p) { p[0] = 1; }\n");
    EXPECT_EQ(ToggleLUT(7, true), qrw_rocl_res_ok);
    EXPECT_EQ(UpdateLUTIntensity(7, 0.5f), qrw_rocl_res_ok);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Searched for instead of compared whole, since the device list's own reports land in the same
    // output if this test is the first to need it.
    EXPECT_NE(out.find("[STDOUT] [error] Failed to load program: Missing Kernel Source\n"), std::string::npos) << out;
}

// Messages of a thread that registered callbacks come back to it; the log
// exports work without any device. The device list is built once per
// process, by whichever test uses it first, so the reports here are those of
// calls that report every time.
std::vector<std::pair<uint8_t, std::u16string>> wideReceived;
// The callbacks cross a C interface as plain function pointers, which cannot carry captures, so
// the lambdas below write to these two vectors at namespace scope.
std::vector<std::pair<uint8_t, std::string>> received;

TEST(LogExports, callbacksQueuesAndTexts)
{
    // Asking for the list before the callbacks are set keeps the reports of its first construction
    // out of the two vectors.
    const DevicePointerList list = GetCLDevices();
    ASSERT_GE(list.count, 1u);
    setLogCallbacks([](LogEntry8 e) { received.emplace_back(e.level, std::string(e.text, e.length)); },
                    [](LogEntry16 e) { wideReceived.emplace_back(e.level, std::u16string(e.text, e.length)); });
    // Setting the callbacks reports itself as a wide entry, so it arrives at the UTF-16 callback
    // and the narrow vector stays empty.
    ASSERT_EQ(wideReceived.size(), 1u);
    EXPECT_EQ(wideReceived[0], std::make_pair(uint8_t{qrw_com_log_level_success}, std::u16string(u"Log callback set")));
    EXPECT_TRUE(received.empty());

    // A choice of device reports the chosen one to this thread.
    const DeviceInfo* selected = GetSelectedDevice();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(SelectDevice(selected->index), qrw_rocl_res_ok);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0],
              std::make_pair(uint8_t{qrw_com_log_level_info},
                             std::string("Selected device: ") + selected->deviceVendor + " - " + selected->deviceName));
    FreeDevicePointerList(list);
    received.clear();

    SelectDevice(UINT64_MAX);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0],
              std::make_pair(uint8_t{qrw_com_log_level_error}, std::string("Invalid OpenCL device index")));
    // An entry handed to a callback is not queued as well.
    EXPECT_EQ(getUtf8LogQueueSize(), 0u);

    // Without callbacks, into the queue that is on.
    setUseLogQueue(true, true);
    ::testing::internal::CaptureStdout();
    // Clearing the callbacks reports itself too. That is the one wide entry found in the queues
    // below, and the refused index is the one narrow entry.
    setLogCallbacks(nullptr, nullptr);
    SelectDevice(UINT64_MAX);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[STDOUT] [success] Log callback set\n[STDOUT] [error] Invalid OpenCL device index\n");
    EXPECT_EQ(getUtf8LogQueueSize(), 1u);
    EXPECT_EQ(getUtf16LogQueueSize(), 1u);
    EXPECT_TRUE(waitForAnyLogEntry(0));

    LogEntry8 entry{};
    // The text of a popped entry belongs to the caller and has to be given back through the delete
    // function. The cast is needed because the entry holds it as a pointer to const.
    ASSERT_TRUE(popUtf8LogEntry(&entry));
    EXPECT_EQ(entry.level, qrw_com_log_level_error);
    // The length leaves out the terminating zero, which is nevertheless there, as the next line
    // reads the text without a length.
    EXPECT_EQ(entry.length, 27u);
    EXPECT_STREQ(entry.text, "Invalid OpenCL device index");
    deleteCharArray(const_cast<char*>(entry.text));
    LogEntry16 wide{};
    ASSERT_TRUE(popUtf16LogEntry(&wide));
    EXPECT_EQ(wide.length, 16u);
    EXPECT_EQ(std::u16string(wide.text), u"Log callback set");
    deleteWCharArray(const_cast<char16_t*>(wide.text));
    // Popping from an empty queue answers false, and with both queues drained the wait has nothing
    // to find.
    EXPECT_FALSE(popUtf8LogEntry(&entry));
    EXPECT_FALSE(waitForAnyLogEntry(0));
}

TEST(LogExports, deleteFunctionsAreOneFunction)
{
    // The two functions take different pointer types, so their addresses can be compared only
    // after a cast to a common one.
    EXPECT_EQ(reinterpret_cast<void*>(&deleteCharArray), reinterpret_cast<void*>(&deleteWCharArray));
    deleteCharArray(nullptr);
}

} // namespace
