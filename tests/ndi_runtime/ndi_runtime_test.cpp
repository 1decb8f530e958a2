/*
 * Exercises the NDI runtime through its function table as a client would: start-up, source
 * discovery, then capture of video and metadata. The fixture-based tests create a finder or
 * receiver, wait or connect, check what arrives and hand it back, because the shutdown after each
 * test aborts on leftovers. Expected values come from the source catalogue, from TestPattern and
 * from published bar codes. Several tests pass raw byte arrays in place of the typed records, so
 * that field offsets are checked along with the values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/environment.h"
#include <thread>
#include <vector>

#include "frame_reader.h"
#include "ndi_runtime_fixture.h"
#include "published_bar_codes.h"
#include "test_pattern.h"

namespace qrw::ndi::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Copies the bytes out instead of casting the pointer, which avoids alignment and aliasing
// trouble. T must be trivially copyable, and offset plus its size must stay inside the record: an
// int32 at 16 takes bytes 16 to 19.
template <class T>
T readAt(const std::uint8_t* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Stands outside the fixture, whose SetUp requires initialize() to succeed, while some cases here
// need it to be refused.
TEST(NdiRuntimeStartUp, refusalsFollowTheTestSwitches)
{
    const NdiApi& api = NdiApi::instance();
    ASSERT_NE(api.v5Load(), nullptr);
    ASSERT_NE(api.version(), nullptr);
    EXPECT_GT(std::strlen(api.version()), 0u);

    struct Case {
        const char* variable;
        const char* value;
        bool cpuSupported;
        bool initialises;
    };
    // The CPU switch must fail both calls, the other one initialize() alone. The values "0" and ""
    // have to count as switched off.
    const Case cases[] = {
        {nullptr, nullptr, true, true},
        {"QRW_NDI_TEST_CPU_UNSUPPORTED", "1", false, false},
        {"QRW_NDI_TEST_REFUSE_INITIALIZE", "1", true, false},
        {"QRW_NDI_TEST_REFUSE_INITIALIZE", "0", true, true},
        {"QRW_NDI_TEST_CPU_UNSUPPORTED", "", true, true},
    };
    for (const Case& c : cases) {
        // All cases share one process, so the runtime has to look at the switch on each call and
        // not remember an earlier answer.
        if (c.variable != nullptr)
            qrw::test::setEnvironment(c.variable, c.value);
        EXPECT_EQ(api.isSupportedCpu(), c.cpuSupported) << (c.variable ? c.variable : "no switch");
        EXPECT_EQ(api.initialize(), c.initialises) << (c.variable ? c.variable : "no switch");
        if (c.variable != nullptr)
            qrw::test::unsetEnvironment(c.variable);
        // Also reached after a refused initialize(), so destroy() has to cope with a runtime that
        // never started.
        api.destroy();
    }
}

// Takes the part in brackets out of "MACHINE (name)". For "NOWHERE (Nothing)", 17 characters, the
// find gives 7, so 17 - 7 - 3 = 7 characters are taken from position 9: "Nothing". The 3 stands
// for the space and both brackets. Text without " (" gives an empty string.
std::string shortName(const std::string& fullName)
{
    const auto open = fullName.find(" (");
    return open == std::string::npos ? "" : fullName.substr(open + 2, fullName.size() - open - 3);
}

// Checks the form of each full name and URL on the way and keeps the runtime's order, so the
// callers' vector comparisons also test the order. A count of zero gives an empty list.
std::vector<std::string> listNames(const NDIlib_source_t* sources, std::uint32_t count)
{
    static const std::regex fullName(R"([A-Z0-9-]+ \(.+\))");
    static const std::regex url(R"(\d+\.\d+\.\d+\.\d+:\d+)");
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_TRUE(std::regex_match(sources[i].p_ndi_name, fullName)) << sources[i].p_ndi_name;
        EXPECT_TRUE(std::regex_match(sources[i].p_url_address, url)) << sources[i].p_url_address;
        names.push_back(shortName(sources[i].p_ndi_name));
    }
    return names;
}

std::vector<std::string> catalogueNames(int throughWave, bool withLocal)
{
    std::vector<std::string> names;
    for (const SourceProfile& profile : sourceCatalogue()) {
        // Waves add up: throughWave 1 takes waves 0 and 1, because a finder lists everything it
        // knows and not just the newest arrivals. Remote sources are taken whatever withLocal
        // says.
        if (profile.wave <= throughWave && (withLocal || !profile.isLocal())) {
            names.emplace_back(profile.name);
        }
    }
    return names;
}

using NdiRuntimeFinder = NdiRuntimeTest;

// Both finders are alive at the same time, so the flag must belong to each finder and not to the
// runtime as a whole.
TEST_F(NdiRuntimeFinder, announcesSourcesInTwoWavesHonouringTheLocalFlag)
{
    struct Case {
        bool showLocal;
        NDIlib_find_instance_t finder = nullptr;
    };
    std::array<Case, 2> cases{{{true}, {false}}};
    // Raw records: the flag is the byte at offset 0, the pointers at 8 and 16.
    for (Case& c : cases) {
        // Zero-filled, so both pointers are null and the two finders differ in the flag byte
        // alone.
        alignas(8) std::array<std::uint8_t, 24> record{};
        record[0] = c.showLocal ? 1 : 0;
        c.finder = api().findCreate2(reinterpret_cast<const NDIlib_find_create_t*>(record.data()));
        ASSERT_NE(c.finder, nullptr);
    }

    // Both finders are checked for the first wave before either waits for the second. With one
    // loop, the long wait on the first finder would use up the second one's time with only the
    // first wave.
    for (Case& c : cases) {
        SCOPED_TRACE(c.showLocal ? "local shown" : "local hidden");
        EXPECT_TRUE(api().findWaitForSources(c.finder, 1000));
        // Starts at a wrong value so that a count the call fails to write cannot pass for a real
        // one.
        std::uint32_t count = 99;
        const NDIlib_source_t* sources = api().findGetCurrentSources(c.finder, &count);
        EXPECT_EQ(listNames(sources, count), catalogueNames(0, c.showLocal));
        // The finders wait one after the other, so the second wave has to hold off for both 300 ms
        // waits.
        EXPECT_FALSE(api().findWaitForSources(c.finder, 300)) << "no change before the second wave";
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.showLocal ? "local shown" : "local hidden");
        // By the second finder's turn its wave may already be in. The wait must then still return
        // true, because this finder has not yet reported the change.
        EXPECT_TRUE(api().findWaitForSources(c.finder, 4000));
        std::uint32_t count = 0;
        const NDIlib_source_t* sources = api().findGetCurrentSources(c.finder, &count);
        EXPECT_EQ(listNames(sources, count), catalogueNames(1, c.showLocal));
        EXPECT_FALSE(api().findWaitForSources(c.finder, 100));
        api().findDestroy(c.finder);
    }
}

TEST_F(NdiRuntimeFinder, localSourcesCarryThisMachinesName)
{
    NDIlib_find_create_t settings{true, nullptr, nullptr};
    NDIlib_find_instance_t finder = api().findCreate2(&settings);
    ASSERT_TRUE(api().findWaitForSources(finder, 1000));
    std::uint32_t count = 0;
    const NDIlib_source_t* sources = api().findGetCurrentSources(finder, &count);
    std::set<std::string> localMachines;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = sources[i].p_ndi_name;
        const SourceProfile* profile = findSourceProfile(shortName(name));
        ASSERT_NE(profile, nullptr) << name;
        if (profile->isLocal()) {
            localMachines.insert(name.substr(0, name.find(" (")));
            // rfind with start position 0 can match only at the very beginning, so this is a
            // "starts with" test; anything else gives npos.
            EXPECT_EQ(std::string(sources[i].p_url_address).rfind("127.0.0.1:", 0), 0u) << name;
        }
    }
    // The set merges equal names, so a size of 1 means that at least one local source was listed
    // and that they all share one machine name.
    EXPECT_EQ(localMachines.size(), 1u);
    api().findDestroy(finder);
}

// Returns the full "MACHINE (name)" form, or an empty string if nothing was announced within a
// second or the name is not listed. It waits only once, so it suits sources of the first wave. The
// name is copied before findDestroy, since the source list belongs to the finder.
std::string discoveredName(const NdiApi& api, std::string_view wanted)
{
    NDIlib_find_instance_t finder = api.findCreate2(nullptr);
    std::string found;
    if (api.findWaitForSources(finder, 1000)) {
        std::uint32_t count = 0;
        const NDIlib_source_t* sources = api.findGetCurrentSources(finder, &count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (shortName(sources[i].p_ndi_name) == wanted)
                found = sources[i].p_ndi_name;
        }
    }
    api.findDestroy(finder);
    return found;
}

using NdiRuntimeReceiver = NdiRuntimeTest;

// One receiver serves two threads at once, one offering only a video slot and the other only a
// metadata slot. Neither may be handed the other's frames.
TEST_F(NdiRuntimeReceiver, videoAndMetadataCallersOnTwoThreadsGetOnlyTheirKindAtTheSourceRate)
{
    const std::string name = discoveredName(api(), "Bars 1080p59.94");
    ASSERT_FALSE(name.empty());
    NDIlib_recv_instance_t receiver = createReceiver("Two Callers");
    // Gives the name alone, so the runtime has to find the address itself; connectTo covers the
    // opposite case.
    const NDIlib_source_t source{name.c_str(), nullptr};
    api().recvConnect(receiver, &source);

    const auto runFor = milliseconds(1500);
    // Each thread writes its own tally, and the main thread reads them only after the joins, so no
    // lock is needed. Faults are kept as text and asserted later from the main thread.
    struct Tally {
        std::map<std::uint32_t, int> types;
        Clock::time_point firstFrame{};
        std::vector<std::int64_t> timecodes;
        std::vector<std::string> texts;
        std::string fault;
    };
    Tally video, metadata;
    const auto start = Clock::now();
    std::thread videoThread([&] {
        NDIlib_video_frame_v2_t frame{};
        // Tested only between captures, so a thread can overrun the 1500 ms by one capture timeout
        // of 200 ms.
        while (Clock::now() - start < runFor) {
            const auto type = api().recvCaptureV3(receiver, &frame, nullptr, nullptr, 200);
            ++video.types[type];
            if (type != NDIlib_frame_type_video)
                continue;
            // The list is empty only until the first push below, so this has to come first;
            // otherwise the start of the measured interval would never be set.
            if (video.timecodes.empty())
                video.firstFrame = Clock::now();
            if (frame.xres != 1920 || frame.frame_rate_N != 60000)
                video.fault = "wrong frame";
            video.timecodes.push_back(frame.timecode);
            api().recvFreeVideoV2(receiver, &frame);
        }
    });
    std::thread metadataThread([&] {
        NDIlib_metadata_frame_t frame{};
        while (Clock::now() - start < runFor) {
            const auto type = api().recvCaptureV3(receiver, nullptr, nullptr, &frame, 200);
            ++metadata.types[type];
            if (type != NDIlib_frame_type_metadata)
                continue;
            // The length counts the terminating zero.
            if (frame.length < 1 || frame.p_data[frame.length - 1] != '\0'
                || std::strlen(frame.p_data) != static_cast<std::size_t>(frame.length - 1)) {
                metadata.fault = "length does not count the terminating zero";
            }
            // Copied before the free below, after which the text belongs to the runtime again.
            metadata.texts.emplace_back(frame.p_data);
            metadata.timecodes.push_back(frame.timecode);
            api().recvFreeMetadata(receiver, &frame);
        }
    });
    videoThread.join();
    metadataThread.join();
    // Counted from the first frame, so drawing the still picture once is not timed.
    const double seconds = std::chrono::duration<double>(Clock::now() - video.firstFrame).count();
    api().recvDestroy(receiver);

    EXPECT_EQ(video.fault, "");
    EXPECT_EQ(metadata.fault, "");
    for (const auto& [type, n] : video.types) {
        EXPECT_TRUE(type == NDIlib_frame_type_video || type == NDIlib_frame_type_status_change
                    || type == NDIlib_frame_type_none)
            << "video caller got type " << type;
    }
    for (const auto& [type, n] : metadata.types) {
        EXPECT_TRUE(type == NDIlib_frame_type_metadata || type == NDIlib_frame_type_status_change
                    || type == NDIlib_frame_type_none)
            << "metadata caller got type " << type;
    }
    // Each caller must see the connection change once for itself: the report to one thread may not
    // use up the other's. A missing type reads as 0 here, because the map's operator[] inserts it.
    EXPECT_EQ(video.types[NDIlib_frame_type_status_change], 1);
    EXPECT_EQ(metadata.types[NDIlib_frame_type_status_change], 1);

    // Paced by the source: never more frames than its rate allows, and a
    // caller that keeps up is not starved (a loose bound: sanitised builds on a
    // busy machine draw slowly).
    const double due = seconds * 60000.0 / 1001.0;
    // The first frame opens the measured interval, so it is not counted. Over 1.5 s, due is 1.5 *
    // 59.94 = 89.9, which allows 9 to 91 further frames.
    const int frames = video.types[NDIlib_frame_type_video] - 1;
    EXPECT_LE(frames, due + 2);
    EXPECT_GE(frames, due / 10);
    // Timecodes count units of 100 ns, ten million a second, so one frame at 59.94 Hz lasts about
    // 166,833.3 of them.
    const double periodTicks = 1e7 * 1001.0 / 60000.0;
    for (std::size_t i = 1; i < video.timecodes.size(); ++i) {
        // Counts frame periods between neighbouring timecodes. A difference of 333,667 gives 2.0,
        // one skipped frame, which is allowed; a repeated frame gives 0 and fails. The tolerance
        // of 0.01 absorbs the rounding of timecodes to whole ticks.
        const double steps = static_cast<double>(video.timecodes[i] - video.timecodes[i - 1]) / periodTicks;
        EXPECT_GE(steps, 0.99) << "frame " << i;
        EXPECT_NEAR(steps, std::round(steps), 0.01) << "frame " << i;
    }

    // About once a second: one at connection and one a second later.
    EXPECT_GE(metadata.texts.size(), 1u);
    EXPECT_LE(metadata.texts.size(), 3u);
    static const std::regex xml(
        R"(<qrw_generator source="Bars 1080p59\.94" frame="\d+" timecode="\d\d:\d\d:\d\d:\d\d"/>)");
    for (const std::string& text : metadata.texts)
        EXPECT_TRUE(std::regex_match(text, xml)) << text;
    if (metadata.texts.size() >= 2) {
        EXPECT_NE(metadata.texts[0].find("frame=\"0\""), std::string::npos) << metadata.texts[0];
        // Frame 59 is the last to start within the first second: 59 * 166,833.3 = 9,843,167 ticks,
        // about 0.984 s after frame 0, while frame 60 starts just past one second. That is also
        // the timecode distance checked next, give or take one tick.
        EXPECT_NE(metadata.texts[1].find("frame=\"59\""), std::string::npos) << metadata.texts[1];
        EXPECT_NEAR(static_cast<double>(metadata.timecodes[1] - metadata.timecodes[0]), 59 * periodTicks, 1.0);
    }
}

// The expected values are written out here and not taken from SourceProfile, so a wrong catalogue
// entry shows up too.
struct SourceFormatCase {
    std::string_view name;
    NDIlib_FourCC_video_type_e fourCC;
    // The first letter sits in the lowest byte: 0x59565955 reads 55 59 56 59 from the low end,
    // "UYVY".
    std::uint32_t fourCCValue; // the packed letters, spelled out
    int xres;
    int yres;
    int rateN;
    int rateD;
    float aspect;
    // Bytes per line of the first plane: 1920 pixels make 3840 in UYVY at two bytes each, but 1920
    // in NV12 and I420, whose first plane is luma alone.
    int stride;
    // Size of the whole buffer, all planes included. The 4:2:0 formats add half the luma size
    // again for chroma: 1920 * 1080 * 3 / 2 = 3,110,400.
    std::size_t bytes;
};

const SourceFormatCase sourceFormatCases[] = {
    {"Bars 1080p59.94", NDIlib_FourCC_video_type_UYVY, 0x59565955, 1920, 1080, 60000, 1001, 16.0f / 9, 3840,
     1920 * 1080 * 2},
    {"Bars 576p50", NDIlib_FourCC_video_type_UYVY, 0x59565955, 720, 576, 50, 1, 4.0f / 3, 1440, 720 * 576 * 2},
    {"Bars 2160p29.97", NDIlib_FourCC_video_type_UYVY, 0x59565955, 3840, 2160, 30000, 1001, 16.0f / 9, 7680,
     3840 * 2160 * 2},
    {"Alpha 720p50", NDIlib_FourCC_video_type_BGRA, 0x41524742, 1280, 720, 50, 1, 16.0f / 9, 5120, 1280 * 720 * 4},
    {"NV12 1080p30", NDIlib_FourCC_video_type_NV12, 0x3231564E, 1920, 1080, 30, 1, 16.0f / 9, 1920,
     1920 * 1080 * 3 / 2},
    {"I420 1080p25", NDIlib_FourCC_video_type_I420, 0x30323449, 1920, 1080, 25, 1, 16.0f / 9, 1920,
     1920 * 1080 * 3 / 2},
};

// One receiver is switched from source to source. A frame left over from the previous source would
// fail the checks of the next one.
TEST_F(NdiRuntimeReceiver, framesOfEachSourceHaveItsFormatStrideAndPicture)
{
    NDIlib_recv_instance_t receiver = createReceiver("Formats");
    for (const SourceFormatCase& c : sourceFormatCases) {
        SCOPED_TRACE(std::string(c.name));
        const SourceProfile* profile = findSourceProfile(c.name);
        ASSERT_NE(profile, nullptr);
        connectTo(receiver, *profile);

        // A raw 72-byte record read at the documented offsets.
        alignas(8) std::array<std::uint8_t, 72> record{};
        // The runtime fills the bytes through its own struct, and the checks read them back by
        // offset, so a field that moved in the declaration is noticed.
        auto* frame = reinterpret_cast<NDIlib_video_frame_v2_t*>(record.data());
        ASSERT_TRUE(captureVideo(receiver, *frame));
        const std::uint8_t* r = record.data();
        EXPECT_EQ(readAt<std::int32_t>(r, 0), c.xres);
        EXPECT_EQ(readAt<std::int32_t>(r, 4), c.yres);
        EXPECT_EQ(readAt<std::uint32_t>(r, 8), c.fourCCValue);
        EXPECT_EQ(static_cast<std::uint32_t>(c.fourCC), c.fourCCValue);
        EXPECT_EQ(readAt<std::int32_t>(r, 12), c.rateN);
        EXPECT_EQ(readAt<std::int32_t>(r, 16), c.rateD);
        EXPECT_FLOAT_EQ(readAt<float>(r, 20), c.aspect);
        EXPECT_EQ(readAt<std::int32_t>(r, 24), NDIlib_frame_format_type_progressive);
        EXPECT_GT(readAt<std::int64_t>(r, 32), 0) << "timecode";
        EXPECT_EQ(readAt<std::int32_t>(r, 48), c.stride);
        EXPECT_EQ(readAt<const char*>(r, 56), nullptr) << "p_metadata";
        EXPECT_GT(readAt<std::int64_t>(r, 64), 0) << "timestamp";
        const auto* data = readAt<const std::uint8_t*>(r, 40);
        ASSERT_NE(data, nullptr);

        // Everything but the black band is the still picture, chroma planes
        // included; reading it all also proves the buffer holds `bytes`.
        const TestPattern pattern(*profile);
        // Has to hold before rendering, because the buffer that render() fills is sized from the
        // table.
        ASSERT_EQ(pattern.frameBytes(), c.bytes);
        std::vector<std::uint8_t> expected(c.bytes);
        // Frame 0 will do whatever frame was captured: the comparison stops at rampEnd, and the
        // moving box stays below that line.
        pattern.render(0, expected);
        const int rampEnd = pattern.layout().rampEnd;
        int mismatches = 0;
        for (int y = 0; y < rampEnd; ++y) {
            for (int x = 0; x < c.xres; ++x) {
                const Sample got = sampleAt(c.fourCC, data, c.xres, c.yres, x, y);
                const Sample want = sampleAt(c.fourCC, expected.data(), c.xres, c.yres, x, y);
                // Counted instead of asserted for each pixel, so a wrong picture gives one failure
                // and not millions.
                mismatches += got != want ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
        // The last byte lies in the part of the picture that the loop skips, so this read reaches
        // the end of the buffer.
        EXPECT_EQ(data[c.bytes - 1], expected[c.bytes - 1]);
        api().recvFreeVideoV2(receiver, frame);
    }
    api().recvDestroy(receiver);
}

struct BarCodesCase {
    std::string_view source;
    BarCodes bars;
};

// The expected matrix differs by source: BT.601 for 576 lines, BT.709 for 1080 and BT.2020 for
// 2160.
const BarCodesCase deliveredBarCases[] = {
    {"Bars 1080p59.94", kBt709BarCodes}, // 4:2:2
    {"NV12 1080p30", kBt709BarCodes},    // 4:2:0
    {"Bars 576p50", kBt601BarCodes},
    {"Bars 2160p29.97", kBt2020BarCodes},
    {"Alpha 720p50", // full-range R'G'B', 75 % = 191
     {{{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}}}},
};

// Compares with fixed published numbers. The format test above takes its expected picture from
// TestPattern, so it could not notice an error in the colours TestPattern itself draws.
TEST_F(NdiRuntimeReceiver, deliveredBarsCarryExactCodes)
{
    NDIlib_recv_instance_t receiver = createReceiver("Bars");
    for (const BarCodesCase& c : deliveredBarCases) {
        SCOPED_TRACE(std::string(c.source));
        const SourceProfile* profile = findSourceProfile(c.source);
        ASSERT_NE(profile, nullptr);
        connectTo(receiver, *profile);
        NDIlib_video_frame_v2_t frame{};
        ASSERT_TRUE(captureVideo(receiver, frame));
        // Sample each bar a little inside both edges and at two heights.
        for (int bar = 0; bar < 7; ++bar) {
            // Bar 1 of a 1920-wide picture covers x 274 to 547, which gives left 278 and right
            // 543. The margin stays clear of the edges, where subsampled chroma may be shared by
            // two bars, and each pair of neighbours includes an even and an odd pixel.
            const int left = bar * frame.xres / 7 + 4;
            const int right = (bar + 1) * frame.xres / 7 - 5;
            for (const int x : {left, left + 1, right - 1, right}) {
                for (const int y : {0, frame.yres / 2}) {
                    const Sample s = sampleAt(frame.FourCC, frame.p_data, frame.xres, frame.yres, x, y);
                    // The extra brackets keep the commas of the braced list from splitting the
                    // macro's arguments. Only three components are compared; the fourth, alpha, is
                    // left to the pattern tests.
                    EXPECT_EQ((std::array<int, 3>{s[0], s[1], s[2]}), c.bars[bar])
                        << "bar " << bar << " at " << x << "," << y;
                }
            }
        }
        api().recvFreeVideoV2(receiver, &frame);
    }
    api().recvDestroy(receiver);
}

TEST_F(NdiRuntimeReceiver, sourceWithoutVideoSendsOnlyMetadata)
{
    NDIlib_recv_instance_t receiver = createReceiver("Silent");
    connectTo(receiver, *findSourceProfile("Metadata Only"));
    NDIlib_video_frame_v2_t video{};
    EXPECT_EQ(api().recvCaptureV3(receiver, &video, nullptr, nullptr, 100), NDIlib_frame_type_status_change);
    const auto before = Clock::now();
    // The status change was used up by the call before, so with no video to send this one has to
    // run into its timeout. The check below accepts 250 ms of the 300 to allow for timer
    // inaccuracy.
    EXPECT_EQ(api().recvCaptureV3(receiver, &video, nullptr, nullptr, 300), NDIlib_frame_type_none);
    EXPECT_GE(Clock::now() - before, milliseconds(250)) << "waits out its timeout";

    // A raw 24-byte record read at the documented offsets.
    alignas(8) std::array<std::uint8_t, 24> record{};
    auto* metadata = reinterpret_cast<NDIlib_metadata_frame_t*>(record.data());
    // The video caller has already been told of the connection, yet a metadata caller must get its
    // own report.
    EXPECT_EQ(api().recvCaptureV3(receiver, nullptr, nullptr, metadata, 100), NDIlib_frame_type_status_change);
    // The text must be that of frame 0, although at least 250 ms have passed since connecting: the
    // first metadata has to be still on offer when a caller comes for it.
    ASSERT_EQ(api().recvCaptureV3(receiver, nullptr, nullptr, metadata, 1500), NDIlib_frame_type_metadata);
    const auto length = readAt<std::int32_t>(record.data(), 0);
    const auto* text = readAt<const char*>(record.data(), 16);
    EXPECT_GT(readAt<std::int64_t>(record.data(), 8), 0) << "timecode";
    ASSERT_GT(length, 0);
    EXPECT_EQ(text[length - 1], '\0') << "the length counts the terminating zero";
    static const std::regex xml(R"(<qrw_generator source="Metadata Only" frame="0" timecode="\d\d:\d\d:\d\d:\d\d"/>)");
    EXPECT_TRUE(std::regex_match(std::string(text, static_cast<std::size_t>(length - 1)), xml)) << text;
    api().recvFreeMetadata(receiver, metadata);
    api().recvDestroy(receiver);
}

TEST_F(NdiRuntimeReceiver, creationRecordWithASourceConnectsAtOnce)
{
    // Raw 40-byte record: the source's name at 0, its URL at 8, our name at 32.
    const std::string url = urlOf(*findSourceProfile("NV12 1080p30"));
    const char* urlText = url.c_str();
    const char* name = "Connected At Creation";
    alignas(8) std::array<std::uint8_t, 40> record{};
    // Stores the pointer to the URL; bytes 0 to 7 stay zero, so the source has an address but no
    // name.
    std::memcpy(record.data() + 8, &urlText, sizeof urlText);
    std::memcpy(record.data() + 32, &name, sizeof name);
    NDIlib_recv_instance_t receiver =
        api().recvCreateV3(reinterpret_cast<const NDIlib_recv_create_v3_t*>(record.data()));
    NDIlib_video_frame_v2_t frame{};
    // No recvConnect was called, so this status change can come only from the source in the
    // creation record.
    EXPECT_EQ(api().recvCaptureV3(receiver, &frame, nullptr, nullptr, 100), NDIlib_frame_type_status_change);
    ASSERT_EQ(api().recvCaptureV3(receiver, &frame, nullptr, nullptr, 1000), NDIlib_frame_type_video);
    EXPECT_EQ(frame.FourCC, NDIlib_FourCC_video_type_NV12);
    api().recvFreeVideoV2(receiver, &frame);
    api().recvDestroy(receiver);
}

TEST_F(NdiRuntimeReceiver, connectionChangesReportOnceAndDisconnectStopsFrames)
{
    NDIlib_recv_instance_t receiver = createReceiver("Switching");
    NDIlib_video_frame_v2_t frame{};
    struct Step {
        const char* connectName; // null: disconnect
        const char* connectUrl;
        // Results of the first and second capture after each change of connection.
        NDIlib_frame_type_e first;
        NDIlib_frame_type_e then;
    };
    const std::string url = urlOf(*findSourceProfile("Bars 576p50"));
    // The order matters, as each step starts from the connection the last one left. An unknown
    // name reports nothing, a new source reports one change before its video, the same source
    // again goes on with video at once, and a disconnect reports one change and then silence.
    const Step steps[] = {
        {"NOWHERE (Nothing)", nullptr, NDIlib_frame_type_none, NDIlib_frame_type_none},
        {nullptr, url.c_str(), NDIlib_frame_type_status_change, NDIlib_frame_type_video},
        {nullptr, url.c_str(), NDIlib_frame_type_video, NDIlib_frame_type_video}, // same source
        {nullptr, nullptr, NDIlib_frame_type_status_change, NDIlib_frame_type_none},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.connectName ? s.connectName : (s.connectUrl ? s.connectUrl : "disconnect"));
        const NDIlib_source_t source{s.connectName, s.connectUrl};
        // A disconnect is a null source pointer, not a record with two null fields.
        api().recvConnect(receiver, s.connectName || s.connectUrl ? &source : nullptr);
        for (const NDIlib_frame_type_e want : {s.first, s.then}) {
            // At 50 frames a second one is due every 20 ms, so 150 ms leaves ample room for the
            // video steps while keeping the silent ones short.
            const auto got = api().recvCaptureV3(receiver, &frame, nullptr, nullptr, 150);
            EXPECT_EQ(got, want);
            if (got == NDIlib_frame_type_video)
                api().recvFreeVideoV2(receiver, &frame);
        }
    }
    api().recvDestroy(receiver);
}

TEST_F(NdiRuntimeReceiver, frameRecordsAreUntouchedWhenNothingArrives)
{
    NDIlib_recv_instance_t receiver = createReceiver("Idle");
    alignas(8) std::array<std::uint8_t, 72> video{};
    alignas(8) std::array<std::uint8_t, 24> metadata{};
    // Two different non-zero fills, so that clearing a record would show just as writing to it
    // would. The receiver is never connected, so the capture can only time out.
    video.fill(0xA5);
    metadata.fill(0x5A);
    const auto type = api().recvCaptureV3(receiver, reinterpret_cast<NDIlib_video_frame_v2_t*>(video.data()), nullptr,
                                          reinterpret_cast<NDIlib_metadata_frame_t*>(metadata.data()), 50);
    EXPECT_EQ(type, NDIlib_frame_type_none);
    EXPECT_TRUE(std::all_of(video.begin(), video.end(), [](auto b) { return b == 0xA5; }));
    EXPECT_TRUE(std::all_of(metadata.begin(), metadata.end(), [](auto b) { return b == 0x5A; }));
    api().recvDestroy(receiver);
}

} // namespace
} // namespace qrw::ndi::test
