/*
 * Checks the GPU dialog by what it shows and by the effects of a choice. The fixture supplies a
 * provider with three made-up devices, settings that count their saves, mask and colormap state,
 * and a recorder that turns each send into a line of text. A click on a row should pass through
 * the sends in a fixed order, then show up in the settings and in the redrawn rows. Tests load the
 * settings before they open a dialog, so that its rows start from a known stored device.
 */
#include "app/core/views/widget_test_support.h"

#include "app_settings_notifier.h"
#include "colormap_state.h"
#include "false_color_presets.h"
#include "gpu_device_dialog.h"
#include "gpu_device_row.h"
#include "mask_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMouseEvent>

#include <sstream>

namespace qrw {
namespace {

using ::testing::ElementsAre;

GpuDevice device(std::int64_t index, const char* name, const char* vendor, double score)
{
    GpuDevice gpu;
    gpu.index = index;
    gpu.properties.deviceName = name;
    gpu.properties.deviceVendor = vendor;
    gpu.score.total = score;
    return gpu;
}

// Every send after a GPU choice, as text, in order.
struct SendRecorder {
    // One list for all kinds of send, so a comparison covers their order as well as their values.
    std::vector<std::string> sent;

    RenderParameterSends sends()
    {
        // The lambdas hold a pointer to this recorder, so it must neither move nor be destroyed
        // while a dialog can still call them.
        RenderParameterSends s;
        s.selectDevice = [this](int index) { sent.push_back("selectDevice " + std::to_string(index)); };
        s.toggleLut = [this](bool on) { sent.push_back(std::string("toggleLut ") + (on ? "on" : "off")); };
        s.applyLutIntensity = [this](double x) { sent.push_back("lutIntensity " + text(x)); };
        s.colorSpace = [this](qrw_rocl_colorspace_e c) { sent.push_back("colorSpace " + std::to_string(c)); };
        s.mask = [this](const MaskRect& r, bool active) {
            sent.push_back("mask " + text(r.left) + " " + text(r.top) + " " + text(r.right) + " " + text(r.bottom)
                           + (active ? " on" : " off"));
        };
        s.peaking = [this](bool on, qrw_rocl_edge_detection_method_e method, std::uint32_t argb, double threshold,
                           double gain) {
            std::ostringstream line;
            // Only the colour is meant to be hexadecimal; std::hex stays in force on a stream
            // until std::dec resets it. The enum is written as its number, which gives lines such
            // as "peaking on 0 ff00ff00 0.3 4".
            line << "peaking " << (on ? "on" : "off") << " " << method << " " << std::hex << argb << std::dec << " "
                 << threshold << " " << gain;
            sent.push_back(line.str());
        };
        s.zebra = [this](double threshold) { sent.push_back("zebra " + text(threshold)); };
        // Records how many stops the map has, not their positions or colours.
        s.falseColorMap = [this](const Colormap& c) { sent.push_back("falseColorMap " + std::to_string(c.size())); };
        return s;
    }

    // Stream formatting drops trailing zeros, so 0.5 stays "0.5" and 110 stays "110", where
    // std::to_string would give "0.500000".
    static std::string text(double value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }
};

// Sends a press and a release to the middle of the widget. A failed assertion leaves only this
// helper; the calling test goes on after it.
void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // On release the left button is the cause but is no longer held, so the set of held buttons is
    // empty.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// A renderer with three GPUs, settings that count their saves, the mask and
// the colormap the parameters are read from.
class GpuDeviceDialogTest : public ::testing::Test {
protected:
    GpuDeviceDialogTest() { test::widgetApp(); }

    std::unique_ptr<GpuDeviceDialog> openDialog()
    {
        // The close callback only counts. Nothing here hides the dialog, so a test can go on using
        // it afterwards.
        auto dialog = std::make_unique<GpuDeviceDialog>(
            GpuDeviceDialog::Services{m_devices, m_settings, m_mask, m_colormap, m_recorder.sends()},
            [this] { ++m_closes; });
        dialog->show();
        test::settle();
        return dialog;
    }

