/*
 * Applies a colormap choice to the shared state, either at start from the stored settings or for a
 * given preset index. At start a preset is applied before initColormaps returns, while a file
 * waits for the event loop. With neither stored, the state keeps the colormap it has.
 */
#include "colormap_start.h"

#include "app_events.h"
#include "app_logger.h"
#include "app_settings_notifier.h"
#include "colormap_files.h"
#include "colormap_folder_watch.h"
#include "colormap_state.h"
#include "false_color_presets.h"

#include <QPointer>
#include <QTimer>

namespace qrw {

void selectFalseColorPreset(int index, AppSettingsNotifier& settings, ColormapState& state)
{
    const auto& presets = falseColorPresets();
    // With three presets, 2 is the last valid index; 3 or -1 falls back to the first entry, so the
    // list must not be empty.
    if (index < 0 || static_cast<std::size_t>(index) >= presets.size()) {
        logWarning("Unknown false color preset index " + std::to_string(index) + ", using \"" + presets.front().name
                       + "\".",
                   LogServices::gfx);
        state.setColormap(presets.front().stops);
    } else {
        settings.setFalseColorPresetIndex(index);
        state.setColormap(presets[static_cast<std::size_t>(index)].stops);
    }
    AppEvents::instance().renderParametersChanged.broadcast();
}

ColormapFolderWatch* initColormaps(QObject* owner, AppSettingsNotifier& settings, ColormapState& state,
                                   CrashReporter& reporter)
{
    const AppSettings stored = settings.state();
    if (!stored.falseColorFromPreset && stored.falseColorMapPath && !stored.falseColorMapPath->empty()) {
        // The callback runs after `stored` is gone, so it holds its own copy of the path; `state`
        // and `reporter` must still exist then.
        const QString path = QString::fromStdString(*stored.falseColorMapPath);
        // Not waited for: the folder below does not depend on it.
        QTimer::singleShot(0, owner, [path, &state, &reporter] {
            // An exception must not leave a callback that the event loop runs.
            try {
                applyColormapFile(path, state, reporter);
            } catch (const std::exception& e) {
                logError("Could not load the colormap file " + path.toStdString(), LogServices::gfx, &e);
            }
        });
    }
    if (stored.falseColorFromPreset) {
        selectFalseColorPreset(stored.falseColorPresetIndex, settings, state);
    }
    QString folder;
    try {
        folder = colormapsFolder();
    } catch (const std::exception& e) {
        logError("Could not create the colormaps folder", LogServices::gfx, &e);
        return nullptr;
    }
    return new ColormapFolderWatch(folder, settings, owner);
}

} // namespace qrw
