/*
 * Checks that texts with numbers keep a decimal point while the C library prints a decimal comma.
 * The test first makes sure that the comma is really in force, then builds one text from each of
 * several parts of the application and compares it with its exact expected form.
 */
#include "app/core/views/widget_test_support.h"
#include "support/decimal_comma_locale.h"

#include "colormap_stop.h"
#include "gpu_device_row.h"
#include "source_info_rows.h"
#include "source_stats.h"
#include "source_status.h"
#include "text_form.h"
#include "vectorscope_options_button.h"
#include "views/geometry/chromaticity_graticule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qrw {
namespace {

// This run's environment names a decimal-comma locale (LC_ALL), which the
// widget application hands to the C library, as it does a user's locale.
TEST(DecimalCommaLocale, EveryNumberTextKeepsItsPointUnderTheUsersLocale)
{
    test::widgetApp();
#if defined(_WIN32)
    // Qt for Windows hands the user's locale to no C library call; a DLL
    // may, with setlocale(LC_ALL, ""), as this does.
    const test::DecimalCommaNumbers comma;
    ASSERT_TRUE(comma.active()) << test::kDecimalCommaLocale << " is missing";
#else
    const char* folder = std::getenv("LOCPATH");
    ASSERT_TRUE(test::numbersUseDecimalComma())
        << "the application did not take " << test::kDecimalCommaLocale << " from LC_ALL; LOCPATH "
        << (folder != nullptr ? folder : "is not set");
#endif
    // A control: if plain snprintf printed a point here, every case below could pass without
    // proving anything.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.4f", 59.94);
    ASSERT_STREQ(printed, "59,9400") << "the fault the texts avoid";

    SourceStatusInputs status;
    status.frameRate = 25.0;
    status.fps = 24.98;
    // 12350 microseconds read as 12.35ms. The mean of 11500 gives 11.50ms and the highest rate,
    // 1000000 / 11500 = 86.96fps. The measured 24.98 rounds to 25.0 at one decimal.
    status.lastLatencyMicros = 12'350;
    status.meanLatencyMicros = 11'500.0;
    GpuDevice gpu;
    gpu.properties.deviceName = "Card";
    gpu.properties.deviceVendor = "Maker";
    gpu.score.total = 1.2345;
    const auto graticule = qrw::geometry::chromaticityGraticule(std::nullopt);

    struct Case {
        const char* where;
        std::string text;
        std::string expected;
    };
    // The same number may have two forms: 59.94 is 59.9400 in the source information but 59.94 in
    // the statistics record, which also writes the whole size 1920 as 1920.0.
    const Case cases[] = {
        {"source information rate", sourceInfoValueText(59.94), "59.9400"},
        {"source information aspect", sourceInfoValueText(1.77777), "1.7778"},
        {"title bar statistics", frameStatsText(status), "025.0/25.0fps 12.35ms avg: 11.50ms 86.96fps (max)"},
        {"chromaticity axis label", graticule.axisLabels.at(2).text, "0.10"},
        {"chromaticity temperature", qrw::geometry::temperatureText(6503.6), "6504K"},
        {"vectorscope scale", VectorscopeOptionsPopup::scaleLabel(1.5).toStdString(), "Scale 1.5"},
        {"GPU row", plainText(gpuDeviceRowRuns(gpu, false)).toStdString(), "Card  -  [Maker] - [Score: 1.23]"},
        {"LUT intensity log", "Set LUT intensity to " + textForm::real(0.0001) + ".", "Set LUT intensity to 0.0001."},
        {"colormap stop", colormapStopText({99.5, {1.0, 0.0, 0.0, 1.0}}), "IRE >= 99.5: R1.0 G0.0 B0.0 A1.0"},
        {"source statistics record", SourceStats{1920, 1080, 59.94, std::nullopt, 1.5}.toString(),
         "SourceStats(frameSize: Size(1920.0, 1080.0), frameRate: 59.94, fourCC: null, aspectRatio: 1.5)"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names each text that is wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected) << c.where;
    }
}

} // namespace
} // namespace qrw
