/*
 * Holds the application-wide state that live frames feed, each piece a function-local static built
 * at its first use. onLiveFrame spreads one frame over the holders, the frame statistics and the
 * signal watch. The shown rate is only reset here; its paints are not counted on this path.
 */
#include "live_road_state.h"

#include "signal_watch.h"

namespace qrw {

StateHolder<SourceStats>& sourceStatsProvider()
{
    static StateHolder<SourceStats> holder;
    return holder;
}

StateHolder<ShownFrameSize>& shownFrameSizeProvider()
{
    static StateHolder<ShownFrameSize> holder;
    return holder;
}

StateHolder<std::optional<NdiTimecode>>& timecodeProvider()
{
    static StateHolder<std::optional<NdiTimecode>> holder{std::nullopt};
    return holder;
}

FrameStatistics& frameStatisticsProvider()
{
    static FrameStatistics statistics;
    return statistics;
}

ShownFrameRate& shownFrameRateProvider()
{
    static ShownFrameRate rate;
    return rate;
}

void updateSourceStats(std::optional<std::int64_t> fourCC, double width, double height,
                       std::optional<double> aspectRatio, double frameRate)
{
    sourceStatsProvider().replace(SourceStats{width, height, frameRate, fourCC, aspectRatio});
}

void resetSourceStats()
{
    sourceStatsProvider().replace(SourceStats{});
}

void resetLiveStatistics()
{
    // The shown frame size and the timecode are left as they were.
    resetSourceStats();
    frameStatisticsProvider().reset();
    shownFrameRateProvider().reset();
}

void onLiveFrame(const LiveFrame& frame)
{
    // Before the statistics, so their watchers read the size of this frame.
    const ShownFrameSize shown{frame.width, frame.height};
    // Replaced only on a difference, so a run of frames of one size leaves the holder untouched.
    if (shownFrameSizeProvider().read() != shown) {
        shownFrameSizeProvider().replace(shown);
    }
    updateSourceStats(frame.fourCC, frame.width, frame.height, frame.aspectRatio, frame.frameRate);
    frameStatisticsProvider().addFrame(frame.latency);
    timecodeProvider().replace(NdiTimecode{frame.timecode});
    signalWatch().frameShown(frame.frameRate);
}

} // namespace qrw
