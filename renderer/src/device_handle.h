/*
 * Ties a device reference to an object's lifetime: construction from a device retains, destruction
 * or reset() releases, and a move hands the reference over without touching the count. An empty
 * handle has a null device and releases nothing.
 */
#pragma once

// One retained reference on an OpenCL device, released when it goes.
// Move-only; retainCopy() takes a second reference.

#include "device_queries.h"

namespace qrw::renderer {

class DeviceHandle {
public:
    DeviceHandle() = default;
    // Takes a new reference on `device`.
    DeviceHandle(DeviceQueries& queries, cl_device_id device) : m_queries(&queries), m_device(device)
    {
        if (m_device != nullptr) {
            m_queries->retain(m_device);
        }
    }
    ~DeviceHandle() { reset(); }

    DeviceHandle(DeviceHandle&& other) noexcept : m_queries(other.m_queries), m_device(other.m_device)
    {
        // Emptying the source makes its destructor skip the release, so the one reference is
        // released once.
        other.m_device = nullptr;
    }
    DeviceHandle& operator=(DeviceHandle&& other) noexcept
    {
        // Without this test a self-move would release the device and leave the handle empty.
        if (this != &other) {
            reset();
            m_queries = other.m_queries;
            m_device = other.m_device;
            other.m_device = nullptr;
        }
        return *this;
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    DeviceHandle retainCopy() const
    {
        return m_device != nullptr ? DeviceHandle(*m_queries, m_device) : DeviceHandle();
    }
    cl_device_id get() const { return m_device; }
    explicit operator bool() const { return m_device != nullptr; }

    void reset()
    {
        if (m_device != nullptr) {
            m_queries->release(m_device);
            m_device = nullptr;
        }
    }

private:
    // Borrowed, not owned: the queries object must outlive each non-empty handle, whose release
    // calls it.
    DeviceQueries* m_queries = nullptr;
    cl_device_id m_device = nullptr;
};

} // namespace qrw::renderer
