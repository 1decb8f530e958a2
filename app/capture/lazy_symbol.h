#pragma once

#include <qrw_native/shared_library.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace qrw {

// One export bound by name on its first call and kept for every later one.
// First calls may come from several threads at once. A missing export raises
// std::runtime_error at that call: the binding cannot go on without it.
template <typename Fn>
class LazySymbol {
public:
    explicit LazySymbol(const char* name) : m_name(name) {}

    Fn get(const SharedLibrary& library)
    {
        Fn fn = m_address.load(std::memory_order_acquire);
        if (fn != nullptr) {
            return fn;
        }
        const std::lock_guard lock(m_mutex);
        fn = m_address.load(std::memory_order_relaxed);
        if (fn == nullptr) {
            void* address = library.symbol(m_name);
            if (address == nullptr) {
                throw std::runtime_error("Export " + std::string(m_name) + " not found in " + library.pathText());
            }
            fn = reinterpret_cast<Fn>(address);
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
