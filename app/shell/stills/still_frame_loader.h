#pragma once

#include "selected_still_state.h"
#include "still_file.h"

// A listed still holds its record's fields and thumbnail, not its frame: the
// frame is read from the file by the worker that renders or exports it and
// dropped when that worker ends, so the browser's memory does not grow with
// the stills it lists. Any thread.
namespace qrw {

// The entry's record with its frame: the entry's own when it carries one (a
// record made in memory), otherwise read from its file. (none, none) when
// the file is gone.
StillDecodeResult loadStillFrame(const StillEntry& entry);

} // namespace qrw
