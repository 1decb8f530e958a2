#pragma once

#include "native_buffer.h"
#include "selected_still_state.h"
#include "still_buffers.h"
#include "user_file_write.h"

#include <qrw_renderer_opencl.h>

#include <QImage>

#include <functional>
#include <optional>
#include <string>

namespace qrw {

// The CPU thumbnail renderer's call: source, its size, destination, its size,
// pixel format, colour space.
using ThumbnailCall = std::function<qrw_rocl_result_e(const std::uint8_t*, FrameSize, std::uint8_t*, FrameSize,
                                                      qrw_rocl_pixfmt_e, qrw_rocl_colorspace_e)>;

// RenderThumbnail of the renderer library.
ThumbnailCall standardThumbnailCall();

// The 57,600 stored bytes as a 160 x 90 image; none for any other length.
std::optional<QImage> decodeThumbnail(const std::vector<std::uint8_t>& pixels);

struct ThumbnailOutput {
    NativeBuffer pixels;
    qrw_rocl_result_e result = qrw_rocl_res_error;
    // Why there is no answer: the frame cannot be rendered, memory ran out or
    // the call raised.
    std::optional<std::string> error;
};

// The whole frame scaled to `outputSize` RGBA through `call`; shared by the
// thumbnail and the export workers.
ThumbnailOutput renderFrameToRgba(const ReferenceFrame& frame, FrameSize outputSize, const ThumbnailCall& call,
                                  NativeAllocate allocate);

// The worker body: the whole frame scaled to 160 x 90 RGBA (colour space by
// frame size).
ThumbnailOutput renderThumbnailInWorker(const ReferenceFrame& frame, const ThumbnailCall& call,
                                        NativeAllocate allocate = allocateNativeBuffer);

// The still's frame read from its file and handed to `render`; a file that
// cannot be read answers "<unreadable>: <why>" instead. Worker thread.
ThumbnailOutput renderStillFile(const StillEntry& entry, const std::string& unreadable,
                                const std::function<ThumbnailOutput(const ReferenceFrame&)>& render);

using ThumbnailDone = std::function<void(std::optional<QImage>)>;

// The still's thumbnail: none for a format the thumbnail renderer does not
// take; the stored one decoded; otherwise (also for a stored one of the
// wrong size) rendered, shown and written back.
// `done` is always called, on the UI thread; a view that is gone by then
// drops the image itself.
void thumbnailImage(const StillEntryPtr& entry, ThumbnailDone done, ThumbnailCall call = standardThumbnailCall());

// Renders the thumbnail in a worker and writes it back into the file; none
// when the render fails.
void renderThumbnail(const StillEntryPtr& entry, ThumbnailDone done, ThumbnailCall call = standardThumbnailCall());

// How a write-back ended: written, the file had vanished, the file system
// cannot replace it in one step (skipped), or failed (error).
struct StillRewrite {
    userFileWrite::Rewrite outcome = userFileWrite::Rewrite::vanished;
    std::optional<std::string> error;
};

// Writes `thumbnail` into the entry's still file in a worker (the frame read
// back from the file, not held meanwhile) and logs the outcome. A vanished
// file stays deleted. Where the file cannot be exchanged, the write-back is
// skipped: the thumbnail is a cache and is rendered again at the next display.
void rewriteReferenceFrameFile(const StillEntryPtr& entry, std::vector<std::uint8_t> thumbnail,
                               std::function<void(const StillRewrite&)> done);

} // namespace qrw
