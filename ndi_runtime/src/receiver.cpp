/*
 * Plays a synthetic source to a receiving handle as if it were live. connect stores the source
 * with its starting moment, and capture works out from the elapsed time which video or metadata
 * frame is due, or sleeps until one is. A due frame is claimed under m_mutex, then built by
 * deliverVideo or deliverMetadata with the lock released. RuntimeRegistry owns the finished bytes
 * until the caller frees them. Freed video memory comes back through keepVideoBytes, under a mutex
 * of its own, to be used for a later frame.
 */
#include "receiver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime_registry.h"
#include "test_pattern.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QRW_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define QRW_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define QRW_POISON(address, bytes) ((void)(address), (void)(bytes))
#define QRW_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace qrw::ndi {

namespace {

constexpr double ticksPerSecond = 1e7; // timecodes and timestamps count 100 ns

std::int64_t nowTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Wall-clock time, used for what a frame says about itself. Due times use the steady clock
    // instead, so setting the system clock neither stalls nor rushes a stream.
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double framePeriodSeconds(const SourceProfile& profile)
{
    return static_cast<double>(profile.frameRateD) / profile.frameRateN;
}

// Counts from the start each time rather than adding a period to the last due time, so rounding
// errors don't pile up. At 30000/1001 frames a second, frame 30 is due 1.001 s after the start.
Receiver::Clock::time_point dueTime(Receiver::Clock::time_point start, std::uint64_t index, double periodSeconds)
{
    return start
           + std::chrono::duration_cast<Receiver::Clock::duration>(
               std::chrono::duration<double>(static_cast<double>(index) * periodSeconds));
}

// The newest index whose due time has passed.
std::uint64_t latestDue(Receiver::Clock::time_point start, Receiver::Clock::time_point now, double periodSeconds)
{
    // `now` must not lie before `start`: a negative quotient has no meaning as an unsigned index.
    // takeDue keeps to this by calling only once an index is due.
    const double elapsed = std::chrono::duration<double>(now - start).count();
    return static_cast<std::uint64_t>(std::floor(elapsed / periodSeconds));
}

// The latest due index of a stream whose next is `next` (never one before
// it), moving `next` past it; while the next is not yet due, none, and
// `wakeAt` is brought forward to its due time.
std::optional<std::uint64_t> takeDue(std::uint64_t& next, Receiver::Clock::time_point start,
                                     Receiver::Clock::time_point now, double periodSeconds,
                                     Receiver::Clock::time_point& wakeAt)
{
    if (dueTime(start, next, periodSeconds) > now) {
        wakeAt = std::min(wakeAt, dueTime(start, next, periodSeconds));
        return std::nullopt;
    }
    // With `next` 5 and 10.3 periods gone, this gives 10 and `next` becomes 11; 5 to 9 are
    // dropped. The max matters at a boundary, where rounding in the division can land just below
    // an index that dueTime already counts as due, and an index would be handed out twice.
    const std::uint64_t index = std::max(next, latestDue(start, now, periodSeconds));
    next = index + 1;
    return index;
}

// At 25 frames a second, frame 3 lies 0.12 s, or 1,200,000 ticks, after the base.
std::int64_t frameTimecode(std::int64_t base, const SourceProfile& profile, std::uint64_t frame)
{
    return base + std::llround(static_cast<double>(frame) * framePeriodSeconds(profile) * ticksPerSecond);
}

// Patterns are drawn once per source and kept for the life of the process.
const TestPattern& patternFor(const SourceProfile& profile)
{
    // Both vectors get their full size here and are never resized, since a once_flag can be
    // neither copied nor moved. The flag per source lets two threads draw different patterns at
    // once, while two that want the same one wait for a single drawing.
    static std::vector<std::once_flag> once(sourceCatalogue().size());
    static std::vector<std::unique_ptr<TestPattern>> patterns(sourceCatalogue().size());
    // The index comes from the address, so `profile` must be an element of the catalogue itself,
    // not a copy of one.
    const auto index = static_cast<std::size_t>(&profile - sourceCatalogue().data());
    std::call_once(once.at(index), [&] { patterns[index] = std::make_unique<TestPattern>(profile); });
    return *patterns[index];
}

// "HH:MM:SS:FF" of the time of day (UTC) a timecode names.
std::string timecodeText(std::int64_t timecode, const SourceProfile& profile)
{
    const std::int64_t ticks = static_cast<std::int64_t>(ticksPerSecond);
    const std::time_t seconds = static_cast<std::time_t>(timecode / ticks);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &seconds);
#else
    // The two platforms take these arguments in opposite order.
    gmtime_r(&seconds, &utc);
#endif
    const double fraction = static_cast<double>(timecode % ticks) / ticksPerSecond;
    // Half a second into a second at 25 frames a second is 12.5 periods, shown as frame 12.
    const int frames = static_cast<int>(fraction / framePeriodSeconds(profile));
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%02d:%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec, frames);
    return text.data();
}

} // namespace

