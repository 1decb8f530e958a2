#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace qrw {

// A shared library opened at run time by a path relative to the working
// folder, closed when the object goes. Move-only; lookups are safe from any
// thread.
class NativeLibrary {
public:
    // Raises std::runtime_error naming the path and the loader's reason.
    explicit NativeLibrary(std::string path);
    ~NativeLibrary();
    NativeLibrary(NativeLibrary&& other) noexcept;
    NativeLibrary& operator=(NativeLibrary&& other) noexcept;
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // The export's address; raises std::runtime_error when it is missing.
    void* symbol(const char* name) const;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    void* m_handle = nullptr;
};

// One export bound by name on its first call and kept for every later one.
// First calls may come from several threads at once.
template <typename Fn>
class LazySymbol {
public:
    explicit LazySymbol(const char* name) : m_name(name) {}

    Fn get(const NativeLibrary& library)
    {
        Fn fn = m_address.load(std::memory_order_acquire);
        if (fn != nullptr) {
            return fn;
        }
        const std::lock_guard lock(m_mutex);
        fn = m_address.load(std::memory_order_relaxed);
        if (fn == nullptr) {
            fn = reinterpret_cast<Fn>(library.symbol(m_name));
            m_address.store(fn, std::memory_order_release);
        }
        return fn;
    }

    const char* name() const { return m_name; }

private:
    const char* m_name;
    std::atomic<Fn> m_address{nullptr};
    std::mutex m_mutex;
};

} // namespace qrw
