#include "render_executor.h"

#include "log_messages.h"
#include "render_commands.h"
#include "render_pipeline.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qrw::renderer {

namespace {

// Collects the first enqueue failure; once one failed nothing more is enqueued.
class Enqueuer {
public:
    bool failed() const { return m_failed; }

    // Runs one enqueue unless an earlier one failed; on failure logs the
    // OpenCL error and the command's message.
    template <typename Enqueue>
    void operator()(fmt::format_string<int32_t> message, int line, Enqueue&& enqueue)
    {
        attempt(line, enqueue, [&](cl_int err) { return formatWithCode(message, err); });
    }

    // The same, for a message made by `message(error)`.
    template <typename Enqueue, typename Message>
    void attempt(int line, Enqueue&& enqueue, Message&& message)
    {
        if (m_failed) {
            return;
        }
        const cl_int err = enqueue();
        if (err != CL_SUCCESS) {
            m_failed = true;
            logClError(err, line);
            logErrorMessage(message(err));
        }
    }

private:
    bool m_failed = false;
};

std::vector<cl::Event> join(std::initializer_list<const cl::Event*> events, const std::vector<cl::Event>& more = {})
{
    std::vector<cl::Event> out;
    for (const cl::Event* e : events) {
        if ((*e)() != nullptr) {
            out.push_back(*e);
        }
    }
    for (const cl::Event& e : more) {
        out.push_back(e);
    }
    return out;
}

size_t largestDivisorAtMost(size_t n, size_t limit)
{
    for (size_t d = std::min(n, limit); d > 1; --d) {
        if (n % d == 0) {
            return d;
        }
    }
    return 1;
}

// create_false_color gets groups of whole stretches of a few rows that
// divide its global size exactly; sizes too awkward for such a group leave
// the choice to the device. Its CPU shape shares one table of the 256 luma
// codes among many groups of any size.
cl::NDRange falseColorGroup(const cl::NDRange& global, size_t kernelLimit, const std::array<size_t, 3>& extent)
{
    constexpr size_t rowItems = 256;
    constexpr size_t groupItems = 1024;
    const size_t limit = std::min(groupItems, kernelLimit);
    const size_t across = largestDivisorAtMost(global[0], std::min({rowItems, limit, extent[0]}));
    const size_t down = largestDivisorAtMost(global[1], std::min(extent[1], std::max<size_t>(1, limit / across)));
    if (across * down < rowItems) {
        return cl::NullRange;
    }
    return cl::NDRange(across, down);
}

// The read-backs' messages, in renderImages order.
constexpr const char* kReadBackNames[kRenderImageCount] = {
    "rgba",          "false color",   "wf luma",   "wf rgb",    "wf rgb parade",
    "wf rgb blacks", "wf yuv parade", "sc vector", "sc chroma", "sc diamond"};

// One enqueued command of a render: its event and its name for the log.
struct IssuedCommand {
    const cl::Event* event;
    std::string name;
};

// The commands that were enqueued (those with an event), in enqueue order.
// The looks, scope accumulations and reads that were enqueued are the first
// of those the plan asks for.
std::vector<IssuedCommand> issuedCommands(const RenderPlan& plan, const cl::Event& written,
                                          const cl::Event (&filled)[kAccumulatorCount], const cl::Event& converted,
                                          const cl::Event& copied, const std::vector<cl::Event>& lookEvents,
                                          const cl::Event& falseColored, const cl::Event& accumulated,
                                          const cl::Event& waveforms, const std::vector<cl::Event>& scopeEvents,
                                          const cl::Event& scopes, const std::vector<cl::Event>& reads)
{
    static constexpr const char* accumulatorNames[kAccumulatorCount] = {"wfAccA", "wfAccB", "uvAcc", "xyzAcc",
                                                                        "diamondAcc"};
    std::vector<IssuedCommand> out;
    const auto add = [&](const cl::Event& event, std::string name) {
        if (event() != nullptr) {
            out.push_back({&event, std::move(name)});
        }
    };
    const auto addEach = [&](const std::vector<cl::Event>& events, const std::vector<std::string>& names) {
        for (size_t i = 0; i < events.size() && i < names.size(); ++i) {
            add(events[i], names[i]);
        }
    };
    add(written, "write to src buffer");
    for (size_t i = 0; i < kAccumulatorCount; ++i) {
        add(filled[i], fmt::format("fill of {}", accumulatorNames[i]));
    }
    add(converted, "convert kernel");
    add(copied, "copy of RGBA data to composite buffer");
    std::vector<std::string> looks;
    for (const auto& [asked, name] :
         {std::pair{plan.lut, "apply LUT kernel"}, std::pair{plan.peaking, "apply focus peaking kernel"},
          std::pair{plan.zebra, "apply zebra kernel"}}) {
        if (asked) {
            looks.emplace_back(name);
        }
    }
    addEach(lookEvents, looks);
    add(falseColored, "create false color kernel");
    add(accumulated, "accumulate waveforms kernel");
    add(waveforms, "create waveform images kernel");
    static constexpr const char* scopeNames[3] = {"accumulate uv scope kernel", "accumulate xyz scope kernel",
                                                  "accumulate dia scope kernel"};
    std::vector<std::string> accumulations;
    for (size_t i = 0; i < plan.squareScopes.size(); ++i) {
        if (plan.squareScopes[i]) {
            accumulations.emplace_back(scopeNames[i]);
        }
    }
    addEach(scopeEvents, accumulations);
    add(scopes, "create scopes kernel");
    std::vector<std::string> readNames;
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        if (plan.readBacks[i]) {
            readNames.push_back(fmt::format("read from {} buffer", kReadBackNames[i]));
        }
    }
    addEach(reads, readNames);
    return out;
}

} // namespace

