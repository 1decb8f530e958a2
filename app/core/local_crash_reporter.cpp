/*
 * Turns crash events and finished transactions into JSON objects and appends each as one line to a
 * local file. The two deliver methods build the object, with helpers that recurse through wrapped
 * exceptions and child spans, and hand it to appendLine, which does the file work. The folder is
 * looked up on the first request for the path and then kept. While the reporter is disabled, the
 * deliver methods return before building anything.
 */
#include "local_crash_reporter.h"

#include "fatal_crash_note.h"
#include "known_folders.h"

#include <QDir>
#include <QFile>

#include <QtGlobal>

namespace qrw {

namespace {

using Json = nlohmann::ordered_json;

// The cast drops the part below a millisecond: 1.9996 s after the epoch gives 1999.
std::int64_t epochMs(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// Follows the chain of causes inwards and ends at the exception that wraps nothing, which gets no
// "wrapped" key. A chain of three exceptions gives two nested objects.
Json exceptionJson(const CrashException& exception)
{
    Json json = {{"type", exception.type}, {"value", exception.value}, {"stackTrace", exception.stackTrace}};
    if (exception.wrapped) {
        json["wrapped"] = exceptionJson(*exception.wrapped);
    }
    return json;
}

Json spanJson(const SpanRecord& span)
{
    // An unset status is written as null, so the key is present in every span, whereas "throwable"
    // and "data" are left out when there is nothing to store.
    Json json = {{"op", span.operation},
                 {"status", span.status ? Json(std::string(spanStatusText(*span.status))) : Json(nullptr)},
                 {"start", epochMs(span.start)},
                 {"end", epochMs(span.end)}};
    if (span.throwable) {
        json["throwable"] = *span.throwable;
    }
    if (!span.data.empty()) {
        json["data"] = span.data;
    }
    // Made as an array from the start, so a span without children writes [] and not null.
    Json children = Json::array();
    for (const auto& child : span.children) {
        children.push_back(spanJson(*child));
    }
    json["spans"] = std::move(children);
    return json;
}

} // namespace

LocalCrashReporter::LocalCrashReporter(CrashReporterOptions options, QString folder)
    : CrashReporterBase(std::move(options)), m_folder(std::move(folder))
{}

QString LocalCrashReporter::eventsFilePath() const
{
    // The lookup can raise FileSystemError; m_folder then stays empty and the next call tries
    // again.
    if (m_folder.isEmpty()) {
        m_folder = knownFolders::applicationData() + QStringLiteral("/crash_reports");
    }
    return m_folder + QStringLiteral("/events.jsonl");
}

void LocalCrashReporter::armFatalCrashNote() const
{
    // The path is worked out here, ahead of any crash. A failed folder lookup reaches the caller,
    // as the catch in appendLine does not cover this call.
    if (isEnabled()) {
        fatalCrashNote::setReportFile(eventsFilePath(), options().release, options().environment);
    }
}

void LocalCrashReporter::deliverEvent(const CrashEvent& event)
{
    if (!isEnabled()) {
        return;
    }
    Json line = {{"kind", "event"},
                 {"time", epochMs(event.time)},
                 {"level", event.level},
                 {"release", event.release},
                 {"environment", event.environment}};
    if (event.exception) {
        line["exception"] = exceptionJson(*event.exception);
    }
    if (event.message) {
        line["message"] = *event.message;
    }
    line["contexts"] = event.contexts;
    Json crumbs = Json::array();
    for (const auto& crumb : event.breadcrumbs) {
        Json entry = {{"message", crumb.message},
                      {"category", crumb.category},
                      {"level", crumb.level},
                      {"time", epochMs(crumb.time)}};
        if (!crumb.data.is_null()) {
            entry["data"] = crumb.data;
        }
        crumbs.push_back(std::move(entry));
    }
    line["breadcrumbs"] = std::move(crumbs);
    Json attachments = Json::array();
    for (const auto& attachment : event.attachments) {
        attachments.push_back({{"fileName", attachment.fileName},
                               {"contentType", attachment.contentType},
                               {"attachmentType", attachment.attachmentType},
                               {"bytes", attachment.bytes}});
    }
    line["attachments"] = std::move(attachments);
    appendLine(line);
}

void LocalCrashReporter::deliverTransaction(const TransactionRecord& transaction)
{
    // A rate of zero or less turns transactions off while events are still stored. The rate is not
    // applied as a fraction here: at 0.01 every transaction that arrives is written.
    if (!isEnabled() || options().tracesSampleRate <= 0.0) {
        return;
    }
    Json line = {{"kind", "transaction"},
                 {"name", transaction.name},
                 {"release", options().release},
                 {"environment", options().environment}};
    line["root"] = spanJson(*transaction.root);
    appendLine(line);
}

void LocalCrashReporter::appendLine(const Json& line)
{
    // A report that cannot be stored must never take the application down.
    try {
        // Must run before mkpath, because this call is what fills an empty m_folder.
        const QString path = eventsFilePath();
        QDir().mkpath(m_folder);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            qWarning("Could not store a crash report: %s", qPrintable(file.errorString()));
            return;
        }
        // Indent -1 keeps the object on one line and line breaks inside strings are escaped, so
        // the added "\n" is the only one. With the replace handler, invalid UTF-8 becomes U+FFFD;
        // the default handler would throw and the report would be lost.
        const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        file.write(text.data(), static_cast<qint64>(text.size()));
    } catch (const std::exception& e) {
        qWarning("Could not store a crash report: %s", e.what());
    }
}

} // namespace qrw
