#pragma once

#include <QObject>

namespace qrw {

class AppSettingsNotifier;
class ColormapFolderWatch;
class ColormapState;
class CrashReporter;

// Stores the preset index (saved), makes that preset the current colormap and
// counts the render parameters as changed. An index outside the presets (a
// hand-edited settings file) logs a warning and applies "Default", leaving
// the stored index as it is.
void selectFalseColorPreset(int index, AppSettingsNotifier& settings, ColormapState& state);

// The start of the colormaps: applies the stored choice (a preset by index,
// or a colormap file read from the event loop), creates the colormaps folder
// and watches it for as long as `owner` lives. Never raises: a file that
// cannot be read or a folder that cannot be made is logged (gfx) and the
// current colormap stays. Null when the folder could not be made.
ColormapFolderWatch* initColormaps(QObject* owner, AppSettingsNotifier& settings, ColormapState& state,
                                   CrashReporter& reporter);

} // namespace qrw
