// The frame road against a sender that gets frames wrong and an allocator
// that runs out: each bad frame is refused with its line, and capture goes on.

#include "live_road_fixture.h"
#include "log_recorder.h"
#include "metadata_mailbox.h"
#include "throwing_capture.h"
#include "video_frame_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace qrw::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A frame description as a hostile sender gives it; the pixels are the
// stand-in's own and only read for a frame that passes the checks.
struct SentFrame {
    // The defaults describe a frame that passes the checks, so an empty `{}` in a list stands for
    // a good one and a test writes only the fields it wants wrong.
    std::uint32_t fourcc = NDIlib_FourCC_video_type_BGRA;
    int width = 4;
    int height = 2;
    int rateN = 50;
    int rateD = 1;
};

// Plays `frames` once, then good 4 x 2 BGRA frames at 50 fps for ever.
CaptureApi hostileVideo(std::vector<SentFrame> frames, std::shared_ptr<std::atomic<int>> frees)
{
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    // 4 x 2 pixels of four bytes make 32 bytes. A larger declared size has no pixels behind it, so
    // it must be refused before anything reads them.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(4 * 2 * 4, 0x80);
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    auto sent = std::make_shared<std::vector<SentFrame>>(std::move(frames));
    // The lambda holds shared pointers by value, so the pixels and the list live as long as any
    // copy of the api does.
    api.captureVideo = [pixels, next, sent](NDIlib_recv_instance_t, NDIlib_video_frame_v2_t* frame, std::uint32_t) {
        // Sets the pace of the sender; without it the capture would return at once and the worker
        // would run flat out.
        std::this_thread::sleep_for(5ms);
        // The count before the increment is the index: with seven listed frames, calls 0 to 6 play
        // the list and call 7 is the first to send the default frame.
        const std::size_t at = (*next)++;
        const SentFrame shape = at < sent->size() ? (*sent)[at] : SentFrame{};
        *frame = NDIlib_video_frame_v2_t{};
        frame->xres = shape.width;
        frame->yres = shape.height;
        // As a sender writes it: any 32 bits, also past the enum's range.
        std::memcpy(&frame->FourCC, &shape.fourcc, sizeof(shape.fourcc));
        frame->frame_rate_N = shape.rateN;
        frame->frame_rate_D = shape.rateD;
        frame->p_data = pixels->data();
        frame->line_stride_in_bytes = shape.width * 4;
        return static_cast<std::uint32_t>(NDIlib_frame_type_video);
    };
    // The pixels belong to the shared vector, so the library's own free must not be given this
    // frame. Counting takes its place.
    api.freeVideo = [frees](NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) { ++*frees; };
    // Reports success without touching source or destination, so a frame that passes the checks
    // counts as rendered whatever its pixels are.
    api.renderLive = [](const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers, qrw_rocl_colorspace_e,
                        MaskParams, PeakingParams, ZebraParams) { return qrw_rocl_res_ok; };
    return api;
}

// Gives the first line of each error of the ndi category, in log order. A message without a
// newline stays whole, because `find` then gives npos and `substr` takes everything.
std::vector<std::string> errors(const LogRecorder& log)
{
    std::vector<std::string> lines;
    for (const LogEntry& entry : log.entries()) {
        if (entry.category == LogServices::ndi && entry.level == LogLevel::error) {
            lines.push_back(entry.message.substr(0, entry.message.find('\n')));
        }
    }
    return lines;
}

TEST_F(LiveRoadTest, BadFramesAreRefusedOneByOneAndCaptureGoesOn)
{
    LogRecorder log;
    discover({"Bars 576p50"});
    auto frees = std::make_shared<std::atomic<int>>(0);
    // The smallest dimension that is refused: with the limit of 8192 named in the expected lines,
    // this is 8193.
    constexpr int kBig = kMaxLiveFrameDimension + 1;
    m_service->setCaptureApi(hostileVideo(
        {
            {0x33323130u}, // a FourCC no enum knows
            {0x92D8A6ABu}, // one past the enum's range
            {},            // one that renders
            {NDIlib_FourCC_video_type_BGRA, kBig, 16},
            {NDIlib_FourCC_video_type_BGRA, kBig, 16}, // the same size: no second line
            {NDIlib_FourCC_video_type_BGRA, 16, kBig},
            {NDIlib_FourCC_video_type_BGRA, 4, 2, 0, 0}, // 0/0: no rate
        },
        frees));
    open("Bars 576p50");
    // The list holds two frames that render, the default one and the one at 0/0. A fifth frame
    // therefore proves that the whole list was played and that good frames followed it.
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 5; }));
    stopVideo();
    const std::string big = std::to_string(kBig);
    // ElementsAre compares the whole list, so this also proves that the repeated 8193 x 16 frame
    // adds no second line and that the 0/0 frame is no error.
    EXPECT_THAT(errors(log), ElementsAre("FourCC 0x33323130 is not a format Quarvo can measure",
                                         "FourCC 0x92D8A6AB is not a format Quarvo can measure",
                                         "frame of " + big + " x 16 refused: larger than 8192 x 8192",
                                         "frame of 16 x " + big + " refused: larger than 8192 x 8192"));
    EXPECT_TRUE(log.levelOf("Ended Video Isolate"));
    // 858927408 is 0x33323130 in decimal. The unknown FourCC must be refused by its own check and
    // not end the worker through a failed conversion to the enum.
    EXPECT_FALSE(log.levelOf("Received from Video Isolate: [Unknown value for NDIlib_FourCC_video_type_e: 858927408]"));
}

