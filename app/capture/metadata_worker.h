#pragma once

#include "capture_api.h"
#include "worker.h"

#include <ndi_abi.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qrw {

// One metadata frame of the source: its text and its timecode (100 ns).
struct NdiMetadataMessage {
    std::string text;
    std::int64_t timecode = 0;

    WorkerMessage toMessage() const;
    static std::optional<NdiMetadataMessage> fromMessage(const WorkerMessage& message);
    // "[dd.MM.yyyy-HH:mm]: " and the text, in local time.
    std::string toString() const;
};

struct MetadataWorkerStart {
    SendPort replyPort;
    NDIlib_recv_instance_t receiver = nullptr;
};

// "end" sets `ended`; everything else is ignored.
void metadataWorkerControl(bool& ended, const WorkerMessage& message);

// Captures only metadata frames on the receiver the video worker connected.
// Malformed UTF-8 ends the worker, with the frame freed first.
void metadataWorkerMain(WorkerContext& context, const MetadataWorkerStart& start, const CaptureApi& api);

// True for well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

} // namespace qrw
