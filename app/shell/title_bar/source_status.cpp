/*
 * Derives the title bar's status wording and its tint from the plain statistics of a capture
 * source. The functions keep no state of their own and work only from what is passed in. Latencies
 * come in microseconds and are shown in milliseconds, and a rate or latency of zero is tested
 * before anything is divided by it.
 */
#include "source_status.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

constexpr double kMicrosPerSecond = 1'000'000.0;
constexpr double millisPerMicro = 0.001;
constexpr std::size_t kPadWidth = 5;
const QColor loadRed = QColor::fromRgba(0xA7FF6145);
const QColor loadGreen = QColor::fromRgba(0xA775FF75);

// Zeros go in on the left up to five characters, so 5.0 becomes 005.0; a longer text is left
// whole.
std::string pad(std::string text)
{
    if (text.size() < kPadWidth) {
        text.insert(0, kPadWidth - text.size(), '0');
    }
    return text;
}

int lerpChannel(int from, int to, double t)
{
    // Truncated, as a colour blend of whole channel values is.
    return std::clamp(static_cast<int>(from + (to - from) * t), 0, 255);
}

} // namespace

std::string sourceSummaryText(const SourceStatusInputs& inputs)
{
    const std::string name = inputs.sourceName.value_or("No Source");
    // A source that sends no frame this program shows: say so, beside a
    // picture and scopes that are empty or marked as old.
    if (inputs.sourceName && !(inputs.frameWidth > 0 && inputs.frameHeight > 0)) {
        return name + " (no video)";
    }
    return name + " " + std::to_string(static_cast<long long>(inputs.frameWidth)) + " x "
           + std::to_string(static_cast<long long>(inputs.frameHeight));
}

double processingLoad(const SourceStatusInputs& inputs)
{
    if (inputs.frameRate == 0.0 || inputs.lastLatencyMicros == 0) {
        return 0.0;
    }
    // A last frame of 80000 microseconds allows 12.5 frames per second, which against a 25 fps
    // source is a load of 0.5.
    return kMicrosPerSecond / static_cast<double>(inputs.lastLatencyMicros) / inputs.frameRate;
}

std::string frameStatsText(const SourceStatusInputs& inputs)
{
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    const double shownFps = std::clamp(inputs.fps, 0.0, std::max(0.0, inputs.frameRate));
    const double maxFps = inputs.meanLatencyMicros != 0.0 ? kMicrosPerSecond / inputs.meanLatencyMicros : 0.0;
    return pad(fixedText(shownFps, 1)) + "/" + fixedText(inputs.frameRate, 1) + "fps "
           + pad(fixedText(static_cast<double>(inputs.lastLatencyMicros) * millisPerMicro, 2))
           + "ms avg: " + pad(fixedText(inputs.meanLatencyMicros * millisPerMicro, 2)) + "ms "
           + pad(fixedText(maxFps, 2)) + "fps (max)";
}

QColor frameStatsColor(double load)
{
    // NaN would pass through the clamp, and converting it to int is undefined, so it counts as
    // load 0.
    const double t = std::isnan(load) ? 0.0 : std::clamp(load, 0.0, 1.0);
    return QColor(lerpChannel(loadRed.red(), loadGreen.red(), t), lerpChannel(loadRed.green(), loadGreen.green(), t),
                  lerpChannel(loadRed.blue(), loadGreen.blue(), t), lerpChannel(loadRed.alpha(), loadGreen.alpha(), t));
}

} // namespace qrw
