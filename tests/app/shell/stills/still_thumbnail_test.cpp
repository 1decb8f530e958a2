/*
 * Follows a still's thumbnail from request to file: the frame is read from disk, rendered to
 * 160x90 RGBA, handed to the caller and written back into the still's file. Later requests decode
 * the stored pixels and skip the render. Tests file a frame, ask for its thumbnail, then reread
 * the file and the log to see what was kept. Injected render calls, file system faults and a
 * limited allocator make single steps fail. The crash reporter is shared by the whole suite, so
 * its transactions are judged by the newest one or by a count taken beforehand.
 */
#include "still_road_fixture.h"

#include "still_export.h"
#include "still_file.h"
#include "still_frame_loader.h"
#include "still_renderer.h"
#include "still_thumbnails.h"
#include "support/file_system_faults.h"

#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <atomic>

namespace qrw::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class StillThumbnailTest : public StillRoadTest {
protected:
    // The frame written as a still file and read back, as the browser lists it.
    StillEntryPtr filed(const ReferenceFrame& frame)
    {
        // Each test writes into its own temporary folder, so stills of other tests cannot
        // interfere.
        const QString path = writeReferenceFrameFile(documents(), QString("Set A"), frame);
        return reread(path);
    }

    // As the list reads it: the record and thumbnail, not the frame.
    static StillEntryPtr reread(const QString& path)
    {
        // Skipping the frame bytes matters for the tests below: whatever renders this entry has to
        // load the pixels from the file first.
        const StillDecodeResult read = decodeReferenceFrameFile(path, StillReader::FrameBytes::skip);
        EXPECT_TRUE(read.frame) << read.error.value_or("");
        return std::make_shared<const StillEntry>(StillEntry{*read.frame, path});
    }

    // Asks for the thumbnail and waits for the answer.
    std::optional<QImage> ask(const StillEntryPtr& entry, ThumbnailCall call = standardThumbnailCall())
    {
        // No image can mean a refusal or a missing answer; the flag tells the two apart, and the
        // wait below fails only for the second.
        bool answered = false;
        std::optional<QImage> image;
        thumbnailImage(
            entry,
            [&](std::optional<QImage> got) {
                image = std::move(got);
                answered = true;
            },
            std::move(call));
        EXPECT_TRUE(waitFor([&answered] { return answered; }));
        return image;
    }

    // Returns the first line of each message that begins with the given text, in log order. The
    // log covers the whole test, so tests with several rounds take the last match or compare
    // counts.
    std::vector<std::string> lines(const std::string& start) const
    {
        std::vector<std::string> found;
        for (const LogEntry& entry : m_log.entries()) {
            // An error line carries its error below the first line.
            if (entry.message.rfind(start, 0) == 0) {
                found.push_back(entry.message.substr(0, entry.message.find('\n')));
            }
        }
        return found;
    }
};

ReferenceFrame rgbaFrame(qrw_rocl_pixfmt_e format, std::int64_t width, std::int64_t height)
{
    ReferenceFrame frame;
    frame.width = width;
    frame.height = height;
    frame.format = format;
    frame.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // The byte count must fit the format, or the frame would be refused as too short: 64x36 in
    // rgb_888 takes 6912 bytes, 320x180 in rgba_8888 takes 230400.
    const std::int64_t bytesPerPixel = format == qrw_rocl_pixfmt_rgb_888 ? 3 : 4;
    frame.bytes.assign(static_cast<std::size_t>(width * height * bytesPerPixel), 0x80);
    return frame;
}

