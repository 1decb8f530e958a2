#pragma once

#include "crash_reporter_base.h"

#include <QString>

namespace qrw {

// The deployment's client: when the endpoint setting is non-empty, every
// event and finished transaction becomes one JSON line of
// "crash_reports/events.jsonl" under the application's data folder, for the
// deployment's uploader to pick up; with an empty endpoint it does nothing.
// The endpoint is never written to the file or the log.
class LocalCrashReporter : public CrashReporterBase {
public:
    // An empty folder means the application's data folder, found on first write.
    explicit LocalCrashReporter(CrashReporterOptions options, QString folder = {});

    bool isEnabled() const { return !options().endpoint.empty(); }
    QString eventsFilePath() const;
    // When enabled, a fatal crash note (fatal_crash_note.h) adds its event
    // to this reporter's file.
    void armFatalCrashNote() const;

protected:
    void deliverEvent(const CrashEvent& event) override;
    void deliverTransaction(const TransactionRecord& transaction) override;

private:
    void appendLine(const nlohmann::ordered_json& line);

    mutable QString m_folder;
};

} // namespace qrw