TEST_F(LiveRoadTest, AFrameWithoutARateShowsTheRateOfNoSource)
{
    discover({"Bars 576p50"});
    auto frees = std::make_shared<std::atomic<int>>(0);
    // Forty frames at 5 ms each last at least 200 ms. The list has to outlast the wait below,
    // because the frames after it carry 50 fps and would change the rate that is read.
    std::vector<SentFrame> unrated(40, SentFrame{NDIlib_FourCC_video_type_BGRA, 4, 2, 0, 0});
    m_service->setCaptureApi(hostileVideo(unrated, frees));
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 2; }));
    EXPECT_EQ(m_last.frameRate, 0.0);
    stopVideo();
    // These go straight to the reader, without a worker: zero denominators, a negative rate and
    // rates that are too high. 1001/1 is refused here and 1000/1 accepted below, so 1000 fps is
    // still within the range.
    for (const auto& [n, d] : std::vector<std::pair<int, int>>{{0, 0}, {60, 0}, {-25, 1}, {2147483647, 1}, {1001, 1}}) {
        NDIlib_video_frame_v2_t frame{};
        frame.frame_rate_N = n;
        frame.frame_rate_D = d;
        EXPECT_FALSE(videoFrameRate(frame)) << n << "/" << d;
    }
    for (const auto& [n, d] : std::vector<std::pair<int, int>>{{1000, 1}, {60000, 1001}}) {
        NDIlib_video_frame_v2_t frame{};
        frame.frame_rate_N = n;
        frame.frame_rate_D = d;
        EXPECT_TRUE(videoFrameRate(frame)) << n << "/" << d;
    }
}

// An allocator that has nothing for requests of `failFrom` bytes and more.
CaptureApi failingAllocations(CaptureApi api, std::shared_ptr<std::atomic<std::size_t>> failFrom)
{
    // The limit is read at each request, so a test can move it while the worker runs and the
    // worker need not be started again.
    api.allocate = [failFrom](std::size_t bytes) -> std::uint8_t* {
        // With a limit of 1,000,000, a request for 829,440 bytes goes to the real allocator and
        // one for 1,658,880 gets null.
        return bytes >= failFrom->load() ? nullptr : allocateNativeBuffer(bytes);
    };
    return api;
}

TEST_F(LiveRoadTest, AnAllocationThatFailsSaysTheMemoryRanOut)
{
    LogRecorder log;
    discover({"Bars 576p50"});
    // 720 x 576 UYVY: the raw copy is 829,440 bytes, the picture 1,658,880.
    auto failFrom = std::make_shared<std::atomic<std::size_t>>(1'000'000);
    // Only the allocation is replaced; capture and render stay those of the live api, so the sizes
    // in the messages come from a real 720 x 576 frame.
    m_service->setCaptureApi(failingAllocations(CaptureApi::live(NdiLibrary::instance()), failFrom));
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([&log] { return !errors(log).empty(); }));
    EXPECT_EQ(errors(log).front(), "out of memory: could not allocate 1658880 bytes for the picture");
    // A frame whose picture found no memory must not be reported to the UI thread as a frame.
    EXPECT_EQ(m_frames, 0);

    // Now the raw copy of 829,440 bytes fails as well; under the first limit it would still have
    // been given its memory.
    failFrom->store(500'000);
    std::vector<std::optional<ReferenceFrame>> answers;
    m_service->getSingleFrame([&answers](std::optional<ReferenceFrame> frame) { answers.push_back(std::move(frame)); });
    ASSERT_TRUE(pumpUntil([&answers] { return !answers.empty(); }));
    // The request is answered with an empty value; if the failure left it open, the caller would
    // wait for ever.
    EXPECT_FALSE(answers.front());
    // The picture's failure is already in the log, so the line is looked for anywhere in the list
    // and not at a fixed place.
    EXPECT_THAT(errors(log),
                ::testing::Contains("out of memory: could not allocate 829440 bytes for the raw frame of a still"));

    // Memory back: frames come again from the same worker.
    failFrom->store(SIZE_MAX);
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 2; }));
    stopVideo();
}

