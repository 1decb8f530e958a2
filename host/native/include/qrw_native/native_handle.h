#pragma once

#include <utility>

namespace qrw {

// One native handle (a library, an NDI finder, receiver or frame) with what
// frees it; the free runs once, when the handle goes or is reset. Move-only.
// `Release` is a callable `void(T)`; it may carry what the free needs (the
// library or the receiver a frame came from). `T{}` is the empty handle and
// is never freed.
template <typename T, typename Release>
class NativeHandle {
public:
    NativeHandle() = default;
    NativeHandle(T handle, Release release) : m_handle(handle), m_release(std::move(release)) {}
    ~NativeHandle() { reset(); }

    NativeHandle(NativeHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, T{})), m_release(std::move(other.m_release))
    {}
    NativeHandle& operator=(NativeHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, T{});
            m_release = std::move(other.m_release);
        }
        return *this;
    }
    NativeHandle(const NativeHandle&) = delete;
    NativeHandle& operator=(const NativeHandle&) = delete;

    T get() const { return m_handle; }
    explicit operator bool() const { return m_handle != T{}; }

    // Frees the handle now; afterwards it is empty.
    void reset()
    {
        if (m_handle != T{}) {
            m_release(std::exchange(m_handle, T{}));
        }
    }
    // Gives the handle up without freeing it.
    T release() { return std::exchange(m_handle, T{}); }

private:
    T m_handle{};
    Release m_release{};
};

} // namespace qrw
