// The log's exports.

#include "qrw_renderer_opencl.h"

#include "export_guard.h"
#include "log_queue.h"

using qrw::renderer::guardedExport;
using qrw::renderer::guardedVoidExport;
using qrw::renderer::LogQueue;

extern "C" {

// Runs under the guard, so an exception while the callbacks are set is logged and the caller sees
// nothing of it.
void setLogCallbacks(qrw_log_callback8_fn utf8Callback, qrw_log_callback16_fn utf16Callback)
{
    guardedVoidExport([&] { LogQueue::instance().setCallbacks(utf8Callback, utf16Callback); });
}

uint64_t getUtf8LogQueueSize(void)
{
    return LogQueue::instance().utf8QueueSize();
}

uint64_t getUtf16LogQueueSize(void)
{
    return LogQueue::instance().utf16QueueSize();
}

// False is also the answer when an exception was swallowed, so a caller should read the entry only
// after true.
bool popUtf8LogEntry(LogEntry8* out)
{
    return guardedExport(false, [&] { return LogQueue::instance().popUtf8(out); });
}

bool popUtf16LogEntry(LogEntry16* out)
{
    return guardedExport(false, [&] { return LogQueue::instance().popUtf16(out); });
}

void setUseLogQueue(bool useUtf8Queue, bool useUtf16Queue)
{
    LogQueue::instance().setUseQueues(useUtf8Queue, useUtf16Queue);
}

// An exception ends the wait with false, the guard's fallback.
bool waitForAnyLogEntry(int64_t timeoutMs)
{
    return guardedExport(false, [&] { return LogQueue::instance().waitForAny(timeoutMs); });
}

// Takes void pointers so that one function can serve both text widths. The alias below finds it by
// its unmangled name, so it must stay inside the extern "C" block.
void deleteCharArray(void* text)
{
    LogQueue::releaseText(text);
}

// The same function under its second name.
void deleteWCharArray(void* text) __attribute__((alias("deleteCharArray")));

} // extern "C"
