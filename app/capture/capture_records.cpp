/*
 * Gives capture statistics, timecodes and metadata records their text, and hashes for two of them.
 * Times go through microseconds since the epoch to local time, with the whole second and the
 * fraction worked out separately.
 */
#include "ndi_timecode.h"
#include "local_time.h"
#include "source_stats.h"
#include "text_form.h"
#include "xml_metadata.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <fmt/format.h>

#include <ctime>

namespace qrw {

namespace {

std::tm localTime(std::int64_t micros)
{
    // Floor division, so times before the epoch keep their second.
    std::int64_t seconds = micros / 1'000'000;
    // Division cuts toward zero, so -1 microsecond gives second 0 and is moved to second -1.
    if (micros % 1'000'000 < 0) {
        --seconds;
    }
    const auto value = static_cast<std::time_t>(seconds);
    return localTimeOf(value);
}

std::int64_t millisOf(std::int64_t micros)
{
    // Brings a negative remainder into 0 to 999999, to match the floored second: -1 becomes
    // 999999, shown as .999.
    const std::int64_t within = ((micros % 1'000'000) + 1'000'000) % 1'000'000;
    return within / 1000;
}

} // namespace

std::string SourceStats::toString() const
{
    using textForm::value;
    return fmt::format("SourceStats(frameSize: Size({}, {}), frameRate: {}, fourCC: {}, aspectRatio: {})", value(width),
                       value(height), value(frameRate), value(fourCC), value(aspectRatio));
}

std::size_t hashValue(const SourceStats& stats)
{
    // A missing fourCC hashes like 0 and a missing aspect ratio like 0.0; such values may share a
    // hash without being equal.
    return qHashMulti(0, stats.width, stats.height, stats.frameRate, stats.fourCC.value_or(0),
                      stats.aspectRatio.value_or(0.0));
}

std::string NdiTimecode::toString() const
{
    // NDI timecodes count 100-nanosecond units, so ten make a microsecond: 10000000 is one second.
    const std::int64_t micros = value / 10;
    const std::tm local = localTime(micros);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, millisOf(micros));
}

std::string XMLMetadata::toString() const
{
    const std::int64_t micros = timecode.time_since_epoch().count();
    const std::tm local = localTime(micros);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return fmt::format("XMLMetadata(timecode: {:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06}, message: {})",
                       local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       ((micros % 1'000'000) + 1'000'000) % 1'000'000, message);
}

std::size_t hashValue(const XMLMetadata& metadata)
{
    return qHashMulti(0, metadata.timecode.time_since_epoch().count(), QByteArrayView(metadata.message));
}

} // namespace qrw
