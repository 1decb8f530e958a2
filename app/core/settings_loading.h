#pragma once

#include "app_settings_notifier.h"
#include "settings_file.h"

#include <functional>
#include <string>

namespace qrw {

class AppLogger;
class CrashReporter;
class RendererSettingsTarget;
class SettingsSaver;

// The start-up settings step. An existing file is read, made the current
// record and applied to the renderer; a missing one is created, compact, from
// the current record, and nothing is applied. Either way the logger's file
// output then follows "enableLogging". A file that cannot be read raises: the
// state keeps what it held and the file is left as it is. A file that cannot
// be created (a full disk) is logged as a failed save and the start goes on
// with the current record; no file is left, so the next start creates it.
// First the temporary files that a killed run's writes left beside it go.
void readSettingsFile(const SettingsFile& file, AppSettingsNotifier& settings, RendererSettingsTarget& renderer,
                      AppLogger& logger);

// What a saver does with a failed write: an error entry in the log.
std::function<void(const std::string&)> logSaveFailure(AppLogger& logger);

// The save hook of the running application: the record goes into the crash
// scope, then to the saver.
AppSettingsNotifier::SaveHook settingsSaveHook(SettingsSaver& saver, CrashReporter& reporter);

} // namespace qrw
