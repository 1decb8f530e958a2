#pragma once

#include "crash_event.h"
#include "performance_span.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qrw {

// The before-send hook: gives the event to send, or none to drop it.
using BeforeSend = std::function<std::optional<CrashEvent>(CrashEvent)>;

struct CrashReporterOptions {
    // The service's project address. Never logged.
    std::string endpoint;
    double tracesSampleRate = 1.0;
    double profilesSampleRate = 1.0;
    std::string environment;
    std::string release;
    bool sendDefaultPii = false;
    BeforeSend beforeSend;
};

// The crash and error reporting client the application talks to. UI thread.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    virtual void addBreadcrumb(const std::string& message, const std::string& category,
                               const std::string& level = "info", const nlohmann::ordered_json& data = {}) = 0;
    virtual std::shared_ptr<PerformanceSpan> startTransaction(const std::string& name,
                                                              const std::string& operation) = 0;
    // With the stack trace of the exception when it carries one, else the one given.
    virtual void captureException(const std::exception& error, const std::optional<std::string>& stackTrace,
                                  const CrashHint& hint = {}) = 0;
    // An event that carries only a message, at "info", "warning", "error" or "fatal".
    virtual void captureMessage(const std::string& message, const std::string& level) = 0;
    // A scope context attached to every later event.
    virtual void setContext(const std::string& key, const nlohmann::ordered_json& value) = 0;
};

// The process's client; a local one with the build's endpoint until replaced.
CrashReporter& crashReporter();
void installCrashReporter(std::unique_ptr<CrashReporter> reporter);

} // namespace qrw