TEST_F(StillThumbnailTest, FirstDisplayRendersShowsAndWritesBack)
{
    struct Case {
        ReferenceFrame frame;
        const char* tail;
    };
    // Both frames are 16:9, so they fill the same 160x90 thumbnail; one is scaled down from full
    // HD UYVY and the other from a small RGBA frame.
    const Case cases[] = {
        {twoColourUyvy(1920, 1080), " (1920x1080 qrw_rocl_pixfmt_e.qrw_rocl_pixfmt_uyvy_422)"},
        {rgbaFrame(qrw_rocl_pixfmt_rgba_8888, 320, 180), " (320x180 qrw_rocl_pixfmt_e.qrw_rocl_pixfmt_rgba_8888)"},
    };
    for (const Case& c : cases) {
        const StillEntryPtr entry = filed(c.frame);
        // Makes sure the file starts without a thumbnail, so the one found later must come from
        // the write-back.
        ASSERT_FALSE(entry->frame.thumbnail);
        const std::optional<QImage> image = ask(entry);
        ASSERT_TRUE(image) << c.tail;
        EXPECT_EQ(image->size(), QSize(160, 90));
        EXPECT_EQ(lines("Updated reference frame at ").back(),
                  "Updated reference frame at " + entry->path.toStdString() + c.tail);

        const StillEntryPtr again = reread(entry->path);
        ASSERT_TRUE(again->frame.thumbnail) << c.tail;
        // 160 * 90 pixels at four bytes each.
        EXPECT_EQ(again->frame.thumbnail->size(), 57'600u);
        // This image only refers to the vector's bytes, so the reread entry has to outlive it. 640
        // is the row length, 160 * 4.
        const QImage stored(again->frame.thumbnail->data(), 160, 90, 640, QImage::Format_RGBA8888);
        // Converted first, because images in different pixel formats would not compare equal even
        // with the same colours.
        EXPECT_EQ(stored, image->convertToFormat(QImage::Format_RGBA8888));
        EXPECT_EQ(reporter().transactions().back().name, "Render Thumbnail");
        EXPECT_EQ(reporter().transactions().back().root->status, SpanStatus::ok);
        EXPECT_EQ(reporter().transactions().back().root->data["frame"]["width"], c.frame.width);

        // The next display decodes the stored pixels: nothing is rendered or logged.
        std::atomic<int> calls{0};
        const std::size_t logged = m_log.entries().size();
        // This call counts and fails, so an unwanted render would show both in the count and as a
        // missing image.
        const std::optional<QImage> decoded = ask(again, [&calls](auto...) {
            ++calls;
            return qrw_rocl_res_error;
        });
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, *image);
        EXPECT_EQ(calls.load(), 0);
        EXPECT_EQ(m_log.entries().size(), logged);
    }
}

TEST_F(StillThumbnailTest, FormatsWithoutCpuDecodeGetNone)
{
    // Earlier tests of the suite may have left transactions behind, so only the difference counts:
    // an unsupported format must not even start one.
    const std::size_t transactions = reporter().transactions().size();
    const StillEntryPtr entry = filed(rgbaFrame(qrw_rocl_pixfmt_rgb_888, 64, 36));
    EXPECT_FALSE(ask(entry));
    EXPECT_EQ(reporter().transactions().size(), transactions);
    EXPECT_TRUE(lines("Updated reference frame at ").empty());
    EXPECT_FALSE(reread(entry->path)->frame.thumbnail);
}

TEST_F(StillThumbnailTest, FailedRenderGivesNoneAndLeavesTheFile)
{
    const StillEntryPtr entry = filed(twoColourUyvy(64, 36));
    // The injected result stands for a renderer failure after the frame was loaded, so a
    // transaction exists and must end with an error status.
    EXPECT_FALSE(ask(entry, [](auto...) { return qrw_rocl_res_invalid_parameters; }));
    EXPECT_EQ(reporter().transactions().back().root->status, SpanStatus::internalError);
    EXPECT_FALSE(reread(entry->path)->frame.thumbnail);
}

