/*
 * Turns exceptions, messages and timed spans into records and hands them to a subclass for
 * delivery. Events take one path: a capture method fills in what is special to it, then send adds
 * the shared scope and release data, asks the before-send hook and delivers what is left. Spans
 * write into a tree of shared records, and finishing the root hands over the whole tree.
 * Breadcrumbs and contexts gather in the client between events, so an event carries only what was
 * added before it.
 */
#include "crash_reporter_base.h"

#include "app_errors.h"
#include "qrw_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace qrw {

// A handle on a shared record. The parent's record owns its children's records, so a child's
// handle may be dropped early without losing what it recorded.
class CrashReporterBase::Span : public PerformanceSpan {
public:
    Span(std::shared_ptr<SpanRecord> record, std::function<void()> onFinish)
        : m_record(std::move(record)), m_onFinish(std::move(onFinish))
    {}

    std::shared_ptr<PerformanceSpan> startChild(const std::string& operation) override
    {
        auto child = std::make_shared<SpanRecord>();
        child->operation = operation;
        child->start = std::chrono::system_clock::now();
        // Joined to the tree at its start, not its end: a child that never finishes is still
        // delivered, with finished false.
        m_record->children.push_back(child);
        // No callback for a child: its finish only marks its record, and the root's finish
        // delivers the tree.
        return std::make_shared<Span>(child, nullptr);
    }

    void setThrowable(const std::string& text) override { m_record->throwable = text; }

    void setData(const std::string& key, const nlohmann::ordered_json& value) override
    {
        if (!m_record->finished) {
            m_record->data[key] = value;
        }
    }

    void finish(std::optional<SpanStatus> status) override
    {
        if (m_record->finished) {
            return;
        }
        // Set before the callback runs, so a second finish keeps the first status and end time and
        // delivers nothing.
        m_record->finished = true;
        m_record->status = status;
        m_record->end = std::chrono::system_clock::now();
        if (m_onFinish) {
            // Taken out of the member before the call, so the name and root it captured are freed
            // afterwards even while someone still holds this span.
            std::exchange(m_onFinish, {})();
        }
    }

private:
    std::shared_ptr<SpanRecord> m_record;
    std::function<void()> m_onFinish;
};

CrashReporterBase::CrashReporterBase(CrashReporterOptions options)
    : m_options(std::move(options)), m_self(std::make_shared<CrashReporterBase*>(this))
{}

void CrashReporterBase::addBreadcrumb(const std::string& message, const std::string& category, const std::string& level,
                                      const nlohmann::ordered_json& data)
{
    m_breadcrumbs.push_back(Breadcrumb{message, category, level, std::chrono::system_clock::now(), data});
    // The newest 100 stay: the 101st is added first, then the oldest goes.
    if (m_breadcrumbs.size() > kMaxBreadcrumbs) {
        m_breadcrumbs.pop_front();
    }
}

std::shared_ptr<PerformanceSpan> CrashReporterBase::startTransaction(const std::string& name,
                                                                     const std::string& operation)
{
    auto root = std::make_shared<SpanRecord>();
    root->operation = operation;
    root->start = std::chrono::system_clock::now();
    // Held weakly because m_self points to the client and dies with it; a strong copy in the span
    // would keep a dangling pointer in reach.
    std::weak_ptr<CrashReporterBase*> self = m_self;
    return std::make_shared<Span>(root, [self, name, root] {
        if (const auto alive = self.lock()) {
            (*alive)->deliverTransaction(TransactionRecord{name, root});
        }
    });
}

void CrashReporterBase::captureException(const std::exception& error, const std::optional<std::string>& stackTrace,
                                         const CrashHint& hint)
{
    CrashException exception;
    exception.type = exceptionTypeName(error);
    exception.value = error.what();
    // The trace inside the error wins over the argument, even when it is empty. With neither, the
    // event gets an empty string.
    if (const auto* traced = dynamic_cast<const TracedError*>(&error)) {
        exception.stackTrace = traced->stackTrace();
    } else if (const auto* own = dynamic_cast<const QRWError*>(&error)) {
        exception.stackTrace = own->stackTrace();
    } else {
        exception.stackTrace = stackTrace.value_or(std::string());
    }

    CrashEvent event;
    event.exception = std::move(exception);
    event.attachments = hint.attachments;
    send(std::move(event));
}

void CrashReporterBase::captureMessage(const std::string& message, const std::string& level)
{
    CrashEvent event;
    event.level = level;
    event.message = message;
    send(std::move(event));
}

void CrashReporterBase::send(CrashEvent event)
{
    // The event gets copies, so what the hook adds or removes touches this event alone and not the
    // scope of later ones. The hook runs last and sees the event complete.
    event.contexts = m_contexts;
    event.breadcrumbs = breadcrumbs();
    event.release = m_options.release;
    event.environment = m_options.environment;
    event.time = std::chrono::system_clock::now();

    std::optional<CrashEvent> kept = std::move(event);
    if (m_options.beforeSend) {
        kept = m_options.beforeSend(std::move(*kept));
    }
    if (kept) {
        deliverEvent(*kept);
    }
}

void CrashReporterBase::setContext(const std::string& key, const nlohmann::ordered_json& value)
{
    m_contexts[key] = value;
}

std::string exceptionTypeName(const std::exception& error)
{
    // Through the reference typeid gives the thrown object's own class, not std::exception. For
    // example "St13runtime_error" becomes "std::runtime_error"; a name that cannot be demangled is
    // returned as it is.
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must go back through free, not
    // delete.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

} // namespace qrw
