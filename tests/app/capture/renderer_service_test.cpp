/*
 * Runs one RendererService, shared by its whole suite and built on the process-wide
 * RendererLibrary, and judges it mainly by the lines it writes to the gfx log. Each test opens its
 * own LogRecorder before acting, except the start-up test, which reads the recorder opened before
 * the service was built. Because the service is shared, its colour table and LUT state carry over
 * from one test to the next, and the tests rely on running in the order they are written. The
 * thumbnail test stands outside the fixture and calls the library directly from several threads.
 */
#include "log_recorder.h"
#include "renderer_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace qrw {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One service against the staged renderer on the CPU device, as the
// application builds it at start-up.
class RendererServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The recorder must exist before the service: the constructor itself logs, and those lines
        // are what the first test reads.
        s_startLog = new test::LogRecorder;
        s_service = new RendererService(RendererLibrary::instance());
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation, so the recorder is still there while the service is torn
        // down.
        delete s_service;
        delete s_startLog;
    }

    static RendererService& service() { return *s_service; }

    static test::LogRecorder* s_startLog;
    static RendererService* s_service;
};

// Both stay null until SetUpTestSuite runs, so service() may be called only from inside a test of
// this suite.
test::LogRecorder* RendererServiceTest::s_startLog = nullptr;
RendererService* RendererServiceTest::s_service = nullptr;

TEST_F(RendererServiceTest, ConstructionLogsTheRenderersStartThroughTheCallbacks)
{
    EXPECT_TRUE(service().isRendererInitialized());
    const auto lines = s_startLog->messages(LogServices::gfx);
    ASSERT_FALSE(lines.empty());
    // The callback line may stand anywhere among the start-up lines, but the initialized line has
    // to be the last. Being first in the suite, this test reads the log before another test has
    // used the service.
    EXPECT_THAT(lines, Contains("Log callback set"));
    EXPECT_EQ(s_startLog->levelOf("Log callback set"), LogLevel::success);
    EXPECT_EQ(lines.back(), "Initialized Renderer");
    EXPECT_EQ(s_startLog->levelOf("Initialized Renderer"), LogLevel::success);
}

TEST_F(RendererServiceTest, ListsTheDevicesInTheRenderersOrder)
{
    const std::vector<GpuDevice> devices = service().listGpuDevices();
    ASSERT_FALSE(devices.empty());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // The index must equal the position in the list.
        EXPECT_EQ(devices[i].index, static_cast<std::int64_t>(i));
        EXPECT_FALSE(devices[i].properties.deviceName.empty());
        EXPECT_GT(devices[i].properties.computeUnits, 0);
    }
    EXPECT_EQ(service().listGpuDevices(), devices) << "a second listing reads the same devices";
}

