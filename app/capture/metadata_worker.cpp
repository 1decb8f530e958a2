/*
 * Captures NDI metadata on a worker, checks each frame and hands its text to the UI side. The loop
 * first drains the control messages, then waits for a frame, copies and frees it, and posts the
 * result to the mailbox. Refused frames and the error, status and max frame types go out as log
 * messages instead.
 */
#include "metadata_worker.h"
#include "local_time.h"

#include "end_capture.h"
#include "metadata_mailbox.h"
#include "ndi_enums.h"
#include "video_worker.h"

#include <fmt/format.h>
#include <qrw_native/native_handle.h>

#include <chrono>
#include <ctime>

namespace qrw {

namespace {
// Also bounds how long a stop or an end message can go unnoticed while no frame comes.
constexpr std::uint32_t kCaptureTimeoutMs = 200;

std::string localText(std::int64_t micros, const char* pattern)
{
    // Division truncates towards zero, so a negative remainder takes one more off: -1 microsecond
    // belongs to second -1, not 0.
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000 - (micros % 1'000'000 < 0 ? 1 : 0));
    const std::tm local = localTimeOf(seconds);
    char text[64] = {};
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}
} // namespace

std::string NdiMetadataMessage::toString() const
{
    // NDI timecodes count 100 ns units, ten to the microsecond.
    const std::int64_t micros = timecode / 10;
    return fmt::format("[{}-{}]: {}", localText(micros, "%d.%m.%Y"), localText(micros, "%H:%M"), text);
}

void metadataWorkerControl(bool& ended, const WorkerMessage& message)
{
    if (message.objectOf<EndCapture>() != nullptr) {
        ended = true;
    }
}

// Reads each lead byte for the sequence length and its first bits, then adds six bits per
// continuation byte. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC. A lone continuation
// byte or a lead from F8 up is refused.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        // Keeps the loop below from reading past the end when the text stops inside a sequence.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, values past the Unicode range and surrogates. C0 80 decodes to
        // 0, below the 0x80 that two bytes must reach.
        if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

MetadataFrameRead readMetadataFrame(const NDIlib_metadata_frame_t& frame)
{
    // An empty frame is no error: it gives a message with empty text and the frame's timecode.
    if (frame.p_data == nullptr || frame.length <= 0) {
        return {NdiMetadataMessage{{}, frame.timecode}, {}};
    }
    // Checked before the copy, so an oversized frame costs no allocation.
    if (frame.length > kMaxMetadataFrameBytes) {
        return {std::nullopt, "metadata frame of " + std::to_string(frame.length) + " bytes refused: larger than "
                                  + std::to_string(kMaxMetadataFrameBytes) + " bytes"};
    }
    std::string text(frame.p_data, static_cast<std::size_t>(frame.length));
    if (!isValidUtf8(text)) {
        return {std::nullopt, "metadata frame refused: its text is not valid UTF-8"};
    }
    return {NdiMetadataMessage{std::move(text), frame.timecode}, {}};
}

namespace {

struct FreeMetadataFrame {
    const CaptureApi* api = nullptr;
    NDIlib_recv_instance_t receiver = nullptr;
    void operator()(NDIlib_metadata_frame_t* frame) const { api->freeMetadata(receiver, frame); }
};

} // namespace

void metadataWorkerMain(WorkerContext& context, const MetadataWorkerStart& start, const CaptureApi& api)
{
    bool ended = false;
    // Sent first, so the other side has a port on which to send EndCapture.
    start.replyPort.send(WorkerMessage::port(context.inbox()));
    NDIlib_metadata_frame_t frame{};
    while (!ended && !context.stopRequested()) {
        // An end read here still lets one more capture run before the outer condition sees it.
        while (std::optional<WorkerMessage> message = context.tryReceive()) {
            metadataWorkerControl(ended, *message);
        }
        frame = NDIlib_metadata_frame_t{};
        const std::uint32_t type = api.captureMetadata(start.receiver, &frame, kCaptureTimeoutMs);
        switch (frameTypeFromValue(type)) {
        case NDIlib_frame_type_metadata: {
            // Freed also when the read throws.
            NativeHandle<NDIlib_metadata_frame_t*, FreeMetadataFrame> captured(&frame,
                                                                               FreeMetadataFrame{&api, start.receiver});
            MetadataFrameRead read = readMetadataFrame(frame);
            // The read has copied the text, so the frame can be freed before the message is
            // posted.
            captured.reset();
            if (!read.message) {
                start.replyPort.send(workerLog("error", std::move(read.error)));
            } else if (start.mailbox->post(std::move(*read.message))) {
                // Sent only when the mailbox was empty; an earlier notice covers messages that
                // join others still waiting.
                start.replyPort.send(WorkerMessage::text(kMetadataWaiting));
            }
            break;
        }
        case NDIlib_frame_type_error:
            start.replyPort.send(workerLog("info", "Received error frame."));
            break;
        case NDIlib_frame_type_status_change:
            start.replyPort.send(workerLog("info", "Received status frame."));
            break;
        case NDIlib_frame_type_max:
            start.replyPort.send(workerLog("info", "Received max frame."));
            break;
        default:
            break;
        }
    }
}

} // namespace qrw
