#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>

namespace qrw {

// The plain values the title bar's status line is derived from: the current
// source and its statistics as the capture engine keeps them. All are 0 while
// no source runs.
struct SourceStatusInputs {
    std::optional<std::string> sourceName;
    double frameWidth = 0.0;
    double frameHeight = 0.0;
    // The source's frames per second.
    double frameRate = 0.0;
    // Frames per second that reach the screen (ShownFrameRate).
    double fps = 0.0;
    // Render time of the last frame and the mean over recent frames.
    std::int64_t lastLatencyMicros = 0;
    double meanLatencyMicros = 0.0;

    bool operator==(const SourceStatusInputs&) const = default;
};

// "CAM 1 1920 x 1080"; "No Source 0 x 0" without a source; "CAM 1 (no video)"
// for a source that has sent no frame shown.
std::string sourceSummaryText(const SourceStatusInputs& inputs);
// The frame rate the last render time allows over the source's rate; 0 when
// either is unknown. 1 or more keeps up.
double processingLoad(const SourceStatusInputs& inputs);
// "025.0/25.0fps 12.35ms avg: 11.50ms 86.96fps (max)".
std::string frameStatsText(const SourceStatusInputs& inputs);
// The statistics' tint, red at load 0 to green at load 1 (clamped).
QColor frameStatsColor(double load);

} // namespace qrw
