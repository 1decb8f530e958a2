#pragma once

// The OpenCL calls a render and a pixel read make: frame-buffer creation, the
// enqueues, the flushes, the finishes, the waits on events and the commands'
// execution status. They reach the device only through this, so a test can
// make any one call fail and see how the render reports it; the library
// itself only uses this default.
//
// Called on the rendering thread under the instance's frame lock.

#include "renderer_instance.h"
#include "staging_buffer.h"

#include <vector>

namespace qrw::renderer {

class RenderCommands {
public:
    using Events = std::vector<cl::Event>;

    virtual ~RenderCommands() = default;

    // `out` is the new buffer, or none when the call fails.
    virtual cl_int makeBuffer(const cl::Context& context, cl_mem_flags flags, size_t bytes, cl::Buffer& out);
    // A buffer over the caller's `host` memory (CL_MEM_USE_HOST_PTR is added
    // to `flags`); `out` as for makeBuffer.
    virtual cl_int shareHostMemory(const cl::Context& context, cl_mem_flags flags, size_t bytes, void* host,
                                   cl::Buffer& out);
    // Staging memory of `bytes`, mapped on `queue` and waited on; `out` is
    // none when the call fails.
    virtual cl_int makeStaging(const cl::Context& context, cl::CommandQueue& queue, size_t bytes, StagingBuffer& out);
    virtual cl_int write(cl::CommandQueue& queue, const cl::Buffer& to, size_t bytes, const void* from,
                         const Events& wait, cl::Event* done);
    virtual cl_int fillZero(cl::CommandQueue& queue, const cl::Buffer& buffer, size_t bytes, const Events& wait,
                            cl::Event* done);
    virtual cl_int run(cl::CommandQueue& queue, const cl::Kernel& kernel, const cl::NDRange& global,
                       const cl::NDRange& local, const Events& wait, cl::Event* done);
    virtual cl_int copy(cl::CommandQueue& queue, const cl::Buffer& from, const cl::Buffer& to, size_t bytes,
                        const Events& wait, cl::Event* done);
    virtual cl_int read(cl::CommandQueue& queue, const cl::Buffer& from, size_t bytes, void* to, const Events& wait,
                        cl::Event* done);
    // A read of `bytes` from byte `offset` of `from` (a pixel read).
    virtual cl_int readAt(cl::CommandQueue& queue, const cl::Buffer& from, size_t offset, size_t bytes, void* to,
                          const Events& wait, cl::Event* done);
    // Submits what `queue` holds. Drivers may keep enqueued commands until
    // then, so a queue is flushed before a command of the other queue, or a
    // wait on the host, depends on its commands.
    virtual cl_int flush(cl::CommandQueue& queue);
    virtual cl_int finish(cl::CommandQueue& queue);
    // Blocks until the commands of `events` have ended (clWaitForEvents). A
    // finish alone is not trusted for that: Mesa 22.3's rusticl returns from
    // clFinish after a flush while the queue's commands still wait to run.
    virtual cl_int wait(const Events& events);
    // CL_COMPLETE once a command ran, the negative error it ended with, or
    // CL_QUEUED, CL_SUBMITTED or CL_RUNNING while it has not ended.
    virtual cl_int status(const cl::Event& event);
};

} // namespace qrw::renderer
