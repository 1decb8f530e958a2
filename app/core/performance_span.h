#pragma once

#include "span_status.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace qrw {

// A timed piece of work of a performance transaction; a transaction is the
// root span. Finishing twice has no further effect.
class PerformanceSpan {
public:
    virtual ~PerformanceSpan() = default;

    virtual std::shared_ptr<PerformanceSpan> startChild(const std::string& operation) = 0;
    // Records the exception that ended the work (its text).
    virtual void setThrowable(const std::string& text) = 0;
    // Sets one data item of the span; a later value of the key replaces it.
    virtual void setData(const std::string& key, const nlohmann::ordered_json& value) = 0;
    virtual void finish(std::optional<SpanStatus> status = std::nullopt) = 0;
};

} // namespace qrw
