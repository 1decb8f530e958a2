/*
 * Answers a still's thumbnail as an image, decoded from the bytes stored with it or rendered from
 * the full frame in a worker. A render runs as two jobs in a row: the first reads the file and
 * scales the frame, and its completion decodes the pixels and starts the second, which writes them
 * into the file. The caller's callback runs after that second job, so a rendered image arrives
 * once the write-back has ended, well or badly. Both jobs hold the entry through its shared
 * pointer, so it lives on even if the list drops it meanwhile.
 */
#include "still_thumbnails.h"

#include "app_logger.h"
#include "crash_reporter.h"
#include "one_shot_job.h"
#include "pixel_format.h"
#include "renderer_enums.h"
#include "renderer_library.h"
#include "still_file.h"
#include "still_frame_loader.h"

#include <memory>

namespace qrw {

namespace {

// The end of a log line, for instance " (1920x1080 " followed by the format's text and ")".
std::string frameTail(const ReferenceFrame& frame)
{
    return " (" + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " " + enumText(frame.format) + ")";
}

} // namespace

ThumbnailCall standardThumbnailCall()
{
    return [](const std::uint8_t* src, FrameSize srcSize, std::uint8_t* dst, FrameSize dstSize,
              qrw_rocl_pixfmt_e format, qrw_rocl_colorspace_e colorSpace) {
        return RendererLibrary::instance().renderThumbnail(src, srcSize, dst, dstSize, format, colorSpace);
    };
}

std::optional<QImage> decodeThumbnail(const std::vector<std::uint8_t>& pixels)
{
    // The image constructor below takes a bare pointer and trusts the given size, so a shorter
    // vector would be read past its end. The length must be exactly 160 x 90 x 4 = 57,600 bytes.
    if (pixels.size() != ReferenceFrame::kThumbnailBytes) {
        return std::nullopt;
    }
    // The view borrows the vector's memory. Its row length is given outright, 160 x 4 = 640 bytes,
    // so the rows are read as tightly packed.
    const QImage view(pixels.data(), ReferenceFrame::kThumbnailWidth, ReferenceFrame::kThumbnailHeight,
                      ReferenceFrame::kThumbnailWidth * 4, QImage::Format_RGBA8888);
    // A deep copy: the image outlives the bytes it was read from.
    return view.copy();
}

// Failure takes three forms: a frame that cannot be rendered leaves the default error result and
// sets a text, an exception sets both, and a failing code from `call` comes without a text.
// Callers must therefore test `result`, not `error`.
ThumbnailOutput renderFrameToRgba(const ReferenceFrame& frame, FrameSize outputSize, const ThumbnailCall& call,
                                  NativeAllocate allocate)
{
    ThumbnailOutput output;
    if (std::optional<std::string> problem = frame.renderProblem()) {
        output.error = std::move(problem);
        return output;
    }
    const FrameSize sourceSize{static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
    try {
        // Both buffers are made inside the try block, so an allocation that raises becomes an
        // error answer. The source copy is released when the block ends, after the call has
        // returned.
        const NativeBuffer source = copyToStillBuffer(frame.bytes, allocate);
        // The cast makes the whole product run in size_t; 160 x 90 x 4 gives 57,600 bytes.
        output.pixels =
            allocateStillBuffer(static_cast<std::size_t>(outputSize.width) * outputSize.height * 4, allocate);
        output.result =
            call(source.get(), sourceSize, output.pixels.get(), outputSize, frame.format, qrw_rocl_colorspace_none);
    } catch (const std::exception& e) {
        // The destination may already be allocated at this point, so pixels being present does not
        // mean that they were rendered.
        output.result = qrw_rocl_res_error;
        output.error = e.what();
    }
    return output;
}

ThumbnailOutput renderThumbnailInWorker(const ReferenceFrame& frame, const ThumbnailCall& call, NativeAllocate allocate)
{
    return renderFrameToRgba(frame,
                             FrameSize{static_cast<std::uint32_t>(ReferenceFrame::kThumbnailWidth),
                                       static_cast<std::uint32_t>(ReferenceFrame::kThumbnailHeight)},
                             call, allocate);
}

ThumbnailOutput renderStillFile(const StillEntry& entry, const std::string& unreadable,
                                const std::function<ThumbnailOutput(const ReferenceFrame&)>& render)
{
    StillDecodeResult loaded = loadStillFrame(entry);
    if (!loaded.frame) {
        ThumbnailOutput output;
        // A missing frame without an error text means a file that no longer exists, giving for
        // instance "Cannot read it: the file is gone". The result keeps its default, an error.
        output.error = unreadable + ": " + loaded.error.value_or("the file is gone");
        return output;
    }
    return render(*loaded.frame);
}

void thumbnailImage(const StillEntryPtr& entry, ThumbnailDone done, ThumbnailCall call)
{
    // This answer and the stored one below call `done` before the function returns, while a render
    // calls it later. A caller must be ready for both.
    if (!isThumbnailFormat(entry->frame.format)) {
        done(std::nullopt);
        return;
    }
    if (entry->frame.hasValidThumbnail()) {
        done(decodeThumbnail(*entry->frame.thumbnail));
        return;
    }
    renderThumbnail(entry, std::move(done), std::move(call));
}

void renderThumbnail(const StillEntryPtr& entry, ThumbnailDone done, ThumbnailCall call)
{
    const ReferenceFrame& frame = entry->frame;
    // Shared because both completions below need it, and the one that runs last finishes it.
    std::shared_ptr<PerformanceSpan> transaction =
        crashReporter().startTransaction("Render Thumbnail", "render_thumbnail");
    transaction->setData("frame",
                         {{"width", frame.width}, {"height", frame.height}, {"format", enumText(frame.format)}});
    runOneShotJob<ThumbnailOutput>(
        applicationContext(),
        [entry, call = std::move(call)] {
            // The frame is read from the file again because a listed still's entry is read without
            // its frame bytes. Capturing `call` by reference is fine here: the lambda runs before
            // renderStillFile returns.
            return renderStillFile(*entry, "Cannot read it", [&call](const ReferenceFrame& loaded) {
                return renderThumbnailInWorker(loaded, call);
            });
        },
        [entry, transaction, done = std::move(done)](ThumbnailOutput output) {
            if (output.result != qrw_rocl_res_ok) {
                if (output.error) {
                    logError("Failed to render the thumbnail of " + entry->path.toStdString() + ": " + *output.error,
                             LogServices::gfx);
                }
                transaction->finish(SpanStatus::internalError);
                done(std::nullopt);
                return;
            }
            // The worker asked for exactly 160 x 90 RGBA, so the buffer holds this many bytes and
            // the decode below accepts the length.
            const std::vector<std::uint8_t> pixels(output.pixels.get(),
                                                   output.pixels.get() + ReferenceFrame::kThumbnailBytes);
            // Frees the native buffer now, as the copy is all that the decode and the write-back
            // need.
            output.pixels.reset();
            std::optional<QImage> image = decodeThumbnail(pixels);
            // The image is handed on whatever the write-back's outcome; a failed write only marks
            // the span as failed.
            rewriteReferenceFrameFile(entry, pixels, [transaction, image, done](const StillRewrite& rewrite) {
                transaction->finish(rewrite.error ? SpanStatus::internalError : SpanStatus::ok);
                done(image);
            });
        });
}

void rewriteReferenceFrameFile(const StillEntryPtr& entry, std::vector<std::uint8_t> thumbnail,
                               std::function<void(const StillRewrite&)> done)
{
    // The worker's lambda is not mutable, so its captures are const; going through the pointer
    // lets it move the bytes out instead of copying them. They are gone after one run.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::move(thumbnail));
    runOneShotJob<StillRewrite>(
        applicationContext(),
        [entry, pixels] {
            StillRewrite rewrite;
            try {
                // An exception is turned into text so that the completion still runs and can
                // report it. The outcome then keeps its default, `vanished`.
                rewrite.outcome = replaceStillThumbnail(entry->path, std::move(*pixels));
            } catch (const std::exception& e) {
                rewrite.error = e.what();
            }
            return rewrite;
        },
        [entry, done = std::move(done)](StillRewrite rewrite) {
            using userFileWrite::Rewrite;
            const std::string path = entry->path.toStdString();
            // The error must be tested first, since after an exception the outcome is only the
            // default and says nothing about the file.
            if (rewrite.error) {
                logError("Failed to update reference frame at " + path + ": " + *rewrite.error);
            } else if (rewrite.outcome == Rewrite::replaced) {
                logInfo("Updated reference frame at " + path + frameTail(entry->frame));
            } else if (rewrite.outcome == Rewrite::notSupported) {
                logInfo("Kept the thumbnail of " + path
                        + " unsaved: its file system cannot replace a file in one step");
            } else {
                logError("Failed to update reference frame at " + path);
            }
            // An empty callback is allowed, for a caller that needs only the write and its log
            // line.
            if (done) {
                done(rewrite);
            }
        });
}

} // namespace qrw