Receiver::Receiver(std::string name) : m_name(std::move(name)) {}

Receiver::~Receiver()
{
    // The spare block is freed after this body, when the members go, and must not still be marked
    // poisoned by then.
    QRW_UNPOISON(m_spareVideo.get(), m_spareVideoBytes);
}

void Receiver::connect(const SourceDirectory::Entry* entry)
{
    {
        std::lock_guard lock(m_mutex);
        // Connecting again to the same entry changes nothing: the stream runs on with its
        // numbering, and no status change is reported.
        if (entry == m_connection.entry)
            return;
        // The two clocks are read together, so that frame 0 is due now and its timecode names this
        // same moment.
        m_connection = {entry, Clock::now(), nowTicks()};
        ++m_connectionChanges;
        m_nextVideoFrame = 0;
        m_nextMetadataSecond = 0;
    }
    m_wake.notify_all();
}

void Receiver::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
}

// A null `video` or `metadata` means that the caller doesn't want that kind. Each pass looks in
// turn for a close, an untold connection change, a due video frame, a due metadata frame and the
// deadline, then sleeps.
NDIlib_frame_type_e Receiver::capture(void* handle, NDIlib_video_frame_v2_t* video, NDIlib_metadata_frame_t* metadata,
                                      std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (m_closed)
            return NDIlib_frame_type_none;
        // Each kind of caller remembers the change count it last saw. All counts start at 0, so a
        // fresh receiver reports nothing until it is connected, and three changes between two
        // captures are told as one.
        const bool videoTold = video == nullptr || m_videoToldChanges == m_connectionChanges;
        const bool metadataTold = metadata == nullptr || m_metadataToldChanges == m_connectionChanges;
        if (!videoTold || !metadataTold) {
            if (video != nullptr)
                m_videoToldChanges = m_connectionChanges;
            if (metadata != nullptr)
                m_metadataToldChanges = m_connectionChanges;
            return NDIlib_frame_type_status_change;
        }

        const auto now = Clock::now();
        auto wakeAt = deadline;
        if (m_connection.entry != nullptr) {
            const SourceProfile& profile = *m_connection.entry->profile;
            if (video != nullptr && profile.sendsVideo) {
                // When both kinds are due, video goes first; the metadata index stays untaken and
                // is found by the next capture.
                const auto frame =
                    takeDue(m_nextVideoFrame, m_connection.start, now, framePeriodSeconds(profile), wakeAt);
                if (frame) {
                    // A copy, because connect may replace m_connection as soon as the lock is
                    // released. The index was already taken under the lock, so no other capture
                    // can deliver the same frame.
                    const Connection connection = m_connection;
                    lock.unlock();
                    deliverVideo(handle, connection, *frame, video);
                    return NDIlib_frame_type_video;
                }
            }
            if (metadata != nullptr) {
                const auto second =
                    takeDue(m_nextMetadataSecond, m_connection.start, now, 1.0 / kMetadataFramesPerSecond, wakeAt);
                if (second) {
                    const Connection connection = m_connection;
                    lock.unlock();
                    deliverMetadata(handle, connection, *second, metadata);
                    return NDIlib_frame_type_metadata;
                }
            }
        }
        // Tested only after looking for frames, so a timeout of zero still returns one that is
        // due.
        if (now >= deadline)
            return NDIlib_frame_type_none;
        // Waking proves nothing by itself: it may be a due time, the deadline, a connect, a close
        // or a spurious wake-up, so the loop checks everything afresh.
        m_wake.wait_until(lock, wakeAt);
    }
}

