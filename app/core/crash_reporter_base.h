#pragma once

#include "crash_reporter.h"

#include <chrono>
#include <deque>
#include <vector>

namespace qrw {

// One span of a transaction as it was recorded.
struct SpanRecord {
    std::string operation;
    std::optional<SpanStatus> status;
    std::optional<std::string> throwable;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    bool finished = false;
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    std::vector<std::shared_ptr<SpanRecord>> children;
};

// A finished transaction: its name and its root span.
struct TransactionRecord {
    std::string name;
    std::shared_ptr<const SpanRecord> root;
};

// The client's scope (breadcrumbs, contexts), the before-send hook and the
// span bookkeeping; subclasses decide where finished events go.
class CrashReporterBase : public CrashReporter {
public:
    static constexpr std::size_t kMaxBreadcrumbs = 100;

    explicit CrashReporterBase(CrashReporterOptions options);

    void addBreadcrumb(const std::string& message, const std::string& category, const std::string& level = "info",
                       const nlohmann::ordered_json& data = {}) override;
    std::shared_ptr<PerformanceSpan> startTransaction(const std::string& name, const std::string& operation) override;
    void captureException(const std::exception& error, const std::optional<std::string>& stackTrace,
                          const CrashHint& hint = {}) override;
    void captureMessage(const std::string& message, const std::string& level) override;
    void setContext(const std::string& key, const nlohmann::ordered_json& value) override;

    const CrashReporterOptions& options() const { return m_options; }
    const nlohmann::ordered_json& contexts() const { return m_contexts; }
    std::vector<Breadcrumb> breadcrumbs() const { return {m_breadcrumbs.begin(), m_breadcrumbs.end()}; }

protected:
    // An event that passed the before-send hook.
    virtual void deliverEvent(const CrashEvent& event) = 0;
    virtual void deliverTransaction(const TransactionRecord& transaction) = 0;

private:
    class Span;
    void send(CrashEvent event);

    CrashReporterOptions m_options;
    std::deque<Breadcrumb> m_breadcrumbs;
    nlohmann::ordered_json m_contexts = nlohmann::ordered_json::object();
    // Spans may outlive the client; they finish into nothing then.
    std::shared_ptr<CrashReporterBase*> m_self;
};

// The type name of an exception, readable.
std::string exceptionTypeName(const std::exception& error);

} // namespace qrw