TEST_F(LiveRoadTest, ACaptureThatEndsByItselfSaysWhyAndStartsAgain)
{
    LogRecorder log;
    discover({"Bars 576p50"});
    auto failing = std::make_shared<std::atomic<bool>>(false);
    m_service->setCaptureApi(throwingCapture(failing));
    std::vector<std::string> stopped;
    m_service->setVideoStopListener([&stopped](const NdiSource& source) { stopped.push_back(source.name()); });
    open("Bars 576p50");
    ASSERT_TRUE(pumpUntil([this] { return m_frames >= 1; }));
    const std::string name = m_service->sourceAt(*indexOf("Bars 576p50")).name();

    // Nobody asks for a stop here. The listener is called because the worker ended by itself, and
    // the log line carries the reason.
    failing->store(true);
    ASSERT_TRUE(pumpUntil([&stopped] { return !stopped.empty(); }));
    EXPECT_THAT(stopped, ElementsAre(name));
    EXPECT_THAT(errors(log), ElementsAre("Capture of " + name + " stopped: the video worker failed: std::bad_alloc"));
    EXPECT_FALSE(m_service->isVideoWorkerRunning());
    ASSERT_TRUE(m_service->stoppedSource());

    std::vector<std::optional<ReferenceFrame>> answers;
    m_service->getSingleFrame([&answers](std::optional<ReferenceFrame> frame) { answers.push_back(std::move(frame)); });
    // Checked without pumping: with no worker left to ask, the answer has to come inside the call
    // itself.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers.front());
    EXPECT_EQ(errors(log).back(), "Cannot get single frame: the source " + name + " stopped");

    // Memory back and the source opened again: frames flow, and a stop asked
    // for is no failure.
    failing->store(false);
    // Taken before the source is opened again, so the two further frames waited for below can only
    // come from the new worker.
    const int before = m_frames;
    open("Bars 576p50");
    EXPECT_FALSE(m_service->stoppedSource());
    ASSERT_TRUE(pumpUntil([this, before] { return m_frames >= before + 2; }));
    stopVideo();
    // Still the one call and the two lines from before: the stop just asked for adds neither a
    // listener call nor an error.
    EXPECT_EQ(stopped.size(), 1u);
    EXPECT_EQ(errors(log).size(), 2u) << ::testing::PrintToString(errors(log));
}

// Plays `texts` as metadata frames once, then "<ok n/>" frames for ever;
// a frame of `bytes` > 0 declares that length over a short buffer.
struct SentMetadata {
    std::string text;
    // A negative value stands for the true size of the text; zero and above is sent as it is,
    // whatever the text holds.
    int declaredLength = -1;
};

CaptureApi hostileMetadata(std::vector<SentMetadata> frames, std::shared_ptr<std::atomic<int>> captured,
                           std::shared_ptr<std::atomic<int>> freed, std::chrono::milliseconds gap)
{
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    auto sent = std::make_shared<std::vector<SentMetadata>>(std::move(frames));
    // Owns the bytes that `p_data` points to. The next capture overwrites them, so a frame's text
    // is valid only until then.
    auto current = std::make_shared<std::string>();
    api.captureMetadata = [sent, current, captured, gap](NDIlib_recv_instance_t, NDIlib_metadata_frame_t* frame,
                                                         std::uint32_t) {
        std::this_thread::sleep_for(gap);
        const auto at = static_cast<std::size_t>((*captured)++);
        const SentMetadata shape =
            at < sent->size() ? (*sent)[at] : SentMetadata{"<ok n=\"" + std::to_string(at) + "\"/>"};
        *current = shape.text;
        *frame = NDIlib_metadata_frame_t{};
        frame->length = shape.declaredLength >= 0 ? shape.declaredLength : static_cast<int>(current->size());
        frame->p_data = current->data();
        // The index counts from 0 and the timecode from 1: after two listed frames, the first good
        // one is n="2" with timecode 3.
        frame->timecode = static_cast<std::int64_t>(at + 1);
        return static_cast<std::uint32_t>(NDIlib_frame_type_metadata);
    };
    api.freeMetadata = [freed](NDIlib_recv_instance_t, const NDIlib_metadata_frame_t*) { ++*freed; };
    return api;
}