TEST_F(RendererServiceTest, LogCallbacksDropEmptyEntriesAndUnknownLevels)
{
    // Both callbacks take a level, a text pointer and a length that leaves out the terminator. The
    // narrow text has 17 characters, hence sizeof minus 1. The wide one has 8 UTF-16 units, which
    // become 14 bytes in the UTF-8 log line.
    const char text8[] = "from the renderer";
    const char16_t text16[] = u"Gr\u00fc\u00dfe \u6e2c\u8a66";
    const struct {
        std::function<void()> call;
        std::vector<std::string> logged;
        std::optional<LogLevel> level;
    } cases[] = {
        {[&] {
             RendererService::onRendererLogUtf8({1, {}, text8, sizeof text8 - 1});
         },
         {"from the renderer"},
         LogLevel::info},
        {[&] {
             RendererService::onRendererLogUtf8({4, {}, text8, sizeof text8 - 1});
         },
         {"from the renderer"},
         LogLevel::fatal},
        {[&] {
             RendererService::onRendererLogUtf16({0, {}, text16, 8});
         },
         {"Gr\u00fc\u00dfe \u6e2c\u8a66"},
         LogLevel::success},
        {[&] {
             RendererService::onRendererLogUtf8({7, {}, text8, sizeof text8 - 1});
         },
         {},
         std::nullopt},
        {[&] {
             // A null text with a length of 5: the pointer has to be checked as well as the
             // length.
             RendererService::onRendererLogUtf8({1, {}, nullptr, 5});
         },
         {},
         std::nullopt},
        {[&] {
             RendererService::onRendererLogUtf8({1, {}, text8, 0});
         },
         {},
         std::nullopt},
        {[&] {
             // The cast turns -1 into 2^64 - 1, a length no real text can have, so the entry has
             // to be dropped without reading that far.
             RendererService::onRendererLogUtf16({1, {}, text16, static_cast<std::uint64_t>(-1)});
         },
         {},
         std::nullopt},
        // Not the UI thread: dropped.
        {[&] { std::thread([&] {
                   // Level, text and length are all valid here, which leaves the calling thread as
                   // the only reason to drop the entry. The join makes sure the call is over
                   // before the log is read.
                   RendererService::onRendererLogUtf8({1, {}, text8, 3});
               }).join(); }, {}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        test::LogRecorder log;
        cases[i].call();
        EXPECT_EQ(log.messages(LogServices::gfx), cases[i].logged) << "case " << i;
        // Dropped entries carry no level, so front() is not called on their empty list.
        if (cases[i].level) {
            EXPECT_EQ(log.entries().front().level, *cases[i].level) << "case " << i;
        }
    }
}

TEST_F(RendererServiceTest, SharedSettingsReachBothInstancesAndLog)
{
    {
        test::LogRecorder log;
        service().setFalseColorMap({});
        EXPECT_NE(service().falseColorTable(), nullptr) << "an empty table is still a table";
        EXPECT_EQ(log.messages(LogServices::gfx).back(), "Updated the FalseColorMap.");
    }
    // A fresh recorder keeps whatever the empty table logged out of the error check at the end of
    // the test.
    test::LogRecorder log;
    service().setFalseColorMap({{0.0, {0.0, 0.0, 1.0, 1.0}}, {100.0, {1.0, 0.5, 0.0, 1.0}}});
    const FalseColorEntry* table = service().falseColorTable();
    EXPECT_FLOAT_EQ(table[1].value, 100.0f);
    // Colour parts go from 0..1 to a byte with rounding: 0.5 * 255 = 127.5 becomes 128, where
    // truncation would give 127.
    EXPECT_EQ(table[1].color.green, 128);
    service().toggleLut(true);
    service().toggleLut(false);
    service().applyLutIntensity(1.0);
    service().applyLutIntensity(0.35);
    // A superset check ignores order and allows further lines from the renderer. Whole intensities
    // keep one decimal, so 1.0 is logged as "1.0" and not "1".
    EXPECT_THAT(log.messages(LogServices::gfx),
                ::testing::IsSupersetOf({"Updated the FalseColorMap.", "Set LUT to enabled.", "Set LUT to disabled.",
                                         "Set LUT intensity to 1.0.", "Set LUT intensity to 0.35."}));
    for (const LogEntry& entry : log.entries()) {
        EXPECT_NE(entry.level, LogLevel::error) << entry.message;
    }
}

TEST_F(RendererServiceTest, ApplyingSettingsSelectsTheStoredDeviceFirst)
{
    // No device index is set in the first round, so the LUT switch is applied without a selection.
    AppSettings settings;
    settings.lutEnabled = true;
    {
        test::LogRecorder log;
        service().applyRendererSettings(settings);
        EXPECT_THAT(log.messages(LogServices::gfx), Contains("Set LUT to enabled."));
    }
    // Index 99 makes the selection fail. The LUT switch must still follow, so a failed selection
    // does not end the call.
    settings.selectedGPUDeviceIndex = 99;
    settings.lutEnabled = false;
    test::LogRecorder log;
    service().applyRendererSettings(settings);
    const auto lines = log.messages(LogServices::gfx);
    // An error entry carries the error's text and stack after its message.
    const auto error = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Error when selecting GPU device: qrw_rocl_result_e.qrw_rocl_res_device_not_found\n", 0) == 0;
    });
    const auto toggle = std::find(lines.begin(), lines.end(), "Set LUT to disabled.");
    // Both lines must be found before their positions are compared, since an end iterator would
    // make the order check meaningless.
    ASSERT_NE(error, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(toggle, lines.end());
    EXPECT_LT(error, toggle);
}

// The thumbnail export is bound by the first of several workers that call it
// at once; every call gets the same picture.
TEST(RendererLibrary, FirstCallsFromSeveralThreadsBindSafely)
{
    constexpr std::uint32_t kWidth = 16;
    constexpr std::uint32_t kHeight = 8;
    std::vector<std::uint8_t> uyvy(kWidth * kHeight * 2);
    for (std::size_t i = 0; i < uyvy.size(); ++i) {
        // Keeps the bytes within 16..235 while varying them: i = 31 gives 16 + 217 = 233, and i =
        // 32 wraps to 16 + 4 = 20.
        uyvy[i] = static_cast<std::uint8_t>(16 + (i * 7) % 220);
    }
    constexpr int kThreads = 8;
    std::vector<std::vector<std::uint8_t>> pictures(kThreads, std::vector<std::uint8_t>(8 * 4 * 4));
    // Starting from an error result means a slot its thread never wrote cannot pass as ok.
    std::vector<qrw_rocl_result_e> results(kThreads, qrw_rocl_res_error);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own result and picture and merely reads the shared input, so no lock is needed.
        threads.emplace_back([&, t] {
            results[t] =
                RendererLibrary::instance().renderThumbnail(uyvy.data(), {kWidth, kHeight}, pictures[t].data(), {8, 4},
                                                            qrw_rocl_pixfmt_uyvy_422, qrw_rocl_colorspace_none);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], qrw_rocl_res_ok) << t;
        EXPECT_EQ(pictures[t], pictures[0]) << t;
    }
}

// Runs last in the suite: the service is not used after it.
TEST_F(RendererServiceTest, ZzDisposeReleasesTheTableAndLogsThreeLines)
{
    test::LogRecorder log;
    service().dispose();
    EXPECT_EQ(service().falseColorTable(), nullptr);
    // Exact match: these three lines in this order and nothing else.
    EXPECT_THAT(log.messages(LogServices::gfx),
                ElementsAre("Released GPU Memory.", "Released LUT.", "Released ColorMap."));
    for (const LogEntry& entry : log.entries()) {
        EXPECT_EQ(entry.level, LogLevel::success);
    }
}

} // namespace
} // namespace qrw
