#pragma once

#include "app_settings.h"
#include "native_buffer.h"
#include "selected_still_state.h"
#include "still_buffers.h"
#include "still_render_params.h"

#include <qrw_renderer_opencl.h>

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qrw {

// What one still render reads at its start, each once.
struct StillRenderInputs {
    StillMaskRect maskRect;
    bool maskActive = false;
    StillSize liveSize;
    AppSettings settings;
};

// One render of one still with everything it needs, copied into its worker.
struct StillRenderJob {
    StillEntryPtr entry;
    qrw_rocl_colorspace_e colorSpace = qrw_rocl_colorspace_none;
    MaskParams mask{};
    PeakingParams peaking{};
    ZebraParams zebra{};
};

StillRenderJob stillRenderJob(StillEntryPtr entry, const StillRenderInputs& inputs);

// The ten images of a still render in DstPointers order, with the result.
struct StillRenderOutput {
    qrw_rocl_result_e result = qrw_rocl_res_error;
    // Why there is no answer: the still cannot be rendered, memory ran out or
    // the render raised.
    std::optional<std::string> error;
    std::array<NativeBuffer, 10> images;
};

using StillRenderCall = std::function<qrw_rocl_result_e(const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers,
                                                        qrw_rocl_colorspace_e, MaskParams, PeakingParams, ZebraParams)>;

// The worker body: a copy of the raw frame, the ten destinations, one render.
StillRenderOutput renderStillInWorker(const StillRenderJob& job, const StillRenderCall& render,
                                      NativeAllocate allocate = allocateNativeBuffer);

// Renders the selected still on renderer instance 1 with the live render
// parameters into the ten still slots (the slot above each live one). At most
// one render runs and one waits: a request while one waits joins it, and the
// waiting one reads its parameters when it starts, so a burst of changes ends
// in one render of the last parameters. A render that fails leaves the slots
// with their previous images; one that left out only images the device
// cannot make shows the rest, and those slots keep their previous images.
// UI thread only; the renders run in one-shot workers.
class StillRenderer {
public:
    using SlotUpdate = std::function<void(int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height)>;
    using InputsReader = std::function<StillRenderInputs()>;
    // The still that was rendered and handed to the slots, or null.
    using Done = std::function<void(const StillEntryPtr& rendered)>;

    StillRenderer(SelectedStillState& selection, StillRenderCall render, SlotUpdate slotUpdate, InputsReader inputs);
    ~StillRenderer();
    StillRenderer(const StillRenderer&) = delete;
    StillRenderer& operator=(const StillRenderer&) = delete;

    // Renderer instance 1, the texture slots, the mask, source and settings holders.
    static StillRenderer& instance();

    // Renders the selected still; nothing to do (done with null) without one.
    void renderSelected(Done done = {});

    SelectedStillState& selection() { return m_selection; }
    int rendersStarted() const { return m_started; }
    bool busy() const { return m_running; }

private:
    void start(std::vector<Done> dones);
    void finish(const StillEntryPtr& entry, StillRenderOutput output, std::vector<Done> dones);

    SelectedStillState& m_selection;
    StillRenderCall m_render;
    SlotUpdate m_slots;
    InputsReader m_inputs;
    std::unique_ptr<QObject> m_context;
    bool m_running = false;
    std::optional<std::vector<StillRenderer::Done>> m_waiting;
    int m_started = 0;
    // The images the device cannot make were named once.
    bool m_refusedImagesSaid = false;
};

// Selects the still and turns the overlay on once this still's render has
// reached the slots (not when it failed).
void selectStill(StillRenderer& renderer, StillEntryPtr entry);
void selectStill(StillEntryPtr entry);
// Clears the selection and turns the overlay off; the slots keep their images.
void clearStillSelection();

} // namespace qrw
