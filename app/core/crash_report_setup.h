#pragma once

#include "crash_reporter.h"

#include <optional>
#include <string>
#include <vector>

namespace qrw {

class AppLogger;
struct AppSettings;

inline constexpr std::size_t kCrashReportLogLines = 50;

// The client's options: the build's endpoint, every transaction and profile
// sampled, environment "production", release appVersion, default personal
// data on, filterCrashEvent (against the process's logger) before sending.
CrashReporterOptions configureCrashReporter();

// Drops the toolkit's own layout-overflow errors; every other event gets the
// newest log lines as its context "logs".
std::optional<CrashEvent> filterCrashEvent(CrashEvent event, const AppLogger& logger);

// The newest 50 entries, oldest first, each as its file line without line feeds.
std::vector<std::string> recentLogLinesForCrashReport(const AppLogger& logger);

// A hint that attaches the JSON a loader could not use.
CrashHint jsonAttachmentHint(const std::string& jsonText, const std::string& fileName);

// The context "settings": the record's JSON form.
void putSettingsIntoCrashScope(CrashReporter& reporter, const AppSettings& settings);

} // namespace qrw
