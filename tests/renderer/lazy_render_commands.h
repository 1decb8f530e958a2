#pragma once

// Render commands that behave like a driver that submits a queue's commands
// only when the queue is flushed (GPU drivers and Mesa's rusticl do): each
// command waits on its queue's gate, a user event. A flush submits the
// gate's commands, yet they run only once the host waits for an event, or
// a finish that finds none of its queue's commands submitted by a flush
// waits for them: after a flush a finish returns at once, as rusticl's
// does, so a render that trusts a finish hands back memory that is still to
// be written (unfinished() names those commands). Where such a driver would
// never finish, the gates are opened so that the test goes on, and the
// fault is kept for the test to fail on: a command or a host wait that
// depends on another queue's commands before that queue was flushed. Every
// call goes on to the commands it wraps. Oclgrind runs a queue to its end in
// clFlush, and would wait there for ever on a closed gate: on it a flush
// lets its commands run at once, so no finish can return early.

#include "render_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qrw::renderer::testing {

class LazyRenderCommands : public RenderCommands {
public:
    explicit LazyRenderCommands(std::unique_ptr<RenderCommands> inner) : m_inner(std::move(inner)) {}
    ~LazyRenderCommands() override { openEveryGate(); }

    RenderCommands& inner() { return *m_inner; }

    // The faults found since the last call.
    std::vector<std::string> takeFaults() { return std::exchange(m_faults, {}); }

    // Whether a finish can return early here (not on Oclgrind).
    static bool finishesEarly(const cl::CommandQueue& q) { return !flushRunsTheQueue(q()); }

    // Commands that no flush has submitted yet. Every held command runs now,
    // and has ended when this returns.
    int releaseHeld()
    {
        const int held = static_cast<int>(
            std::count_if(m_records.begin(), m_records.end(), [](const Record& r) { return !r.gate->submitted; }));
        openEveryGate();
        for (const Record& r : m_records)
            r.event.wait();
        m_records.clear();
        return held;
    }

    // The commands that have not ended yet.
    std::vector<std::string> unfinished()
    {
        forgetCompleted();
        std::vector<std::string> names;
        for (const Record& r : m_records)
            names.push_back(r.what);
        return names;
    }