TEST_F(StillThumbnailTest, StillDeletedDuringTheRenderStaysDeleted)
{
    const StillEntryPtr entry = filed(twoColourUyvy(1920, 1080));
    const QString path = entry->path;
    // The file is removed from inside the render call, after the frame was read and before the
    // write-back, and the real render then goes on. The user still gets the image, but the
    // write-back must not create the file again.
    const std::optional<QImage> image = ask(entry, [path](auto... args) {
        QFile::remove(path);
        return standardThumbnailCall()(args...);
    });
    EXPECT_TRUE(image);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(lines("Failed to update reference frame at "),
              std::vector<std::string>{"Failed to update reference frame at " + path.toStdString()});
}

TEST_F(StillThumbnailTest, WrongSizedThumbnailIsRenderedAnewAndShortFramesAreRefusedWithTheirLine)
{
    ReferenceFrame wrongThumbnail = twoColourUyvy(64, 36);
    // 100 bytes cannot be a 160x90 RGBA image, so the stored thumbnail counts as absent and is
    // replaced by one of full size.
    wrongThumbnail.thumbnail = std::vector<std::uint8_t>(100, 0);
    const StillEntryPtr rendered = filed(wrongThumbnail);
    EXPECT_TRUE(ask(rendered));
    EXPECT_EQ(reread(rendered->path)->frame.thumbnail->size(), 57'600u);

    ReferenceFrame shortFrame = twoColourUyvy(64, 36);
    // A 64x36 UYVY frame needs 64 * 36 * 2 = 4608 bytes. With only 10 the still must be refused
    // before the render call, which would read beyond the buffer.
    shortFrame.bytes.resize(10);
    const StillEntryPtr refused = filed(shortFrame);
    std::atomic<int> calls{0};
    EXPECT_FALSE(ask(refused, [&calls](auto...) {
        ++calls;
        return qrw_rocl_res_ok;
    }));
    EXPECT_EQ(calls.load(), 0) << "nothing reads past the frame's bytes";
    EXPECT_THAT(lines("Failed to render the thumbnail of " + refused->path.toStdString()),
                ::testing::ElementsAre(HasSubstr("Still holds 10 bytes, expected at least 4608")));
}

TEST_F(StillThumbnailTest, WithoutExchangeTheThumbnailIsShownAndTheFileLeftAlone)
{
    const StillEntryPtr entry = filed(twoColourUyvy(64, 36));
    // Installed after the still was filed, so only the thumbnail's write-back meets a file system
    // without the exchange.
    const ScopedFileSystemCalls share(withoutRenameFlags(EINVAL, EPERM));
    EXPECT_TRUE(ask(entry));
    EXPECT_FALSE(reread(entry->path)->frame.thumbnail);
    // Leaving the file alone is an expected outcome here, so it has its own log line and is not
    // reported as a failed update.
    EXPECT_EQ(lines("Kept the thumbnail of ").size(), 1u);
    EXPECT_TRUE(lines("Failed to update reference frame at ").empty());
}

// A write-back that fails at any step names the system's reason, and the
// still keeps its content.
TEST_F(StillThumbnailTest, FailedWriteBackNamesTheSystemsReason)
{
    for (const FileCall call :
         {FileCall::open, FileCall::write, FileCall::flush, FileCall::close, FileCall::renameWithFlags}) {
        SCOPED_TRACE(fileCallName(call));
        const StillEntryPtr entry = filed(twoColourUyvy(64, 36));
        // The log spans all rounds of the loop, so the count is taken per path before the fault
        // and must grow by exactly one.
        const std::size_t before = lines("Failed to update reference frame at " + entry->path.toStdString()).size();
        {
            // The fault covers only the request. Filing the still before it and rereading the file
            // after it use the normal calls.
            const ScopedFileSystemCalls full(failingCall(call, ENOSPC));
            EXPECT_TRUE(ask(entry));
        }
        const std::vector<std::string> failed =
            lines("Failed to update reference frame at " + entry->path.toStdString());
        ASSERT_EQ(failed.size(), before + 1);
        EXPECT_THAT(failed.back(), HasSubstr("No space left on device"));
        EXPECT_FALSE(reread(entry->path)->frame.thumbnail);
        QFile::remove(entry->path);
    }
}

// A listed still holds no frame: each worker reads it from the file.
TEST_F(StillThumbnailTest, WorkersReadTheFrameFromTheFile)
{
    const ReferenceFrame frame = twoColourUyvy(64, 36);
    const StillEntryPtr entry = filed(frame);
    EXPECT_TRUE(entry->frame.bytes.empty());
    EXPECT_EQ(loadStillFrame(*entry).frame->bytes, frame.bytes);
    // Reports success without touching the pixels, so an ok result below shows only that the
    // worker found its frame and reached the render call.
    const auto passes = [](auto...) { return qrw_rocl_res_ok; };
    EXPECT_EQ(renderThumbnailInWorker(*loadStillFrame(*entry).frame, passes).result, qrw_rocl_res_ok);
    EXPECT_EQ(renderStillInWorker(StillRenderJob{entry}, passes).result, qrw_rocl_res_ok);
    // Takes the loaded frame, because renderStillFile does the reading itself and passes the frame
    // on.
    const auto thumbnail = [&](const ReferenceFrame& loaded) { return renderThumbnailInWorker(loaded, passes); };
    EXPECT_EQ(renderStillFile(*entry, "Cannot read it", thumbnail).result, qrw_rocl_res_ok);

    QFile::remove(entry->path);
    EXPECT_THAT(renderStillInWorker(StillRenderJob{entry}, passes).error.value_or(""), HasSubstr("the file is gone"));
    const ThumbnailOutput unread = renderStillFile(*entry, "Cannot read it", thumbnail);
    // The injected call would have returned ok, so this error can come only from the failed read.
    // Its text puts the caller's wording before the reason.
    EXPECT_EQ(unread.result, qrw_rocl_res_error);
    EXPECT_THAT(unread.error.value_or(""), AllOf(StartsWith("Cannot read it: "), HasSubstr("the file is gone")));
}

// Native memory that runs out after `allocationsLeft` buffers.
std::atomic<int> allocationsLeft{0};
std::uint8_t* allocateUntilExhausted(std::size_t bytes)
{
    // The value before the decrement decides: starting from 1, the first call gets a buffer, and
    // the second sees 0 and gets null. The count then goes below zero, so later calls are refused
    // too.
    return allocationsLeft-- > 0 ? allocateNativeBuffer(bytes) : nullptr;
}

TEST_F(StillThumbnailTest, WorkersOutOfMemoryGiveTheirFailureResult)
{
    // This entry carries its frame bytes, so no file has to exist at the path and memory is the
    // only thing that can fail.
    const auto entry = std::make_shared<const StillEntry>(StillEntry{twoColourUyvy(64, 36), "/none"});
    const auto neverCalled = [](auto...) -> qrw_rocl_result_e {
        ADD_FAILURE() << "rendered without memory";
        return qrw_rocl_res_ok;
    };
    // The buffers field picks which allocation fails. With 0 the thumbnail's source copy already
    // fails; with 1 that succeeds and the output pixels fail; with 5 the still render fails at its
    // sixth buffer.
    const struct {
        const char* name;
        int buffers; // the worker allocates one more
        std::function<std::optional<std::string>()> run;
    } cases[] = {
        {"thumbnail source", 0,
         [&] { return renderThumbnailInWorker(entry->frame, neverCalled, allocateUntilExhausted).error; }},
        {"thumbnail pixels", 1,
         [&] { return renderThumbnailInWorker(entry->frame, neverCalled, allocateUntilExhausted).error; }},
        {"export pixels", 1,
         [&] { return convertFrameToRgba(entry->frame, neverCalled, allocateUntilExhausted).error; }},
        {"still image", 5,
         [&] { return renderStillInWorker(StillRenderJob{entry}, neverCalled, allocateUntilExhausted).error; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the previous run has used the count up.
        allocationsLeft = c.buffers;
        EXPECT_THAT(c.run().value_or(""), HasSubstr("Not enough memory"));
    }
}

} // namespace
} // namespace qrw::test
