#pragma once

// Render commands that pass through to the device except for the one call a
// test picks, which fails with the code it gives: the n-th buffer creation,
// the n-th buffer over caller memory, the n-th staging buffer, the n-th
// enqueue (writes, fills, kernels, copies and reads counted in the order the
// render issues them), the n-th flush, a queue's finish, the n-th wait on
// events, or the execution status of the n-th enqueued command.

#include "render_commands.h"

#include <optional>

namespace qrw::renderer::testing {

class FailingRenderCommands : public RenderCommands {
public:
    struct Plan {
        std::optional<int> buffer;  // 0-based among buffer creations
        std::optional<int> shared;  // 0-based among buffers over caller memory
        std::optional<int> staging; // 0-based among staging buffers
        std::optional<int> enqueue; // 0-based among enqueues
        std::optional<int> flush;   // 0-based among flushes
        std::optional<int> finish;  // 0 for the first finish, 1 for the second
        std::optional<int> status;  // 0-based among enqueues: its command's status is `code`
        std::optional<int> wait;    // 0-based among waits
        cl_int code = CL_OUT_OF_RESOURCES;
    };

    explicit FailingRenderCommands(Plan plan) : m_plan(plan) {}

    int buffersMade() const { return m_buffers; }
    int sharesAsked() const { return m_shared; }
    int stagingAsked() const { return m_staging; }
    int enqueues() const { return m_enqueues; }

    cl_int makeBuffer(const cl::Context& context, cl_mem_flags flags, size_t bytes, cl::Buffer& out) override
    {
        if (m_plan.buffer == m_buffers++) {
            out = cl::Buffer();
            return m_plan.code;
        }
        return RenderCommands::makeBuffer(context, flags, bytes, out);
    }
    cl_int shareHostMemory(const cl::Context& context, cl_mem_flags flags, size_t bytes, void* host,
                           cl::Buffer& out) override
    {
        if (m_plan.shared == m_shared++) {
            out = cl::Buffer();
            return m_plan.code;
        }
        return RenderCommands::shareHostMemory(context, flags, bytes, host, out);
    }
    cl_int makeStaging(const cl::Context& context, cl::CommandQueue& q, size_t bytes, StagingBuffer& out) override
    {
        if (m_plan.staging == m_staging++) {
            out = StagingBuffer();
            return m_plan.code;
        }
        return RenderCommands::makeStaging(context, q, bytes, out);
    }
    cl_int write(cl::CommandQueue& q, const cl::Buffer& to, size_t bytes, const void* from, const Events& wait,
                 cl::Event* done) override
    {
        return next(done, [&] { return RenderCommands::write(q, to, bytes, from, wait, done); });
    }
    cl_int fillZero(cl::CommandQueue& q, const cl::Buffer& b, size_t bytes, const Events& wait,
                    cl::Event* done) override
    {
        return next(done, [&] { return RenderCommands::fillZero(q, b, bytes, wait, done); });
    }
    cl_int run(cl::CommandQueue& q, const cl::Kernel& k, const cl::NDRange& global, const cl::NDRange& local,
               const Events& wait, cl::Event* done) override
    {
        return next(done, [&] { return RenderCommands::run(q, k, global, local, wait, done); });
    }
    cl_int copy(cl::CommandQueue& q, const cl::Buffer& from, const cl::Buffer& to, size_t bytes, const Events& wait,
                cl::Event* done) override
    {
        return next(done, [&] { return RenderCommands::copy(q, from, to, bytes, wait, done); });
    }
    cl_int read(cl::CommandQueue& q, const cl::Buffer& from, size_t bytes, void* to, const Events& wait,
                cl::Event* done) override
    {
        return next(done, [&] { return RenderCommands::read(q, from, bytes, to, wait, done); });
    }
    cl_int flush(cl::CommandQueue& q) override
    {
        const cl_int err = RenderCommands::flush(q);
        return m_plan.flush == m_flushes++ ? m_plan.code : err;
    }
    cl_int finish(cl::CommandQueue& q) override
    {
        const cl_int err = RenderCommands::finish(q);
        return m_plan.finish == m_finishes++ ? m_plan.code : err;
    }
    cl_int wait(const Events& events) override
    {
        const cl_int err = RenderCommands::wait(events);
        return m_plan.wait == m_waits++ ? m_plan.code : err;
    }
    cl_int status(const cl::Event& event) override
    {
        if (m_failedEvent() != nullptr && event() == m_failedEvent()) {
            return m_plan.code;
        }
        return RenderCommands::status(event);
    }

private:
    template <typename Call>
    cl_int next(cl::Event* done, Call&& call)
    {
        const int n = m_enqueues++;
        if (m_plan.enqueue == n) {
            return m_plan.code;
        }
        const cl_int err = call();
        if (m_plan.status == n && done != nullptr) {
            m_failedEvent = *done;
        }
        return err;
    }

    Plan m_plan;
    int m_buffers = 0;
    int m_shared = 0;
    int m_staging = 0;
    int m_enqueues = 0;
    int m_flushes = 0;
    int m_finishes = 0;
    int m_waits = 0;
    cl::Event m_failedEvent;
};

} // namespace qrw::renderer::testing
