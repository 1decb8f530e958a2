/*
 * Appends a copy of each delivered event or transaction to its own vector, so both keep the order
 * of delivery.
 */
#include "recording_crash_reporter.h"

namespace qrw {

RecordingCrashReporter::RecordingCrashReporter(CrashReporterOptions options) : CrashReporterBase(std::move(options)) {}

void RecordingCrashReporter::deliverEvent(const CrashEvent& event)
{
    m_events.push_back(event);
}

void RecordingCrashReporter::deliverTransaction(const TransactionRecord& transaction)
{
    m_transactions.push_back(transaction);
}

} // namespace qrw
