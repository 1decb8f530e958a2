// Renders the picture view with generated frames into PNG files, so its
// layers (bars, mask, still split, checkerboard, colour filter) can be
// checked by eye:
//   cd build/stage && QT_QPA_PLATFORM=offscreen ../tests/app/views/picture/quarvo_picture_preview [folder]
#include "app/core/views/widget_test_support.h"
#include "picture_host_fixture.h"

#include "app_settings_notifier.h"
#include "mask_state.h"
#include "overlay_state.h"
#include "picture_view.h"

#include <QDir>

#include <cstdio>

// Takes the pictures in one run, each building on the states left by the one before, so the order
// of the steps decides what a file shows. The optional argument names the target folder.
int main(int argc, char** argv)
{
    using namespace qrw;
    test::widgetApp();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("picture_preview");
    QDir().mkpath(folder);
    // The save hook is emptied before the run changes the colour filter settings.
    appSettingsHolder().setSaveHook({});
    {
        // The inner block ends the view first and then the host, before main returns.
        test::PictureHost host;
        constexpr int W = 1920;
        constexpr int H = 1080;
        // Bars over a grey ramp whose right part fades out, so the checkerboard has something to show.
        host.showFrame(0, W, H, [](int x, int y) {
            if (y < H * 2 / 3) {
                return test::barAt(x, W);
            }
            const int level = x * 255 / W;
            // Opaque up to the middle, then falling: at x = 1440 alpha is 255 - 127 = 128, and at
            // the right edge it is 1.
            return QColor(level, level, level, x > W / 2 ? 255 - (x - W / 2) * 255 / (W / 2) : 255);
        });
        host.showFrame(1, 1280, 720, [](int x, int y) { return QColor(20 + x * 200 / 1280, 60, 60 + y * 150 / 720); });
        PictureView view([](const MaskRect&, bool) {});
        view.resize(1280, 720);
        view.show();
        test::settle();
        // Pending events are handled before the grab, so the image contains the state just set.
        const auto shoot = [&](const char* name) {
            test::settle();
            const QString path = folder + "/" + name + ".png";
            view.grab().save(path);
            std::printf("%s\n", qPrintable(path));
        };
        shoot("bars");
        MaskState::instance().setRect(PictureView::kStartMask);
        MaskState::instance().toggleActive();
        shoot("mask_on");
        // The mask goes off again so that it does not darken the still pictures.
        MaskState::instance().toggleActive();
        OverlayState::instance().setActive(true);
        OverlayState::instance().setSplitPosition(0.35);
        shoot("still_split_vertical");
        OverlayState::instance().setMode(OverlayMode::splitHorizontal);
        OverlayState::instance().setSideFlipped(true);
        shoot("still_split_horizontal_flipped");
        OverlayState::instance().setActive(false);
        OverlayState::instance().toggleAlphaGrid(true);
        shoot("alpha_grid");
        appSettingsHolder().setColorFilter(
            {0.393, 0.769, 0.189, 0, 0, 0.349, 0.686, 0.168, 0, 0, 0.272, 0.534, 0.131, 0, 0, 0, 0, 0, 1, 0});
        appSettingsHolder().setColorFilterEnabled(true);
        shoot("alpha_grid_sepia_filter");
        OverlayState::instance().toggleFalseColor(true);
        // The condition is never true, so this simply runs events for 400 ms and gives the legend
        // time to slide open.
        test::PictureHost::pump([] { return false; }, std::chrono::milliseconds(400));
        shoot("false_colour_legend_space");
    }
    return 0;
}
