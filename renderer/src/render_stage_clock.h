#pragma once

// A measuring seam of the render pipeline: when an observer is installed,
// each render reports when its stages completed, in milliseconds after the
// render took its frame lock, on the host's steady clock. The completion
// times come from OpenCL event callbacks on the events the render keeps
// anyway, so the commands, their order and their queues stay as they are.
// For benchmarks that link the core; the library's callers never set it.
//
// Threads: the observer runs on the rendering thread before the render
// returns; installing one is not synchronised with running renders.

#include "renderer_instance.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace qrw::renderer {

enum class RenderStage : std::size_t {
    upload,             // the frame written into `source`
    clear,              // the five accumulator fills
    convert,            // the convert kernel
    copy,               // `rgba` copied to `composite`
    falseColor,         // create_false_color
    waveformAccumulate, // accumulate_waveforms
    waveformImages,     // create_waveform_images
    scopeAccumulate,    // the scope accumulations that ran
    scopeImages,        // create_scope_images
    finished,           // the render's waits done (the last read-back included)
    count
};

using RenderStageTimes = std::array<double, static_cast<std::size_t>(RenderStage::count)>;
using RenderStageObserver = std::function<void(const RenderStageTimes& doneMs)>;

void setRenderStageObserver(RenderStageObserver observer);

// One render's clock: watch() the events of each stage after they were
// enqueued, finish() once the render's waits are done.
class RenderStageClock {
public:
    RenderStageClock();
    RenderStageClock(const RenderStageClock&) = delete;
    RenderStageClock& operator=(const RenderStageClock&) = delete;

    bool active() const { return m_active; }
    void watch(RenderStage stage, const std::vector<cl::Event>& events);
    // Waits for the outstanding callbacks and reports to the observer.
    void finish();

    struct Shared;

private:
    bool m_active = false;
    std::chrono::steady_clock::time_point m_start;
    std::shared_ptr<Shared> m_shared;
};

} // namespace qrw::renderer