    cl_int makeBuffer(const cl::Context& context, cl_mem_flags flags, size_t bytes, cl::Buffer& out) override
    {
        return m_inner->makeBuffer(context, flags, bytes, out);
    }
    cl_int shareHostMemory(const cl::Context& context, cl_mem_flags flags, size_t bytes, void* host,
                           cl::Buffer& out) override
    {
        return m_inner->shareHostMemory(context, flags, bytes, host, out);
    }
    // Mapped and waited on at once, so never held.
    cl_int makeStaging(const cl::Context& context, cl::CommandQueue& q, size_t bytes, StagingBuffer& out) override
    {
        return m_inner->makeStaging(context, q, bytes, out);
    }
    cl_int write(cl::CommandQueue& q, const cl::Buffer& to, size_t bytes, const void* from, const Events& wait,
                 cl::Event* done) override
    {
        return hold(q, "a write", wait, done,
                    [&](const Events& gated, cl::Event* e) { return m_inner->write(q, to, bytes, from, gated, e); });
    }
    cl_int fillZero(cl::CommandQueue& q, const cl::Buffer& b, size_t bytes, const Events& wait,
                    cl::Event* done) override
    {
        return hold(q, "a fill", wait, done,
                    [&](const Events& gated, cl::Event* e) { return m_inner->fillZero(q, b, bytes, gated, e); });
    }
    cl_int run(cl::CommandQueue& q, const cl::Kernel& k, const cl::NDRange& global, const cl::NDRange& local,
               const Events& wait, cl::Event* done) override
    {
        return hold(q, k.getInfo<CL_KERNEL_FUNCTION_NAME>().c_str(), wait, done,
                    [&](const Events& gated, cl::Event* e) { return m_inner->run(q, k, global, local, gated, e); });
    }
    cl_int copy(cl::CommandQueue& q, const cl::Buffer& from, const cl::Buffer& to, size_t bytes, const Events& wait,
                cl::Event* done) override
    {
        return hold(q, "a copy", wait, done,
                    [&](const Events& gated, cl::Event* e) { return m_inner->copy(q, from, to, bytes, gated, e); });
    }
    cl_int read(cl::CommandQueue& q, const cl::Buffer& from, size_t bytes, void* to, const Events& wait,
                cl::Event* done) override
    {
        return hold(q, "a read", wait, done,
                    [&](const Events& gated, cl::Event* e) { return m_inner->read(q, from, bytes, to, gated, e); });
    }
    cl_int readAt(cl::CommandQueue& q, const cl::Buffer& from, size_t offset, size_t bytes, void* to,
                  const Events& wait, cl::Event* done) override
    {
        return hold(q, "a pixel read", wait, done, [&](const Events& gated, cl::Event* e) {
            return m_inner->readAt(q, from, offset, bytes, to, gated, e);
        });
    }
    cl_int flush(cl::CommandQueue& q) override
    {
        submit(q());
        return m_inner->flush(q);
    }
    // A finish submits its own queue's commands, but no other queue's. It
    // returns at once where a flush submitted some of them.
    cl_int finish(cl::CommandQueue& q) override
    {
        forgetCompleted();
        std::vector<const Record*> finished;
        for (const Record& r : m_records) {
            if (r.queue == q())
                finished.push_back(&r);
        }
        hostWait(finished, q(), "a finish");
        const bool flushedBefore = std::any_of(finished.begin(), finished.end(),
                                               [](const Record* r) { return r->gate->submitted && !r->gate->open; });
        submit(q());
        if (flushedBefore) {
            return CL_SUCCESS;
        }
        runSubmitted();
        const cl_int err = m_inner->finish(q);
        m_records.erase(
            std::remove_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.queue == q(); }),
            m_records.end());
        return err;
    }
    // A host wait submits nothing: what it waits for must have been flushed.
    // Only the queues of the commands it waits for, and of those they wait
    // for, run their submitted commands: others stay held a while longer.
    cl_int wait(const Events& events) override
    {
        std::vector<const Record*> waited;
        for (const cl::Event& e : events) {
            if (const Record* r = find(e()))
                waited.push_back(r);
        }
        std::vector<cl_command_queue> queues;
        for (const Record* r : hostWait(waited, nullptr, "a wait"))
            queues.push_back(r->queue);
        runSubmitted(queues);
        return m_inner->wait(events);
    }
    cl_int status(const cl::Event& event) override { return m_inner->status(event); }

