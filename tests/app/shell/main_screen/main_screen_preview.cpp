// Renders the main screen with its stand-in views into PNG files, wide and
// narrow, with and without side panels, to look at the layout:
//   cd build/stage && QT_QPA_PLATFORM=offscreen ../tests/app/shell/main_screen/quarvo_main_screen_preview [folder]
#include "app_events.h"
#include "app_theme.h"
#include "app_settings_notifier.h"
#include "main_screen.h"
#include "ui_state_notifier.h"
#include "app/core/views/preview_support.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = qrw::test::startPreview(argc, argv);
    struct Shot {
        const char* name;
        QSize size;
        bool panels;
    };
    // The sizes fall on both sides of the layout border: 1000 / 860 is about 1.16 and narrow, 800
    // / 568 about 1.41 and wide.
    for (const Shot& shot : {Shot{"main_wide", {1600, 860}, false}, Shot{"main_narrow", {1000, 860}, false},
                             Shot{"main_wide_panels", {1600, 860}, true}, Shot{"main_narrow_panels", {1000, 860}, true},
                             Shot{"main_800_panels", {800, 568}, true}, Shot{"main_1920_panels", {1920, 1048}, true}}) {
        // Each shot gets its own events and notifiers, so panels opened for one don't stay open in
        // the next. They are declared before the screen, which refers to them and so has to be
        // destroyed first.
        qrw::AppEvents events;
        qrw::UIStateNotifier ui(events);
        qrw::AppSettingsNotifier settings;
        // The panel flags are set before the screen is built, so it starts with them in place.
        ui.setAppState(qrw::AppState::main);
        if (shot.panels) {
            ui.toggleSettings(true);
            ui.toggleLogs(true);
            ui.toggleTimecode(true);
            ui.toggleFrameBrowser(true);
        }
        qrw::MainScreen screen(ui, settings, {});
        qrw::buildAppTheme().applyTo(screen);
        // A plain widget leaves its background unpainted unless told otherwise; this fills it with
        // the palette's colour.
        screen.setAutoFillBackground(true);
        screen.resize(shot.size);
        screen.show();
        QApplication::processEvents();
        const QString path = folder + QStringLiteral("/") + QString::fromLatin1(shot.name) + QStringLiteral(".png");
        // The first picture that can't be written ends the run, and later shots are not tried.
        if (!screen.grab().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
