/*
 * Flushes the log, then all C output streams, because _Exit flushes neither.
 */
#include "process_end.h"

#include "app_logger.h"

#include <cstdio>
#include <cstdlib>

namespace qrw {

void endProcessNow(AppLogger& logger, int code)
{
    logger.flushNow();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace qrw