void Receiver::keepVideoBytes(std::unique_ptr<std::uint8_t[]> memory, std::size_t bytes)
{
    // Poisoned while kept, so that a read of a freed frame is still caught.
    QRW_POISON(memory.get(), bytes);
    // Declared before the lock, so it is destroyed after it: the replaced block is freed with
    // m_spareMutex already released.
    std::unique_ptr<std::uint8_t[]> older;
    std::lock_guard lock(m_spareMutex);
    older = std::move(m_spareVideo);
    // Needs the old size, so it comes before m_spareVideoBytes is overwritten.
    QRW_UNPOISON(older.get(), m_spareVideoBytes);
    m_spareVideo = std::move(memory);
    m_spareVideoBytes = bytes;
}

std::unique_ptr<std::uint8_t[]> Receiver::takeVideoBytes(std::size_t bytes)
{
    std::unique_ptr<std::uint8_t[]> spare;
    std::size_t spareBytes = 0;
    {
        std::lock_guard lock(m_spareMutex);
        // Moving the block out empties the slot, so two threads can't be given the same memory.
        spare = std::move(m_spareVideo);
        spareBytes = m_spareVideoBytes;
    }
    QRW_UNPOISON(spare.get(), spareBytes);
    if (spare && spareBytes == bytes) {
        return spare;
    }
    spare.reset(); // a size of an earlier source: not kept beside the new one
    // Left uninitialised, and a reused block still holds an old picture, so the frame depends on
    // render writing every byte it is given.
    return std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
}

// Runs without m_mutex and works from the copied connection, so a slow drawing doesn't hold up
// connect or close.
void Receiver::deliverVideo(void* handle, const Connection& c, std::uint64_t frame, NDIlib_video_frame_v2_t* video)
{
    const SourceProfile& profile = *c.entry->profile;
    const TestPattern& pattern = patternFor(profile);
    auto bytes = takeVideoBytes(pattern.frameBytes());
    pattern.render(frame, {bytes.get(), pattern.frameBytes()});

    *video = NDIlib_video_frame_v2_t{};
    video->xres = profile.width;
    video->yres = profile.height;
    video->FourCC = profile.fourCC;
    video->frame_rate_N = profile.frameRateN;
    video->frame_rate_D = profile.frameRateD;
    video->picture_aspect_ratio = profile.pictureAspectRatio;
    video->frame_format_type = NDIlib_frame_format_type_progressive;
    video->timecode = frameTimecode(c.timecodeBase, profile, frame);
    // Taken before `bytes` is moved away below. The memory itself stays where it is, and this
    // address is also the key by which releaseFrame finds it.
    video->p_data = bytes.get();
    video->line_stride_in_bytes = lineStrideBytes(profile);
    video->p_metadata = nullptr;
    // The time of delivery, whereas the timecode names the time the frame was due; a late frame
    // shows the difference.
    video->timestamp = nowTicks();
    RuntimeRegistry::instance().addFrame(FrameKind::video, handle, std::move(bytes), pattern.frameBytes());
}

void Receiver::deliverMetadata(void* handle, const Connection& c, std::uint64_t second,
                               NDIlib_metadata_frame_t* metadata) const
{
    const SourceProfile& profile = *c.entry->profile;
    // The video frame showing at that moment: at one metadata frame a second and 30000/1001 video
    // frames, second 2 falls at 59.94 periods and names frame 59.
    const auto frame = static_cast<std::uint64_t>(
        std::floor(static_cast<double>(second) / kMetadataFramesPerSecond / framePeriodSeconds(profile)));
    const std::int64_t timecode = frameTimecode(c.timecodeBase, profile, frame);
    const std::string text = "<qrw_generator source=\"" + std::string(profile.name) + "\" frame=\""
                             + std::to_string(frame) + "\" timecode=\"" + timecodeText(timecode, profile) + "\"/>";
    // The length counts the terminating zero, as senders do.
    auto bytes = std::make_unique<std::uint8_t[]>(text.size() + 1);
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);

    *metadata = NDIlib_metadata_frame_t{};
    metadata->length = static_cast<int>(text.size() + 1);
    metadata->timecode = timecode;
    metadata->p_data = reinterpret_cast<char*>(bytes.get());
    // No byte count is passed, as only video memory is kept for reuse.
    RuntimeRegistry::instance().addFrame(FrameKind::metadata, handle, std::move(bytes));
}

} // namespace qrw::ndi
