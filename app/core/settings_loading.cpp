/*
 * Connects the settings file to the logger, the renderer and the crash reporter. The start-up step
 * reads or creates the file on the calling thread, while the save hook passes later records to the
 * saver.
 */
#include "settings_loading.h"

#include "app_errors.h"
#include "app_logger.h"
#include "crash_report_setup.h"
#include "renderer_settings_target.h"
#include "settings_saver.h"

namespace qrw {

void readSettingsFile(const SettingsFile& file, AppSettingsNotifier& settings, RendererSettingsTarget& renderer,
                      AppLogger& logger)
{
    file.removeStaleTemporaries();
    if (file.exists()) {
        AppSettings record = file.read();
        settings.setLoaded(record);
        renderer.applyRendererSettings(record);
        logger.setWriteToFile(record.enableLogging);
        return;
    }
    try {
        file.write(settings.state(), SettingsFile::Layout::compact);
    } catch (const FileSystemError& e) {
        // Only FileSystemError ends here; any other exception leaves the function before the
        // logger is switched.
        logSaveFailure(logger)(e.what());
    }
    logger.setWriteToFile(settings.state().enableLogging);
}

std::function<void(const std::string&)> logSaveFailure(AppLogger& logger)
{
    // Holds the logger by reference, so the logger must outlive every copy of this function.
    return [&logger](const std::string& error) { logError(logger, "Failed to save settings file: " + error); };
}

AppSettingsNotifier::SaveHook settingsSaveHook(SettingsSaver& saver, CrashReporter& reporter)
{
    return [&saver, &reporter](const AppSettings& record) {
        putSettingsIntoCrashScope(reporter, record);
        saver.save(record);
    };
}

} // namespace qrw
