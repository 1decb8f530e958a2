#pragma once

#include "capture_api.h"
#include "worker.h"

#include <ndi_abi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qrw {

// One metadata frame of the source: its text and its timecode (100 ns).
struct NdiMetadataMessage {
    std::string text;
    std::int64_t timecode = 0;

    // "[dd.MM.yyyy-HH:mm]: " and the text, in local time.
    std::string toString() const;
};

class MetadataMailbox;

// The most a single metadata frame may hold; a larger one is refused.
inline constexpr std::int64_t kMaxMetadataFrameBytes = 1 << 20;

// The message that tells the UI thread the mailbox has messages to take.
inline constexpr const char* kMetadataWaiting = "metadataWaiting";

struct MetadataWorkerStart {
    SendPort replyPort;
    NDIlib_recv_instance_t receiver = nullptr;
    // Where the metadata messages go; the UI thread is woken through replyPort.
    std::shared_ptr<MetadataMailbox> mailbox;
};

// One received metadata frame as a message, or why it is refused: more
// than kMaxMetadataFrameBytes, or text that is not well-formed UTF-8.
struct MetadataFrameRead {
    std::optional<NdiMetadataMessage> message;
    std::string error;
};
MetadataFrameRead readMetadataFrame(const NDIlib_metadata_frame_t& frame);

// An EndCapture sets `ended`; everything else is ignored.
void metadataWorkerControl(bool& ended, const WorkerMessage& message);

// Captures only metadata frames on the receiver the video worker connected.
// Each frame is freed before it is judged; a refused one is named in an
// error line and the worker goes on.
void metadataWorkerMain(WorkerContext& context, const MetadataWorkerStart& start, const CaptureApi& api);

// True for well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

} // namespace qrw