size_t roundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

cl::NDRange tiledRange(size_t across, size_t down)
{
    return cl::NDRange(roundUp(across, kTileAcross), roundUp(down, kTileDown));
}

cl::NDRange convertRange(uint32_t w, uint32_t h)
{
    return cl::NDRange(roundUp(static_cast<size_t>(uint64_t{w} * h), kLineGroupItems));
}

uint32_t executeRenderPlan(RendererInstance& in, const RenderPlan& plan, const PlanTargets& t, const DstPointers& dst,
                           RenderStageClock& clock)
{
    const uint32_t w = t.width;
    const uint32_t h = t.height;
    const uint64_t pixels = uint64_t{w} * h;
    cl::CommandQueue& kq = in.m_queueKernels;
    cl::CommandQueue& tq = in.m_queueTransfer;
    RenderCommands& commands = *in.m_commands;
    const std::vector<cl::Event> none;
    Enqueuer enqueue;

    cl::Event written;
    enqueue("Error writing to src buffer: {}", __LINE__,
            [&] { return commands.write(tq, t.source, static_cast<size_t>(t.frameBytes), t.frame, none, &written); });
    cl::Event filled[kAccumulatorCount];
    const uint64_t accumulatorBytes[kAccumulatorCount] = {kWaveformAccumulatorBytes, kWaveformAccumulatorBytes,
                                                          kScopeAccumulatorBytes, kScopeAccumulatorBytes,
                                                          kScopeAccumulatorBytes};
    // A device or kernel that cannot hold the waveform kernels' group gets
    // no waveform command at all (no driver is left to judge a group it
    // cannot run), but every other image of the frame is still made; a
    // render that wanted a waveform then answers so, and the instance says
    // why once.
    if (!plan.waveforms && !in.m_waveformGroupReported) {
        in.m_waveformGroupReported = true;
        const bool accumulateFits = in.fitsGroup(KernelId::accumulateWaveforms, cl::NDRange(1, kWaveformGroupRows));
        logClError(CL_INVALID_WORK_GROUP_SIZE, __LINE__);
        logErrorMessage(
            accumulateFits
                ? formatWithCode("Error executing create waveform images kernel: {}", CL_INVALID_WORK_GROUP_SIZE)
                : formatWithCode("Error executing accumulate waveforms kernel: {}", CL_INVALID_WORK_GROUP_SIZE));
    }
    // The images of accumulators left uncleared are made from stale counts
    // but never read back.
    for (size_t i = 0; i < kAccumulatorCount; ++i) {
        if (!plan.clears[i]) {
            continue;
        }
        enqueue("Error filling buffer: {}", __LINE__, [&] {
            return commands.fillZero(tq, *t.accumulators[i], static_cast<size_t>(accumulatorBytes[i]), {}, &filled[i]);
        });
    }

    // Drivers may hold a queue's commands until it is flushed: each queue is
    // flushed before the other queue's commands wait on what it holds.
    const auto flushTransfers = [&](int line) {
        enqueue("Error flushing the transfer queue: {}", line, [&] { return commands.flush(tq); });
    };
    const auto flushKernels = [&](int line) {
        enqueue("Error flushing the kernel queue: {}", line, [&] { return commands.flush(kq); });
    };
    flushTransfers(__LINE__);

    cl::Event converted;
    enqueue("Error executing kernel convert kernel: {}", __LINE__, [&] {
        const std::vector<cl::Event> wait = join({&written});
        return commands.run(kq, t.convert->kernel, convertRange(w, h), cl::NullRange, wait, &converted);
    });
    flushKernels(__LINE__);
    cl::Event copied;
    if (plan.copyToComposite) {
        enqueue("Error copying RGBA data to composite buffer: {}", __LINE__, [&] {
            const std::vector<cl::Event> wait = join({&converted});
            return commands.copy(tq, t.rgba, t.composite, static_cast<size_t>(pixels * 4), wait, &copied);
        });
        flushTransfers(__LINE__);
    }

    const cl::NDRange frameRange = tiledRange(w, h);
    std::vector<cl::Event> lookEvents;
    const auto look = [&](fmt::format_string<int32_t> message, int line, cl::Kernel& kernel) {
        enqueue(message, line, [&] {
            const std::vector<cl::Event> wait = join({&copied}, lookEvents);
            cl::Event done;
            const cl_int err = commands.run(kq, kernel, frameRange, cl::NullRange, wait, &done);
            if (err == CL_SUCCESS) {
                lookEvents.push_back(done);
            }
            return err;
        });
    };
    if (plan.lut) {
        look("Error executing apply LUT kernel: {}", __LINE__, t.applyLut->kernel);
    }
    if (plan.peaking) {
        look("Error executing apply focus peaking kernel: {}", __LINE__, t.applyPeaking->kernel);
    }
    if (plan.zebra) {
        look("Error executing apply zebra kernel: {}", __LINE__, t.applyZebra->kernel);
    }

    cl::Event falseColored;
    enqueue("Error executing create false color kernel: {}", __LINE__, [&] {
        const std::vector<cl::Event> wait = join({&converted});
        return commands.run(kq, t.falseColor->kernel, frameRange,
                            falseColorGroup(frameRange, t.falseColor->maxGroupItems, in.m_maxGroupExtent), wait,
                            &falseColored);
    });
    cl::Event accumulated;
    cl::Event waveforms;
    if (plan.waveforms) {
        const cl::NDRange waveformGroup(1, kWaveformGroupRows);
        enqueue("Error executing accumulate waveforms kernel: {}", __LINE__, [&] {
            const std::vector<cl::Event> wait = join({&converted, &filled[0], &filled[1]});
            const cl::NDRange global(std::max<size_t>(w, kWaveformWidth), roundUp(h, kWaveformGroupRows));
            return commands.run(kq, t.accumulateWaveforms->kernel, global, waveformGroup, wait, &accumulated);
        });
        enqueue("Error executing create waveform images kernel: {}", __LINE__, [&] {
            const std::vector<cl::Event> wait = join({&accumulated});
            return commands.run(kq, t.createWaveforms->kernel, cl::NDRange(kWaveformWidth, kWaveformHeight),
                                waveformGroup, wait, &waveforms);
        });
    }

    std::vector<cl::Event> scopeEvents;
    const cl::NDRange scopeRange = tiledRange(std::max<size_t>(w, kScopeSize), std::max<size_t>(h, kScopeSize));
    const auto scope = [&](fmt::format_string<int32_t> message, int line, size_t which) {
        enqueue(message, line, [&] {
            const std::vector<cl::Event> wait =
                join({&converted, &filled[static_cast<size_t>(Accumulator::vectorscope) + which]});
            cl::Event done;
            const cl_int err =
                commands.run(kq, t.accumulateScopes[which]->kernel, scopeRange, cl::NullRange, wait, &done);
            if (err == CL_SUCCESS) {
                scopeEvents.push_back(done);
            }
            return err;
        });
    };
    if (plan.squareScopes[0]) {
        scope("Error executing accumulate uv scope kernel: {}", __LINE__, 0);
    }
    if (plan.squareScopes[1]) {
        scope("Error executing accumulate xyz scope kernel: {}", __LINE__, 1);
    }
    if (plan.squareScopes[2]) {
        scope("Error executing accumulate dia scope kernel: {}", __LINE__, 2);
    }
    cl::Event scopes;
    enqueue("Error executing create scopes kernel: {}", __LINE__, [&] {
        // It reads all three accumulators, the unrequested ones too: their
        // clears on the transfer queue must be done first.
        const std::vector<cl::Event> wait = join({&filled[2], &filled[3], &filled[4]}, scopeEvents);
        return commands.run(kq, t.createScopes->kernel, cl::NDRange(kScopeSize, kScopeSize), cl::NullRange, wait,
                            &scopes);
    });

    flushKernels(__LINE__);

    std::vector<cl::Event> reads;
    std::array<cl::Event, kRenderImageCount> readOf;
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        if (!plan.readBacks[i]) {
            continue;
        }
        const RenderImage& image = renderImages[i];
        std::vector<cl::Event> wait;
        const cl::Buffer* from = &t.images[i];
        switch (image.kind) {
        case RenderImageKind::picture:
            from = plan.copyToComposite ? &t.composite : &t.rgba;
            wait = plan.copyToComposite ? join({&copied}, lookEvents) : join({&converted});
            break;
        case RenderImageKind::falseColor:
            wait = join({&falseColored});
            break;
        case RenderImageKind::waveform:
            wait = join({&waveforms});
            break;
        case RenderImageKind::squareScope:
            wait = join({&scopes});
            break;
        }
        const auto read = [&] {
            cl::Event done;
            const cl_int err =
                commands.read(tq, *from, static_cast<size_t>(image.bytes(w, h)), dst.*image.member, wait, &done);
            if (err == CL_SUCCESS) {
                reads.push_back(done);
                readOf[i] = done;
            }
            return err;
        };
        enqueue.attempt(__LINE__, read, [&](cl_int err) {
            return formatWithCodeAndName("Error reading from {1} buffer: {0}", err, kReadBackNames[i]);
        });
    }

    if (clock.active()) {
        clock.watch(RenderStage::upload, {written});
        clock.watch(RenderStage::clear, std::vector<cl::Event>(filled, filled + kAccumulatorCount));
        clock.watch(RenderStage::convert, {converted});
        clock.watch(RenderStage::copy, {copied});
        clock.watch(RenderStage::falseColor, {falseColored});
        clock.watch(RenderStage::waveformAccumulate, {accumulated});
        clock.watch(RenderStage::waveformImages, {waveforms});
        clock.watch(RenderStage::scopeAccumulate, scopeEvents);
        clock.watch(RenderStage::scopeImages, {scopes});
    }

    flushTransfers(__LINE__);
    // After a failure the queues may hold commands that were never flushed,
    // and each queue's may wait on the other's: both are flushed before the
    // waits (a failure here shows again in the finish).
    if (enqueue.failed()) {
        commands.flush(tq);
        commands.flush(kq);
    }
    if (t.readBacksEnqueued) {
        t.readBacksEnqueued(readOf);
    }

    // Both queues are finished, then every command's event is waited on: a
    // finish may return early (Mesa 22.3's rusticl after a flush), and only
    // once every command has ended does nothing read src_data or write a
    // caller's buffer, whatever happened above, and no kernel is left running
    // (PoCL builds a kernel's group code when it first runs, and a process
    // that ends meanwhile crashes in that build).
    const cl_int kernelsFinished = commands.finish(kq);
    const cl_int transfersFinished = commands.finish(tq);
    const std::vector<IssuedCommand> issued =
        issuedCommands(plan, written, filled, converted, copied, lookEvents, falseColored, accumulated, waveforms,
                       scopeEvents, scopes, reads);
    // Each event on its own, so that one that failed cuts no other wait short.
    const IssuedCommand* unfinished = nullptr;
    cl_int unfinishedCode = CL_SUCCESS;
    for (const IssuedCommand& command : issued) {
        const cl_int waited = commands.wait({*command.event});
        const cl_int status = commands.status(*command.event);
        if (unfinished == nullptr && (status != CL_COMPLETE || waited != CL_SUCCESS)) {
            unfinished = &command;
            unfinishedCode = status != CL_COMPLETE ? status : waited;
        }
    }
    clock.finish();
    if (enqueue.failed()) {
        return qrw_rocl_res_cl_error;
    }
    // A command that was enqueued can still fail on the device.
    const auto failedOnDevice = [&](fmt::format_string<int32_t> message, int line, cl_int err) {
        logClError(err, line);
        logErrorMessage(formatWithCode(message, err));
        return qrw_rocl_res_cl_error;
    };
    if (kernelsFinished != CL_SUCCESS) {
        return failedOnDevice("Error finishing the kernel queue: {}", __LINE__, kernelsFinished);
    }
    if (transfersFinished != CL_SUCCESS) {
        return failedOnDevice("Error finishing the transfer queue: {}", __LINE__, transfersFinished);
    }
    // Not complete after its wait (still queued, submitted or running, or
    // failed): its memory cannot be handed back as done.
    if (unfinished != nullptr) {
        logCommandStatus(unfinishedCode, __LINE__);
        logErrorMessage(
            formatWithCodeAndName("Error executing render command {1}: {0}", unfinishedCode, unfinished->name));
        return qrw_rocl_res_cl_error;
    }
    return plan.refusesWaveforms ? qrw_rocl_res_waveforms_not_supported : qrw_rocl_res_ok;
}

} // namespace qrw::renderer
