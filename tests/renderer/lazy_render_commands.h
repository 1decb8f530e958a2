#pragma once

// Render commands that behave like a driver that submits a queue's commands
// only when the queue is flushed (GPU drivers and Mesa's rusticl do): each
// command waits on its queue's gate, a user event that the queue's next
// flush or finish opens. Where such a driver would never finish, the gates
// are opened so that the test goes on, and the fault is kept for the test
// to fail on: a command or a host wait that depends on another queue's
// commands before that queue was flushed. Every call goes on to the
// commands it wraps.

#include "render_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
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

    // Commands that no flush has submitted yet; they are submitted now.
    int releaseHeld()
    {
        const int held = static_cast<int>(
            std::count_if(m_records.begin(), m_records.end(), [](const Record& r) { return !r.gate->open; }));
        openEveryGate();
        return held;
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
    cl_int flush(cl::CommandQueue& q) override
    {
        open(q());
        return m_inner->flush(q);
    }
    // A finish submits its own queue's commands, but no other queue's.
    cl_int finish(cl::CommandQueue& q) override
    {
        forgetCompleted();
        std::vector<const Record*> finished;
        for (const Record& r : m_records) {
            if (r.queue == q())
                finished.push_back(&r);
        }
        hostWait(finished, q(), "a finish");
        open(q());
        const cl_int err = m_inner->finish(q);
        m_records.erase(
            std::remove_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.queue == q(); }),
            m_records.end());
        return err;
    }
    cl_int status(const cl::Event& event) override { return m_inner->status(event); }

private:
    struct Gate {
        cl::UserEvent event;
        bool open = false;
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
            if (r != nullptr && r->queue != q() && !r->gate->open) {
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
    void hostWait(const std::vector<const Record*>& waited, cl_command_queue submitted, const char* what)
    {
        std::vector<const Record*> todo = waited;
        std::vector<const Record*> seen;
        while (!todo.empty()) {
            const Record* r = todo.back();
            todo.pop_back();
            if (std::find(seen.begin(), seen.end(), r) != seen.end())
                continue;
            seen.push_back(r);
            if (!r->gate->open && r->queue != submitted) {
                m_faults.push_back(fmt::format("{} waits for ever on {}, held by the other queue", what, r->what));
                openEveryGate();
                return;
            }
            for (const cl::Event& e : r->waits) {
                if (const Record* before = find(e()))
                    todo.push_back(before);
            }
        }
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

    void open(cl_command_queue q)
    {
        const auto at = m_gates.find(q);
        if (at == m_gates.end())
            return;
        at->second->open = true;
        at->second->event.setStatus(CL_COMPLETE);
        m_gates.erase(at);
    }

    // Also flushes each queue, so that a driver that itself submits lazily
    // (Mesa's rusticl) runs what was held rather than hang the test.
    void openEveryGate()
    {
        while (!m_gates.empty()) {
            const cl_command_queue q = m_gates.begin()->first;
            open(q);
            clFlush(q);
        }
    }

    std::unique_ptr<RenderCommands> m_inner;
    std::map<cl_command_queue, std::shared_ptr<Gate>> m_gates; // the gate of each queue's unflushed commands
    std::vector<Record> m_records;
    std::vector<std::string> m_faults;
};

} // namespace qrw::renderer::testing