TEST_F(LiveRoadTest, BadMetadataFramesAreRefusedAndTheWorkerGoesOn)
{
    LogRecorder log;
    discover({"Bars 576p50"});
    const NdiSource source = m_service->sourceAt(*indexOf("Bars 576p50"));
    auto captured = std::make_shared<std::atomic<int>>(0);
    auto freed = std::make_shared<std::atomic<int>>(0);
    // 0xC3 opens a two-byte UTF-8 sequence, but `<` follows it. The second frame declares
    // 1,048,577 bytes over a text of six, so it must be refused by its length before a byte is
    // read.
    m_service->setCaptureApi(hostileMetadata(
        {{"<a>\xC3</a>"}, {"<big/>", static_cast<int>(kMaxMetadataFrameBytes) + 1}}, captured, freed, 10ms));
    std::vector<NdiMetadataMessage> received;
    m_service->startMetadataWorker(source, [&received](const NdiMetadataMessage& m) { received.push_back(m); });
    ASSERT_TRUE(pumpUntil([&received] { return !received.empty(); }, 5s));
    EXPECT_EQ(received.front().text, "<ok n=\"2\"/>");
    EXPECT_EQ(received.front().timecode, 3);
    EXPECT_THAT(errors(log), ElementsAre("metadata frame refused: its text is not valid UTF-8",
                                         "metadata frame of " + std::to_string(kMaxMetadataFrameBytes + 1)
                                             + " bytes refused: larger than 1048576 bytes"));
    EXPECT_TRUE(m_service->isMetadataWorkerRunning());
    bool stopped = false;
    m_service->stopMetadataWorker([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    // Refused frames must be freed like accepted ones. The two counts are compared only after the
    // stop has been reported, when the worker no longer moves them.
    EXPECT_EQ(captured->load(), freed->load());
}

// A sender faster than the UI thread: while the UI thread does not look,
// only the newest few messages wait for it, and every one is counted.
TEST_F(LiveRoadTest, AMetadataFloodKeepsOnlyTheNewestForTheUiThread)
{
    discover({"Bars 576p50"});
    const NdiSource source = m_service->sourceAt(*indexOf("Bars 576p50"));
    auto captured = std::make_shared<std::atomic<int>>(0);
    auto freed = std::make_shared<std::atomic<int>>(0);
    m_service->setCaptureApi(hostileMetadata({}, captured, freed, 0ms));
    std::vector<NdiMetadataMessage> received;
    m_service->startMetadataWorker(source, [&received](const NdiMetadataMessage& m) { received.push_back(m); });
    // The UI thread is busy elsewhere while thousands of frames arrive.
    const auto busyUntil = [&captured] {
        // Sleeps without pumping, so no message can be delivered to the UI thread while the frames
        // pile up.
        while (captured->load() < 5000) {
            std::this_thread::sleep_for(1ms);
        }
    };
    busyUntil();
    ASSERT_TRUE(pumpUntil([&received] { return !received.empty(); }, 5s));
    // The first the UI thread sees is among the newest when it looked, not the oldest.
    EXPECT_GT(received.front().timecode, static_cast<std::int64_t>(5000 - MetadataMailbox::kCapacity));
    EXPECT_GE(m_service->metadataMessageCount(), 5000u);
    EXPECT_LT(received.size(), static_cast<std::size_t>(captured->load()));
    bool stopped = false;
    m_service->stopMetadataWorker([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
}

// Drives the mailbox from one thread and without a service, so the counts are exact.
TEST(MetadataMailbox, keepsTheNewestAndCountsEveryMessage)
{
    MetadataMailbox mailbox;
    std::vector<bool> wakes;
    for (int i = 1; i <= 10; ++i) {
        // The return value tells the poster whether it has to wake the reader; the posts that
        // follow it join messages already waiting.
        wakes.push_back(mailbox.post(NdiMetadataMessage{"m" + std::to_string(i), i}));
    }
    EXPECT_EQ(std::count(wakes.begin(), wakes.end(), true), 1) << "only the post into an empty mailbox wakes";
    const std::vector<NdiMetadataMessage> taken = mailbox.take();
    ASSERT_EQ(taken.size(), MetadataMailbox::kCapacity);
    EXPECT_EQ(taken.front().text, "m7");
    EXPECT_EQ(taken.back().text, "m10");
    EXPECT_EQ(mailbox.postedCount(), 10u);
    // Ten posts with room for four leave m7 to m10, so six were dropped. Dropped messages stay in
    // the posted count.
    EXPECT_EQ(mailbox.droppedCount(), 6u);
    EXPECT_TRUE(mailbox.take().empty());
    // Taking the messages makes the mailbox empty again, so the next post must ask for a wake;
    // otherwise the reader would never learn of m11.
    EXPECT_TRUE(mailbox.post(NdiMetadataMessage{"m11", 11}));
}

} // namespace
} // namespace qrw::test
