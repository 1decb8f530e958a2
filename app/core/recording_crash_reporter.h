#pragma once

#include "crash_reporter_base.h"

#include <vector>

namespace qrw {

// Keeps every event and transaction it would send, for tests to read.
class RecordingCrashReporter : public CrashReporterBase {
public:
    explicit RecordingCrashReporter(CrashReporterOptions options = {});

    const std::vector<CrashEvent>& events() const { return m_events; }
    const std::vector<TransactionRecord>& transactions() const { return m_transactions; }

protected:
    void deliverEvent(const CrashEvent& event) override;
    void deliverTransaction(const TransactionRecord& transaction) override;

private:
    std::vector<CrashEvent> m_events;
    std::vector<TransactionRecord> m_transactions;
};

} // namespace qrw
