/*
 * Wraps buffer creation and queue commands so that each step reports a plain cl_int. Transfers,
 * fills, copies and kernel runs are only enqueued: each starts after the events in `wait` and
 * signals `done`, which is how callers chain them. makeStaging is the exception and blocks until
 * its mapping is ready.
 */
#include "render_commands.h"

namespace qrw::renderer {

namespace {

cl_int createBuffer(const cl::Context& context, cl_mem_flags flags, size_t bytes, void* host, cl::Buffer& out)
{
    // Emptied first, so after a failure the caller holds no buffer from an earlier call.
    out = cl::Buffer();
    cl_int err = CL_SUCCESS;
    cl::Buffer made(context, flags, bytes, host, &err);
    // A null handle reported as success is turned into an error, so success means a usable buffer.
    if (err == CL_SUCCESS && made() == nullptr) {
        err = CL_OUT_OF_RESOURCES;
    }
    if (err == CL_SUCCESS) {
        out = std::move(made);
    }
    return err;
}

} // namespace

cl_int RenderCommands::makeBuffer(const cl::Context& context, cl_mem_flags flags, size_t bytes, cl::Buffer& out)
{
    return createBuffer(context, flags, bytes, nullptr, out);
}

// The buffer works on `host` itself, which must stay allocated for as long as the buffer exists.
cl_int RenderCommands::shareHostMemory(const cl::Context& context, cl_mem_flags flags, size_t bytes, void* host,
                                       cl::Buffer& out)
{
    return createBuffer(context, flags | CL_MEM_USE_HOST_PTR, bytes, host, out);
}

cl_int RenderCommands::makeStaging(const cl::Context& context, cl::CommandQueue& queue, size_t bytes,
                                   StagingBuffer& out)
{
    out = StagingBuffer();
    cl::Buffer buffer;
    cl_int err = createBuffer(context, CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, bytes, nullptr, buffer);
    if (err != CL_SUCCESS) {
        return err;
    }
    cl::Event mapped;
    // Not blocking: the pointer comes back at once, but the memory may be used only after `mapped`
    // completes.
    void* host = queue.enqueueMapBuffer(buffer, CL_FALSE, CL_MAP_READ | CL_MAP_WRITE, 0, bytes, nullptr, &mapped, &err);
    if (err != CL_SUCCESS || host == nullptr) {
        return err != CL_SUCCESS ? err : CL_MAP_FAILURE;
    }
    StagingBuffer made(std::move(buffer), queue, host, bytes);
    // The map is flushed and its own event waited on, whatever the driver's
    // finish would say.
    err = queue.flush();
    if (err == CL_SUCCESS) {
        err = mapped.wait();
    }
    if (err == CL_SUCCESS) {
        const cl_int done = status(mapped);
        // A negative status is the command's own error code; a positive one, such as CL_RUNNING,
        // means the map has not completed and becomes CL_MAP_FAILURE.
        err = done == CL_COMPLETE ? CL_SUCCESS : (done < 0 ? done : CL_MAP_FAILURE);
    }
    if (err == CL_SUCCESS) {
        out = std::move(made);
    }
    return err;
}

// Returns before the data is read, so `from` must stay valid and unchanged until `done` completes.
cl_int RenderCommands::write(cl::CommandQueue& queue, const cl::Buffer& to, size_t bytes, const void* from,
                             const Events& wait, cl::Event* done)
{
    return queue.enqueueWriteBuffer(to, CL_FALSE, 0, bytes, from, &wait, done);
}

cl_int RenderCommands::fillZero(cl::CommandQueue& queue, const cl::Buffer& buffer, size_t bytes, const Events& wait,
                                cl::Event* done)
{
    // The pattern is 4 bytes wide, so `bytes` must be a multiple of 4 or OpenCL refuses the
    // command.
    return queue.enqueueFillBuffer(buffer, cl_uint{0}, 0, bytes, &wait, done);
}

cl_int RenderCommands::run(cl::CommandQueue& queue, const cl::Kernel& kernel, const cl::NDRange& global,
                           const cl::NDRange& local, const Events& wait, cl::Event* done)
{
    return queue.enqueueNDRangeKernel(kernel, cl::NullRange, global, local, &wait, done);
}

cl_int RenderCommands::copy(cl::CommandQueue& queue, const cl::Buffer& from, const cl::Buffer& to, size_t bytes,
                            const Events& wait, cl::Event* done)
{
    return queue.enqueueCopyBuffer(from, to, 0, 0, bytes, &wait, done);
}

// `to` must stay allocated, and its content counts only once `done` completes.
cl_int RenderCommands::read(cl::CommandQueue& queue, const cl::Buffer& from, size_t bytes, void* to, const Events& wait,
                            cl::Event* done)
{
    return queue.enqueueReadBuffer(from, CL_FALSE, 0, bytes, to, &wait, done);
}

cl_int RenderCommands::readAt(cl::CommandQueue& queue, const cl::Buffer& from, size_t offset, size_t bytes, void* to,
                              const Events& wait, cl::Event* done)
{
    return queue.enqueueReadBuffer(from, CL_FALSE, offset, bytes, to, &wait, done);
}

cl_int RenderCommands::flush(cl::CommandQueue& queue)
{
    return queue.flush();
}

cl_int RenderCommands::finish(cl::CommandQueue& queue)
{
    return queue.finish();
}

cl_int RenderCommands::wait(const Events& events)
{
    // clWaitForEvents rejects an empty list with an error, while here having nothing to wait for
    // is success.
    return events.empty() ? CL_SUCCESS : cl::WaitForEvents(events);
}

cl_int RenderCommands::status(const cl::Event& event)
{
    cl_int status = CL_COMPLETE;
    const cl_int err = event.getInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, &status);
    // One value carries both outcomes: zero is complete, positive is still pending, and negative
    // is a failed command or a failed query.
    return err != CL_SUCCESS ? err : status;
}

} // namespace qrw::renderer
