#include "staging_buffer.h"

#include <utility>

namespace qrw::renderer {

StagingBuffer::StagingBuffer(cl::Buffer buffer, cl::CommandQueue queue, void* host, uint64_t bytes)
    : m_buffer(std::move(buffer)), m_queue(std::move(queue)), m_host(static_cast<uint8_t*>(host)), m_bytes(bytes)
{}

StagingBuffer::~StagingBuffer()
{
    release();
}

StagingBuffer::StagingBuffer(StagingBuffer&& other) noexcept
    : m_buffer(std::move(other.m_buffer)),
      m_queue(std::move(other.m_queue)),
      m_host(std::exchange(other.m_host, nullptr)),
      m_bytes(std::exchange(other.m_bytes, 0))
{}

StagingBuffer& StagingBuffer::operator=(StagingBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_buffer = std::move(other.m_buffer);
        m_queue = std::move(other.m_queue);
        m_host = std::exchange(other.m_host, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void StagingBuffer::release()
{
    if (m_host != nullptr && m_buffer() != nullptr && m_queue() != nullptr) {
        // Waited on its event: a finish alone is not trusted to mean done.
        cl::Event unmapped;
        if (m_queue.enqueueUnmapMemObject(m_buffer, m_host, nullptr, &unmapped) == CL_SUCCESS
            && m_queue.flush() == CL_SUCCESS) {
            unmapped.wait();
        }
    }
    m_host = nullptr;
    m_bytes = 0;
    m_buffer = cl::Buffer();
    m_queue = cl::CommandQueue();
}

} // namespace qrw::renderer
