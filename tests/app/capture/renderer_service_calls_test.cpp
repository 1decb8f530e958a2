#include "log_recorder.h"
#include "renderer_service.h"
#include "renderer_stand_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qrw {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> calls()
{
    std::vector<std::string> list;
    for (std::size_t i = 0; i < standInCallCount(); ++i) {
        list.emplace_back(standInCall(i));
    }
    return list;
}

// The service against a renderer that records its calls, so the order of
// the calls and what happens when one fails can be seen.
class RendererServiceCalls : public ::testing::Test {
protected:
    void SetUp() override { standInReset(0); }

    RendererLibrary m_library{QRW_RENDERER_STAND_IN};
    RendererService m_service{m_library};
};

TEST_F(RendererServiceCalls, LutIntensityReachesBothInstancesWhateverTheyAnswerThenLogs)
{
    for (const std::uint32_t failing : {0u, 1u, 2u, 3u}) {
        standInReset(failing);
        test::LogRecorder log;
        std::vector<std::size_t> callsWhenLogged;
        const HandlerId id = AppEvents::instance().logUpdated.subscribe(
            [&](const NoArgs&) { callsWhenLogged.push_back(standInCallCount()); });
        m_service.applyLutIntensity(0.5);
        AppEvents::instance().logUpdated.unsubscribe(id);
        EXPECT_THAT(calls(), ElementsAre("UpdateLUTIntensity(0, 0.5)", "UpdateLUTIntensity(1, 0.5)")) << failing;
        EXPECT_THAT(log.messages(LogServices::gfx), ElementsAre("Set LUT intensity to 0.5.")) << failing;
        EXPECT_EQ(log.levelOf("Set LUT intensity to 0.5."), LogLevel::info);
        EXPECT_THAT(callsWhenLogged, ElementsAre(2u)) << "logged after both calls";
    }
    test::LogRecorder log;
    m_service.applyLutIntensity(0.0001);
    EXPECT_THAT(log.messages(LogServices::gfx), ElementsAre("Set LUT intensity to 0.0001.")) << "never 1e-04";
}

TEST_F(RendererServiceCalls, AnEmptyColormapIsSentToBothInstancesAndEachRefusalLogged)
{
    test::LogRecorder log;
    m_service.setFalseColorMap({});
    EXPECT_THAT(calls(), ElementsAre("SetFalseColorMap(0,)", "SetFalseColorMap(1,)"));
    // The second refusal is identical to the first: a repeat, which its
    // run's count line names once the run ends.
    const std::vector<std::string> lines = log.messages(LogServices::gfx);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Error when setting the FalseColorMap: qrw_rocl_result_e.qrw_rocl_res_cl_error", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Updated the FalseColorMap.");
}

// Selecting the stored device drops both instances with their tables: the
// last table goes to them again before the LUT switch.
TEST_F(RendererServiceCalls, TheStoredDeviceChoiceSendsTheLastTableAgain)
{
    AppSettings settings;
    settings.selectedGPUDeviceIndex = 1;
    settings.lutEnabled = true;
    m_service.applyRendererSettings(settings);
    EXPECT_THAT(calls(), ElementsAre("SelectDevice(1)", "ToggleLUT(0, on)", "ToggleLUT(1, on)"))
        << "nothing to send before the first upload";

    m_service.setFalseColorMap({{-9, {0, 0, 0, 1}}, {99.5, {1, 1, 1, 1}}});
    standInReset(0);
    m_service.applyRendererSettings(settings);
    EXPECT_THAT(calls(), ElementsAre("SelectDevice(1)", "SetFalseColorMap(0, -9 99.5)", "SetFalseColorMap(1, -9 99.5)",
                                     "ToggleLUT(0, on)", "ToggleLUT(1, on)"));

    standInReset(0);
    settings.selectedGPUDeviceIndex.reset();
    m_service.applyRendererSettings(settings);
    EXPECT_THAT(calls(), ElementsAre("ToggleLUT(0, on)", "ToggleLUT(1, on)")) << "no device selected, no table lost";
}

} // namespace
} // namespace qrw
