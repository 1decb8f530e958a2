/*
 * Prepares what crash reports carry: the reporter's options, the settings context, JSON
 * attachments and recent log lines. The before-send hook set in the options passes each event
 * through filterCrashEvent, which either drops it or adds the log lines.
 */
#include "crash_report_setup.h"

#include "app_logger.h"
#include "app_settings.h"
#include "build_facts.h"
#include "build_info.h"
#include "log_format.h"

#include <algorithm>

namespace qrw {

namespace {

constexpr std::string_view kOverflowText = "overflowed";

} // namespace

CrashReporterOptions configureCrashReporter()
{
    CrashReporterOptions options;
    options.endpoint = build_facts::crashReportEndpoint;
    options.tracesSampleRate = 1.0;
    options.profilesSampleRate = 1.0;
    options.environment = "production";
    options.release = std::string(appVersion());
    options.sendDefaultPii = true;
    // The logger is looked up when an event is sent, so the lines are those present at that
    // moment.
    options.beforeSend = [](CrashEvent event) { return filterCrashEvent(std::move(event), AppLogger::instance()); };
    return options;
}

std::optional<CrashEvent> filterCrashEvent(CrashEvent event, const AppLogger& logger)
{
    if (event.exception) {
        const CrashException* exception = &*event.exception;
        // Just one level is unwrapped, so the test below sees the original error rather than the
        // client's wrapper.
        if (exception->wrapped) {
            exception = exception->wrapped.get();
        }
        if (exception->isToolkitError && exception->value.find(kOverflowText) != std::string::npos) {
            // An empty result drops the event; other toolkit errors still go out.
            return std::nullopt;
        }
    }
    event.contexts["logs"] = {{"value", recentLogLinesForCrashReport(logger)}};
    return event;
}

std::vector<std::string> recentLogLinesForCrashReport(const AppLogger& logger)
{
    const auto& entries = logger.entries();
    // Comparing before subtracting keeps the unsigned difference from wrapping when there are
    // fewer entries than the limit.
    const std::size_t first = entries.size() > kCrashReportLogLines ? entries.size() - kCrashReportLogLines : 0;
    std::vector<std::string> lines;
    lines.reserve(entries.size() - first);
    for (std::size_t i = first; i < entries.size(); ++i) {
        std::string line = formatLogLine(*entries[i]);
        // Line breaks are removed, not replaced by spaces, so each entry stays one element of the
        // list.
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        lines.push_back(std::move(line));
    }
    return lines;
}

CrashHint jsonAttachmentHint(const std::string& jsonText, const std::string& fileName)
{
    CrashAttachment attachment;
    attachment.bytes = jsonText;
    attachment.fileName = fileName;
    attachment.contentType = "application/json";
    attachment.attachmentType = "event.attachment";
    attachment.addToTransactions = false;
    return CrashHint{{attachment}};
}

void putSettingsIntoCrashScope(CrashReporter& reporter, const AppSettings& settings)
{
    // The context is a snapshot, so a later settings change needs another call to reach the
    // reports.
    reporter.setContext("settings", settings.toJson());
}

} // namespace qrw
