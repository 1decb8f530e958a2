#pragma once

#include "frame_statistics.h"
#include "live_frame.h"
#include "ndi_timecode.h"
#include "source_stats.h"
#include "state_holder.h"

#include <optional>

namespace qrw {

// The application's holders of what the live frames report. UI thread.
StateHolder<SourceStats>& sourceStatsProvider();
StateHolder<std::optional<NdiTimecode>>& timecodeProvider();
FrameStatistics& frameStatisticsProvider();

void updateSourceStats(std::optional<std::int64_t> fourCC, double width, double height,
                       std::optional<double> aspectRatio, double frameRate);
void resetSourceStats();
// The source statistics and the frame statistics, for a source that opens or stops.
void resetLiveStatistics();

// The frame callback of the live road: source stats, frame statistics, timecode.
void onLiveFrame(const LiveFrame& frame);

} // namespace qrw
