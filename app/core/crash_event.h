#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qrw {

struct Breadcrumb {
    std::string message;
    std::string category;
    std::string level = "info";
    std::chrono::system_clock::time_point time;
    // Extra facts of the step, an object in the order given; null when none.
    nlohmann::ordered_json data;

    bool operator==(const Breadcrumb&) const = default;
};

struct CrashAttachment {
    std::string bytes;
    std::string fileName;
    std::string contentType;
    std::string attachmentType = "event.attachment";
    bool addToTransactions = false;

    bool operator==(const CrashAttachment&) const = default;
};

// Extra material for one report.
struct CrashHint {
    std::vector<CrashAttachment> attachments;
};

// One captured exception. A client may wrap the thrown value in an object of
// its own; `wrapped` then holds the original.
struct CrashException {
    std::string type;
    std::string value;
    std::string stackTrace;
    // The UI toolkit's own error object (layout and rendering faults).
    bool isToolkitError = false;
    std::shared_ptr<const CrashException> wrapped;
};

// One error report as it goes to the before-send hook and then out.
struct CrashEvent {
    std::string level = "error";
    std::optional<CrashException> exception;
    std::optional<std::string> message;
    // Scope contexts by name ("settings", "logs", ...), each a JSON value.
    nlohmann::ordered_json contexts = nlohmann::ordered_json::object();
    std::vector<Breadcrumb> breadcrumbs;
    std::vector<CrashAttachment> attachments;
    std::string release;
    std::string environment;
    std::chrono::system_clock::time_point time;
};

} // namespace qrw
