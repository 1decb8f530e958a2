#pragma once

#include "reference_frame.h"
#include "state_holder.h"

#include <QString>

#include <memory>

namespace qrw {

// One still of a stills list: its record as read and its file. A listed
// record's `bytes` are empty (loadStillFrame reads them when needed). Tiles and the
// selection hold it by pointer: an entry is identified by the object, not by
// the path, so after a reload no old entry counts as the new one. Immutable.
struct StillEntry {
    ReferenceFrame frame;
    QString path;
};

using StillEntryPtr = std::shared_ptr<const StillEntry>;

// The selected still, or null. Set only by selectStill and
// clearStillSelection. UI thread only.
using SelectedStillState = StateHolder<StillEntryPtr>;

// The application's selection.
SelectedStillState& selectedStillState();

} // namespace qrw