private:
    struct Gate {
        cl::UserEvent event;
        bool submitted = false; // by a flush or a finish of its queue
        bool open = false;      // its commands may run
    };
    struct Record {
        cl::Event event;
        cl_command_queue queue;
        std::shared_ptr<Gate> gate;
        Events waits;
        std::string what;
    };

    template <typename Call>
    cl_int hold(cl::CommandQueue& q, const std::string& what, const Events& wait, cl::Event* done, Call&& call)
    {
        for (const cl::Event& e : wait) {
            const Record* r = find(e());
            if (r != nullptr && r->queue != q() && !r->gate->submitted) {
                m_faults.push_back(
                    fmt::format("{} waits on {} of the other queue, which was not flushed", what, r->what));
            }
        }
        std::shared_ptr<Gate>& gate = m_gates[q()];
        if (!gate) {
            gate = std::make_shared<Gate>();
            gate->event = cl::UserEvent(q.getInfo<CL_QUEUE_CONTEXT>());
        }
        Events gated = wait;
        gated.push_back(gate->event);
        cl::Event made;
        const cl_int err = call(gated, &made);
        if (err == CL_SUCCESS) {
            m_records.push_back({made, q(), gate, wait, what});
            if (done != nullptr)
                *done = made;
        }
        return err;
    }

    const Record* find(cl_event e) const
    {
        for (const Record& r : m_records) {
            if (r.event() == e)
                return &r;
        }
        return nullptr;
    }

    // A host wait for `waited` that submits `submitted` (a queue or none)
    // never ends if they depend on a command no flush submitted elsewhere.
    // Answers the commands it waits for, those before them included.
    std::vector<const Record*> hostWait(const std::vector<const Record*>& waited, cl_command_queue submitted,
                                        const char* what)
    {
        std::vector<const Record*> todo = waited;
        std::vector<const Record*> seen;
        while (!todo.empty()) {
            const Record* r = todo.back();
            todo.pop_back();
            if (std::find(seen.begin(), seen.end(), r) != seen.end())
                continue;
            seen.push_back(r);
            if (!r->gate->submitted && r->queue != submitted) {
                m_faults.push_back(fmt::format("{} waits for ever on {}, held by a queue not flushed", what, r->what));
                openEveryGate();
                return seen;
            }
            for (const cl::Event& e : r->waits) {
                if (const Record* before = find(e()))
                    todo.push_back(before);
            }
        }
        return seen;
    }

    // Commands that completed can hold nothing up.
    void forgetCompleted()
    {
        m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                       [](const Record& r) {
                                           cl_int status = CL_QUEUED;
                                           r.event.getInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, &status);
                                           return status == CL_COMPLETE || status < 0;
                                       }),
                        m_records.end());
    }

    // The queue's commands so far are submitted; later ones get a new gate.
    void submit(cl_command_queue q)
    {
        const auto at = m_gates.find(q);
        if (at == m_gates.end())
            return;
        at->second->submitted = true;
        m_submitted.push_back({q, at->second});
        m_gates.erase(at);
        if (flushRunsTheQueue(q))
            runSubmitted(std::vector<cl_command_queue>{q});
    }

    static bool flushRunsTheQueue(cl_command_queue q)
    {
        cl_device_id device = nullptr;
        cl_platform_id platform = nullptr;
        char name[64] = {};
        return clGetCommandQueueInfo(q, CL_QUEUE_DEVICE, sizeof device, &device, nullptr) == CL_SUCCESS
               && clGetDeviceInfo(device, CL_DEVICE_PLATFORM, sizeof platform, &platform, nullptr) == CL_SUCCESS
               && clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof name - 1, name, nullptr) == CL_SUCCESS
               && std::string_view(name).find("Oclgrind") != std::string_view::npos;
    }

    // The submitted commands run (of `queues` only, when given). Each queue
    // is flushed too, so that a driver that itself submits lazily (Mesa's
    // rusticl) runs what was held rather than hang the test.
    void runSubmitted(const std::optional<std::vector<cl_command_queue>>& queues = std::nullopt)
    {
        const auto run = [&](const std::pair<cl_command_queue, std::shared_ptr<Gate>>& submitted) {
            if (queues && std::find(queues->begin(), queues->end(), submitted.first) == queues->end())
                return false;
            submitted.second->open = true;
            submitted.second->event.setStatus(CL_COMPLETE);
            clFlush(submitted.first);
            return true;
        };
        m_submitted.erase(std::remove_if(m_submitted.begin(), m_submitted.end(), run), m_submitted.end());
    }

    void openEveryGate()
    {
        while (!m_gates.empty())
            submit(m_gates.begin()->first);
        runSubmitted();
    }

    std::unique_ptr<RenderCommands> m_inner;
    std::map<cl_command_queue, std::shared_ptr<Gate>> m_gates; // the gate of each queue's unflushed commands
    std::vector<std::pair<cl_command_queue, std::shared_ptr<Gate>>> m_submitted; // submitted, not yet running
    std::vector<Record> m_records;
    std::vector<std::string> m_faults;
};

} // namespace qrw::renderer::testing
