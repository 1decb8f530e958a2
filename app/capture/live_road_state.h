#pragma once

#include "frame_statistics.h"
#include "live_frame.h"
#include "ndi_timecode.h"
#include "source_stats.h"
#include "state_holder.h"

#include <optional>

namespace qrw {

// The size of the frame that the picture and the scopes show: that of the
// last frame received. It stays when its source stops or gives way to one
// without video, as their textures keep that size (a new source empties
// them at it), while the statistics start again at 0 x 0; what is drawn over
// those textures follows it.
struct ShownFrameSize {
    double width = 0;
    double height = 0;

    bool operator==(const ShownFrameSize&) const = default;
};

// The application's holders of what the live frames report. UI thread.
StateHolder<SourceStats>& sourceStatsProvider();
StateHolder<ShownFrameSize>& shownFrameSizeProvider();
StateHolder<std::optional<NdiTimecode>>& timecodeProvider();
FrameStatistics& frameStatisticsProvider();
ShownFrameRate& shownFrameRateProvider();

void updateSourceStats(std::optional<std::int64_t> fourCC, double width, double height,
                       std::optional<double> aspectRatio, double frameRate);
void resetSourceStats();
// The source statistics, the frame statistics and the shown rate, for a source that opens or stops.
void resetLiveStatistics();

// The frame callback of the live road: source stats, frame statistics, timecode.
void onLiveFrame(const LiveFrame& frame);

} // namespace qrw