    int m_listings = 0;
    // Counts how often the list is asked for. The scores show the rounding to two decimals: 9.031
    // appears as 9.03, 1.2345 as 1.23 and 0.5 as 0.50.
    GpuDevicesProvider m_devices{[this] {
        ++m_listings;
        return std::vector<GpuDevice>{device(0, "Fast GPU", "Maker A", 9.031), device(1, "pthread-cpu", "PoCL", 1.2345),
                                      device(2, "Small GPU", "Maker B", 0.5)};
    }};
    // Loading settings through setLoaded doesn't add to this; storing a choice does.
    int m_saves = 0;
    AppSettingsNotifier m_settings{[this](const AppSettings&) { ++m_saves; }};
    MaskState m_mask;
    ColormapState m_colormap{[](const Colormap&) {}};
    SendRecorder m_recorder;
    int m_closes = 0;
};

TEST_F(GpuDeviceDialogTest, RowsShowNameVendorAndScoreAsPlainTextInTheirColoursAndSizes)
{
    AppSettings stored;
    // Makes the middle row the stored one, so it is expected in full white between two dimmed
    // rows.
    stored.selectedGPUDeviceIndex = 1;
    m_settings.setLoaded(stored);
    const auto dialog = openDialog();
    const QColor white(Qt::white);
    const QColor dimmed(255, 255, 255, 175);
    const QColor score(255, 255, 255, 100);
    const struct {
        QString name;
        QString vendor;
        QString score;
        QColor text;
        QColor mark;
    } rows[] = {
        {"Fast GPU", "  -  [Maker A]", " - [Score: 9.03]", dimmed, QColor(255, 255, 255, 20)},
        {"pthread-cpu", "  -  [PoCL]", " - [Score: 1.23]", white, white},
        {"Small GPU", "  -  [Maker B]", " - [Score: 0.50]", dimmed, QColor(255, 255, 255, 20)},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto* row = dynamic_cast<const GpuDeviceRow*>(dialog->row(i));
        ASSERT_NE(row, nullptr);
        const StyledText& runs = row->runs();
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].text, rows[i].name);
        EXPECT_EQ(runs[1].text, rows[i].vendor);
        EXPECT_EQ(runs[2].text, rows[i].score);
        EXPECT_EQ(runs[0].style, textBody().withSize(18).withWeight(QFont::Bold).withColor(rows[i].text));
        EXPECT_EQ(runs[1].style, textBody().withSize(18).withColor(rows[i].text));
        EXPECT_EQ(runs[2].style, textBody().withSize(14).withColor(score));
        EXPECT_EQ(row->markColor(), rows[i].mark);
        // The dialog is as wide as its rows: each shows whole, on one line.
        EXPECT_EQ(row->shownRuns(), runs);
        EXPECT_EQ(row->height(), row->sizeHint().height());
    }
}

