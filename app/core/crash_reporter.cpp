/*
 * Keeps the process's one reporting client in a function-local static, built as a local one at the
 * first request unless another was installed before.
 */
#include "crash_reporter.h"

#include "crash_report_setup.h"
#include "local_crash_reporter.h"

namespace qrw {

namespace {

std::unique_ptr<CrashReporter>& current()
{
    static std::unique_ptr<CrashReporter> reporter;
    return reporter;
}

} // namespace

CrashReporter& crashReporter()
{
    auto& reporter = current();
    if (!reporter) {
        reporter = std::make_unique<LocalCrashReporter>(configureCrashReporter());
    }
    return *reporter;
}

void installCrashReporter(std::unique_ptr<CrashReporter> reporter)
{
    // The client held before is destroyed here, so references to it end; after a null one, the
    // next request builds the local client again.
    current() = std::move(reporter);
}

} // namespace qrw
