#pragma once

#include "handler_list.h"

#include <functional>
#include <memory>
#include <utility>

namespace qrw {

// Ends a watch when it goes out of scope; safe to outlive its holder.
class StateWatch {
public:
    StateWatch() = default;
    explicit StateWatch(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    StateWatch(StateWatch&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    StateWatch& operator=(StateWatch&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    StateWatch(const StateWatch&) = delete;
    StateWatch& operator=(const StateWatch&) = delete;
    ~StateWatch() { cancel(); }

    void cancel()
    {
        if (m_cancel) {
            std::exchange(m_cancel, {})();
        }
    }

private:
    std::function<void()> m_cancel;
};

// One application-wide value, replaced whole on every change so that a
// watcher never sees a half-changed record. Every replacement notifies, even
// with an equal value. UI thread only.
template <typename T>
class StateHolder {
public:
    using Watcher = std::function<void(const T&)>;

    explicit StateHolder(T initial = T{}) : m_core(std::make_shared<Core>(std::move(initial))) {}

    const T& read() const { return m_core->value; }

    void replace(T next)
    {
        m_core->value = std::move(next);
        // A copy: a watcher may replace the value again while it is told.
        const T current = m_core->value;
        m_core->watchers.callAll(current);
    }

    [[nodiscard]] StateWatch watch(Watcher watcher)
    {
        const HandlerId id = m_core->watchers.add(std::move(watcher));
        std::weak_ptr<Core> core = m_core;
        return StateWatch([core, id] {
            if (const auto alive = core.lock()) {
                alive->watchers.remove(id);
            }
        });
    }

    // Notifies only when the selected part of the value changes.
    template <typename Selector>
    [[nodiscard]] StateWatch
    watchSelected(Selector selector, std::function<void(const decltype(selector(std::declval<const T&>()))&)> watcher)
    {
        using Part = decltype(selector(std::declval<const T&>()));
        auto last = std::make_shared<Part>(selector(read()));
        return watch([selector, watcher = std::move(watcher), last](const T& value) {
            Part part = selector(value);
            if (!(part == *last)) {
                *last = part;
                watcher(*last);
            }
        });
    }

private:
    struct Core {
        explicit Core(T initial) : value(std::move(initial)) {}
        T value;
        HandlerList<T> watchers;
    };
    std::shared_ptr<Core> m_core;
};

} // namespace qrw