TEST_F(GpuDeviceDialogTest, ANarrowRowCutsTheNameNeverTheScoreAndKeepsSpacesAsTheyAre)
{
    // The repeated spaces in the name would reveal whitespace being collapsed on the way to the
    // screen.
    const GpuDevice gpu = device(0, "Vendor   Accelerator  Board With A Very Long Model Name 9000", "Maker", 9.0215);
    EXPECT_EQ(plainText(gpuDeviceRowRuns(gpu, false)),
              "Vendor   Accelerator  Board With A Very Long Model Name 9000  -  [Maker] - [Score: 9.02]");
    // A provider of its own, since the fixture's lists three short names that never need cutting.
    GpuDevicesProvider devices([gpu] { return std::vector<GpuDevice>{gpu}; });
    GpuDeviceDialog dialog(GpuDeviceDialog::Services{devices, m_settings, m_mask, m_colormap, m_recorder.sends()}, {});
    dialog.resize(dialog.sizeHint());
    dialog.show();
    test::settle();
    auto* row = dynamic_cast<GpuDeviceRow*>(dialog.row(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->shownRuns(), row->runs()) << "whole where the window allows";
    EXPECT_EQ(row->shownRuns()[0].text, "Vendor   Accelerator  Board With A Very Long Model Name 9000");

    dialog.resize(dialog.minimumWidth(), dialog.height());
    test::settle();
    // Makes sure that the row really is too narrow; otherwise the checks for a cut name would
    // prove nothing.
    ASSERT_LT(row->width(), row->sizeHint().width());
    const StyledText shown = row->shownRuns();
    // U+2026 is the ellipsis that marks the cut. Only the name gives way, while vendor and score
    // stay whole.
    EXPECT_TRUE(shown[0].text.endsWith(QChar(0x2026))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.startsWith("Vendor   Accelerator"));
    EXPECT_EQ(shown[1].text, "  -  [Maker]");
    EXPECT_EQ(shown[2].text, " - [Score: 9.02]");
    EXPECT_EQ(row->height(), row->sizeHint().height()) << "still one line";

    // Sizes the row directly, to reach its own minimum whatever width the dialog's layout would
    // give it.
    row->resize(row->minimumSizeHint());
    EXPECT_EQ(row->shownRuns()[2].text, " - [Score: 9.02]") << "the narrowest row keeps its score";
}

TEST_F(GpuDeviceDialogTest, RowsMarkTheStoredDevice)
{
    const struct {
        // The optional is empty when no device was ever stored. The indices 5 and -1 match none of
        // the three devices, so no row may be marked and none chosen as a fallback.
        std::optional<int> stored;
        std::vector<std::pair<int, bool>> rows;
    } cases[] = {
        {std::nullopt, {{0, false}, {1, false}, {2, false}}},
        {1, {{0, false}, {1, true}, {2, false}}},
        {5, {{0, false}, {1, false}, {2, false}}},
        {-1, {{0, false}, {1, false}, {2, false}}},
    };
    for (const auto& c : cases) {
        AppSettings stored;
        stored.selectedGPUDeviceIndex = c.stored;
        m_settings.setLoaded(stored);
        const auto dialog = openDialog();
        EXPECT_EQ(dialog->rows(), c.rows) << (c.stored ? *c.stored : -99);
    }
    // Four dialogs were opened by now, so the provider must have kept its first answer.
    EXPECT_EQ(m_listings, 1) << "the devices are listed once a run";
}

TEST_F(GpuDeviceDialogTest, ChoosingAnotherDeviceSelectsItSendsTheSevenParametersAndStoresIt)
{
    // Distinct values are loaded so that each can be recognised in the recorded text. Peaking
    // method, colour, threshold and gain aren't set here and come from the defaults of
    // AppSettings.
    AppSettings stored;
    stored.lutEnabled = true;
    stored.lutIntensity = 0.5;
    stored.colorSpaceOverride = RendererColorSpace::bt709;
    stored.peakingEnabled = true;
    stored.zebraThreshold = 0.9;
    m_settings.setLoaded(stored);
    m_mask.setRect({10, 20, 110, 220});
    m_colormap.setColormap(falseColorPresets()[2].stops);
    const auto dialog = openDialog();

    click(dialog->row(0));
    // The device has to be selected before the seven parameters are sent. The mask is reported as
    // off, because setting its rectangle doesn't turn it on, and 6 is the number of stops in the
    // chosen preset.
    EXPECT_THAT(m_recorder.sent,
                ElementsAre("selectDevice 0", "toggleLut on", "lutIntensity 0.5", "colorSpace 2",
                            "mask 10 20 110 220 off", "peaking on 0 ff00ff00 0.3 4", "zebra 0.9", "falseColorMap 6"));
    EXPECT_EQ(m_settings.state().selectedGPUDeviceIndex, 0);
    EXPECT_EQ(m_saves, 1);
    // The rows are compared only after pending events have run.
    test::settle();
    EXPECT_EQ(dialog->rows(), (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, false}}))
        << "the dialog stays open and redraws its rows";
    EXPECT_EQ(m_closes, 0);

    m_recorder.sent.clear();
    // Choosing the stored device again must not send anything, yet it still saves, which takes the
    // count from 1 to 2.
    click(dialog->row(0));
    EXPECT_TRUE(m_recorder.sent.empty()) << "the stored device is not selected again";
    EXPECT_EQ(m_saves, 2) << "but stored again";

    click(dialog->row(2));
    EXPECT_EQ(m_recorder.sent.front(), "selectDevice 2");
    // One device selection and the seven parameters, as for the first choice.
    EXPECT_EQ(m_recorder.sent.size(), 8u);
    EXPECT_EQ(m_settings.state().selectedGPUDeviceIndex, 2);
}

TEST_F(GpuDeviceDialogTest, TheCloseCrossClosesTheDialog)
{
    const auto dialog = openDialog();
    // The cross is found by its object name, so renaming it in the dialog breaks this lookup.
    auto* cross = dialog->findChild<QAbstractButton*>("closeButton");
    ASSERT_NE(cross, nullptr);
    cross->click();
    EXPECT_EQ(m_closes, 1);
}

} // namespace
} // namespace qrw
