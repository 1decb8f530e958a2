#pragma once

#include "capture_sources.h"
#include "handler_list.h"
#include "reference_frame.h"

#include <QString>

#include <functional>
#include <optional>

namespace qrw {

// What a capture talks to; standard() gives the application's.
struct StillCaptureServices {
    using FrameDone = std::function<void(std::optional<ReferenceFrame>)>;

    std::function<std::optional<CaptureSource>()> currentSource;
    // The name of the source whose capture stopped by itself, or none.
    std::function<std::optional<std::string>()> stoppedSource;
    // One frame of the source by its kind; always answers, with none when
    // there is no frame.
    std::function<void(const CaptureSource&, FrameDone)> grab;
    // The selected stills folder, or none.
    std::function<std::optional<QString>()> selectedFolder;
    std::function<QString()> documentsFolder;

    static StillCaptureServices standard();
};

// Where a save ended: the file written, or why it was not.
struct StillSaveResult {
    std::optional<QString> path;
    std::string error;
};

// Writes the still under the stills folder `folderName` (or its date folder)
// in a one-shot worker with a copy of the record, logs "Saved frame at ..."
// or the failure (an error line and notice; the transaction ends with
// internal_error), then calls `done` on the UI thread. Never raises.
void saveReferenceFrame(const ReferenceFrame& frame, const std::optional<QString>& folderName,
                        const QString& documentsFolder, std::function<void(const StillSaveResult&)> done);

// The still capture and its busy flag, which the toolbar's capture button
// shows as a spinner: one frame of the current source becomes a still file
// in the selected stills folder. The flag is set while the frame is grabbed
// and cleared on every way out of the grab. Lives for the application. UI
// thread only.
class StillCaptureState {
public:
    // Without services there is never a source: a capture does nothing.
    StillCaptureState() = default;
    explicit StillCaptureState(StillCaptureServices services);
    static StillCaptureState& instance();

    // Starts capturing the live picture as a still and returns at once;
    // `done` follows once the still is saved or there was nothing to save.
    void captureStill(std::function<void()> done = {});

    bool busy() const { return m_busy; }
    // Notifies on every call.
    void setBusy(bool value);

    HandlerId listen(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void unlisten(HandlerId id) { m_listeners.remove(id); }

private:
    StillCaptureServices m_services;
    bool m_busy = false;
    HandlerList<> m_listeners;
};

} // namespace qrw
