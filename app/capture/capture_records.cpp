#include "ndi_timecode.h"
#include "local_time.h"
#include "source_stats.h"
#include "text_form.h"
#include "xml_metadata.h"

#include <ctime>
#include <functional>

namespace qrw {

namespace {

std::tm localTime(std::int64_t micros)
{
    // Floor division, so times before the epoch keep their second.
    std::int64_t seconds = micros / 1'000'000;
    if (micros % 1'000'000 < 0) {
        --seconds;
    }
    const auto value = static_cast<std::time_t>(seconds);
    return localTimeOf(value);
}

std::int64_t millisOf(std::int64_t micros)
{
    const std::int64_t within = ((micros % 1'000'000) + 1'000'000) % 1'000'000;
    return within / 1000;
}

void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::string SourceStats::toString() const
{
    return "SourceStats(frameSize: Size(" + textForm::real(width) + ", " + textForm::real(height)
           + "), frameRate: " + textForm::real(frameRate)
           + ", fourCC: " + (fourCC ? std::to_string(*fourCC) : std::string("null"))
           + ", aspectRatio: " + (aspectRatio ? textForm::real(*aspectRatio) : std::string("null")) + ")";
}

std::size_t hashValue(const SourceStats& stats)
{
    std::size_t seed = 0;
    combine(seed, std::hash<double>{}(stats.width));
    combine(seed, std::hash<double>{}(stats.height));
    combine(seed, std::hash<double>{}(stats.frameRate));
    combine(seed, stats.fourCC ? std::hash<std::int64_t>{}(*stats.fourCC) : 0);
    combine(seed, stats.aspectRatio ? std::hash<double>{}(*stats.aspectRatio) : 0);
    return seed;
}

std::string NdiTimecode::toString() const
{
    const std::int64_t micros = value / 10;
    const std::tm local = localTime(micros);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millisOf(micros)));
    return text;
}

std::string XMLMetadata::toString() const
{
    const std::int64_t micros = timecode.time_since_epoch().count();
    const std::tm local = localTime(micros);
    char text[48] = {};
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(((micros % 1'000'000) + 1'000'000) % 1'000'000));
    return "XMLMetadata(timecode: " + std::string(text) + ", message: " + message + ")";
}

std::size_t hashValue(const XMLMetadata& metadata)
{
    std::size_t seed = std::hash<std::int64_t>{}(metadata.timecode.time_since_epoch().count());
    combine(seed, std::hash<std::string>{}(metadata.message));
    return seed;
}

} // namespace qrw
