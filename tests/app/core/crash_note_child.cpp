// A program that logs a few lines below level warning, which wait for the
// file's next hand-over, and then crashes the way its first argument names:
//   quarvo_crash_note_child <segv | fault | abort> <documents folder> <crash reports folder>
#include "app_events.h"
#include "app_logger.h"
#include "fatal_crash_note.h"
#include "local_crash_reporter.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    QCoreApplication app(argc, argv);
    qrw::AppEvents events;
    qrw::AppLogger logger(events, "Crash note child");
    logger.openLogFile(QString::fromLocal8Bit(argv[2]));
    logger.setWriteToFile(true);
    logger.giveTailToCrashNote();
    qrw::CrashReporterOptions options;
    options.endpoint = "local";
    options.release = "9.8.7-test";
    options.environment = "test";
    const qrw::LocalCrashReporter reporter(options, QString::fromLocal8Bit(argv[3]));
    reporter.armFatalCrashNote();
    qrw::fatalCrashNote::install();

    logger.addEntry("Opening NDI Source...", qrw::LogServices::ndi, nullptr, qrw::LogLevel::info);
    logger.addEntry("Connected", qrw::LogServices::ndi, nullptr, qrw::LogLevel::success);

    const char* kind = argv[1];
    if (std::strcmp(kind, "abort") == 0) {
        std::abort();
    }
#if defined(_WIN32)
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
#else
    if (std::strcmp(kind, "fault") == 0) {
        // A write the hardware refuses, as a runtime that overruns its buffer
        // makes; not through null, which the undefined-behaviour sanitizer
        // would stop before the fault.
        volatile std::uintptr_t unmapped = 64;
        *reinterpret_cast<volatile int*>(unmapped) = 1;
    }
    std::raise(SIGSEGV);
#endif
    return 0;
}
