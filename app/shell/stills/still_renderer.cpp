/*
 * Renders the selected still off the UI thread and hands the finished images to the texture slots.
 * A request reads the selection and the live settings into a job, a worker loads the frame and
 * renders into fresh buffers, and the completion step passes these buffers on, answers the
 * callbacks and starts the waiting request if there is one. The running flag and the waiting list
 * are what keep renders from overlapping. Selecting a still goes through the same path, and its
 * callback turns the overlay on only if that still is what was rendered and is still selected.
 */
#include "still_renderer.h"

#include "app_logger.h"
#include "app_settings_notifier.h"
#include "live_road_state.h"
#include "mask_state.h"
#include "one_shot_job.h"
#include "overlay_state.h"
#include "render_images.h"
#include "renderer_enums.h"
#include "renderer_library.h"
#include "renderer_service.h"
#include "still_frame_loader.h"
#include "texture_registry.h"

namespace qrw {

// Collects by value what the worker needs from the live state, so later changes to the settings or
// the mask do not reach a render that has started.
StillRenderJob stillRenderJob(StillEntryPtr entry, const StillRenderInputs& inputs)
{
    StillRenderJob job;
    const StillSize still{entry->frame.width, entry->frame.height};
    const AppSettings& settings = inputs.settings;
    job.colorSpace = static_cast<qrw_rocl_colorspace_e>(settings.colorSpaceOverride);
    // The mask was drawn over the live frame, so it is scaled from that size. Without a live frame
    // the still serves as its own reference and the scale is 1.
    job.mask = stillMaskParams(inputs.maskRect, inputs.maskActive, still, stillReferenceSize(inputs.liveSize, still));
    job.peaking.enabled = settings.peakingEnabled ? 1 : 0;
    job.peaking.edgeDetectionMethod = static_cast<std::int32_t>(settings.edgeDetectionMethod);
    job.peaking.color = stillPeakingColor(std::vector<int>(settings.peakingColor.begin(), settings.peakingColor.end()));
    job.peaking.threshold = static_cast<float>(settings.peakingThreshold);
    job.peaking.gain = static_cast<float>(settings.peakingGain);
    // Zebra is a live aid only.
    job.zebra.enabled = 0;
    job.zebra.threshold = static_cast<float>(settings.zebraThreshold);
    job.entry = std::move(entry);
    return job;
}

StillRenderOutput renderStillInWorker(const StillRenderJob& job, const StillRenderCall& render, NativeAllocate allocate)
{
    StillRenderOutput output;
    // The early returns below leave the result at its initial error value, which makes finish take
    // its failure branch and log the text set here.
    StillDecodeResult loaded = loadStillFrame(*job.entry);
    if (!loaded.frame) {
        output.error =
            "Cannot read " + job.entry->path.toStdString() + ": " + loaded.error.value_or("the file is gone");
        return output;
    }
    const ReferenceFrame& frame = *loaded.frame;
    if (std::optional<std::string> problem = frame.renderProblem()) {
        output.error = std::move(problem);
        return output;
    }
    const FrameSize size{static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
    try {
        // The frame is copied into a buffer from the same allocator as the destinations, and this
        // copy lives only until the try block ends.
        const NativeBuffer input = copyToStillBuffer(frame.bytes, allocate);
        const std::array<std::size_t, 10> sizes = stillImageBytes({frame.width, frame.height});
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            output.images[i] = allocateStillBuffer(sizes[i], allocate);
        }
        auto& images = output.images;
        // These are borrowed pointers: output.images keeps ownership, so the buffers outlive the
        // call and travel back with the output.
        const DstPointers dst{images[0].get(), images[1].get(), images[2].get(), images[3].get(), images[4].get(),
                              images[5].get(), images[6].get(), images[7].get(), images[8].get(), images[9].get()};
        output.result = render(input.get(), size, frame.format, dst, job.colorSpace, job.mask, job.peaking, job.zebra);
    } catch (const std::exception& e) {
        // An exception from an allocation or from the render becomes an ordinary failed output, so
        // the completion step has one way to handle every failure caught here.
        output.result = qrw_rocl_res_error;
        output.error = e.what();
    }
    return output;
}

StillRenderer::StillRenderer(SelectedStillState& selection, StillRenderCall render, SlotUpdate slotUpdate,
                             InputsReader inputs)
    : m_selection(selection),
      m_render(std::move(render)),
      m_slots(std::move(slotUpdate)),
      m_inputs(std::move(inputs)),
      m_context(std::make_unique<QObject>())
{}

StillRenderer::~StillRenderer() = default;

StillRenderer& StillRenderer::instance()
{
    static StillRenderer renderer(
        selectedStillState(),
        [](const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format, DstPointers dst,
           qrw_rocl_colorspace_e colorSpace, MaskParams mask, PeakingParams peaking, ZebraParams zebra) {
            return RendererLibrary::instance().renderPipeline(RendererService::kStillInstance, src, size, format, dst,
                                                              colorSpace, mask, peaking, zebra);
        },
        [](int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height) {
            // The callback owns the buffer it receives, so without a registry to take it the
            // buffer has to be released here.
            if (TextureRegistry* registry = TextureRegistry::instance()) {
                registry->updateFrame(slot, buffer, width, height);
            } else {
                releaseNativeBuffer(buffer);
            }
        },
        [] {
            StillRenderInputs inputs;
            const MaskState& mask = MaskState::instance();
            inputs.maskRect = {mask.rect().left, mask.rect().top, mask.rect().right, mask.rect().bottom};
            inputs.maskActive = mask.active();
            const SourceStats& stats = sourceStatsProvider().read();
            inputs.liveSize = {static_cast<std::int64_t>(stats.width), static_cast<std::int64_t>(stats.height)};
            inputs.settings = appSettingsHolder().state();
            return inputs;
        });
    return renderer;
}

// Starts at once when idle, otherwise joins the one waiting request. Three calls during a render
// lead to a single further render that answers all three callbacks.
void StillRenderer::renderSelected(Done done)
{
    std::vector<Done> dones;
    if (done) {
        dones.push_back(std::move(done));
    }
    if (!m_running) {
        start(std::move(dones));
        return;
    }
    if (!m_waiting) {
        // The list is created even when there is no callback to add: its presence, not its length,
        // is what asks for another render.
        m_waiting.emplace();
    }
    for (Done& each : dones) {
        m_waiting->push_back(std::move(each));
    }
}

void StillRenderer::start(std::vector<Done> dones)
{
    // The selection is read here and not when the request was made, so a request that waited
    // renders whatever is selected by now. With nothing selected the callbacks get null and the
    // renderer stays idle.
    const StillEntryPtr entry = m_selection.read();
    if (!entry) {
        for (const Done& done : dones) {
            done(nullptr);
        }
        return;
    }
    StillRenderJob job = stillRenderJob(entry, m_inputs());
    m_running = true;
    ++m_started;
    // The entry is captured apart from the job, which moves into the worker, because finish needs
    // the frame size and passes the entry to the callbacks.
    runOneShotJob<StillRenderOutput>(
        m_context.get(), [job = std::move(job), render = m_render] { return renderStillInWorker(job, render); },
        [this, entry, dones = std::move(dones)](StillRenderOutput output) mutable {
            finish(entry, std::move(output), std::move(dones));
        });
}

void StillRenderer::finish(const StillEntryPtr& entry, StillRenderOutput output, std::vector<Done> dones)
{
    StillEntryPtr rendered;
    // This result counts as a partial success: the images the device did make are still shown.
    const bool refusedOnly = output.result == qrw_rocl_res_waveforms_not_supported;
    if (output.result == qrw_rocl_res_ok || refusedOnly) {
        const std::int32_t width = static_cast<std::int32_t>(entry->frame.width);
        const std::int32_t height = static_cast<std::int32_t>(entry->frame.height);
        // An image the device cannot make goes back here: its slot keeps its previous image.
        for (const StillSlotImage& image : kStillSlotImages) {
            if (refusedBy(output.result, renderImages[image.index])) {
                continue;
            }
            // Ownership passes to the slot callback with release(). A skipped image stays in
            // output and is freed with it.
            m_slots(image.slot, output.images[image.index].release(), image.frameSized ? width : image.width,
                    image.frameSized ? height : image.height);
        }
        if (refusedOnly && !m_refusedImagesSaid) {
            m_refusedImagesSaid = true;
            logError("Failed to render the still's waveforms: [" + enumText(output.result)
                         + "]: this GPU cannot run them; the still's picture and other scopes are shown",
                     LogServices::gfx);
        }
        rendered = entry;
    } else {
        // What the renderer left in the buffers is never shown: they go back here.
        logError("Failed to render the still: " + output.error.value_or(enumText(output.result)), LogServices::gfx);
    }
    // Still counted as running: a request from a callback waits for its turn.
    for (const Done& done : dones) {
        done(rendered);
    }
    // The flag is cleared and the waiting list emptied before the next start, so requests made
    // during that render gather in a new list.
    m_running = false;
    if (m_waiting) {
        std::vector<Done> next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
}

void selectStill(StillRenderer& renderer, StillEntryPtr entry)
{
    SelectedStillState& selection = renderer.selection();
    selection.replace(entry);
    renderer.renderSelected([entry, &selection](const StillEntryPtr& rendered) {
        // Both checks are needed. If B and then C are selected while A renders, B and C share one
        // render of C, so B's callback receives C and does nothing. A's callback sees that A is no
        // longer selected.
        if (rendered && rendered == entry && selection.read() == entry) {
            OverlayState::instance().setActive(true);
        }
    });
}

void selectStill(StillEntryPtr entry)
{
    selectStill(StillRenderer::instance(), std::move(entry));
}

// A render still under way is not stopped, but its callback finds another selection and leaves the
// overlay off.
void clearStillSelection()
{
    selectedStillState().replace(nullptr);
    OverlayState::instance().setActive(false);
}

SelectedStillState& selectedStillState()
{
    // StillRenderer::instance() calls this while building its renderer, so the state is complete
    // before the renderer that refers to it and is destroyed after it.
    static SelectedStillState state{nullptr};
    return state;
}

} // namespace qrw
