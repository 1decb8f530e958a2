#pragma once

namespace qrw {

class AppLogger;

// The exit code of a process that ended before its shutdown sequence did.
inline constexpr int kUnfinishedShutdownExitCode = 3;

// Ends the process at once: the log's lines are written to its file first,
// then no destructor, exit handler or library teardown runs. For a shutdown
// that must not wait any longer, or whose remaining steps would tear down a
// driver that a stranded thread is still inside.
[[noreturn]] void endProcessNow(AppLogger& logger, int code = kUnfinishedShutdownExitCode);

} // namespace qrw
