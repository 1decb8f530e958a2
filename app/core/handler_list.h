#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qrw {

using HandlerId = std::uint64_t;

// Handlers in subscription order, called by walking the ids upwards: a handler
// that unsubscribes itself or another one during a call never makes a later
// handler be skipped, and one subscribed during a call is still reached.
// UI thread only.
template <typename... Args>
class HandlerList {
public:
    using Handler = std::function<void(const Args&...)>;

    HandlerId add(Handler handler)
    {
        const HandlerId id = ++m_lastId;
        m_entries.emplace_back(id, std::move(handler));
        return id;
    }

    bool remove(HandlerId id)
    {
        const auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& entry) { return entry.first == id; });
        if (it == m_entries.end()) {
            return false;
        }
        m_entries.erase(it);
        return true;
    }

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

    // Calls every handler; an exception of a handler ends the walk and propagates.
    void callAll(const Args&... args)
    {
        HandlerId last = 0;
        for (;;) {
            const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                         [last](const auto& entry) { return entry.first > last; });
            if (it == m_entries.end()) {
                return;
            }
            last = it->first;
            // A copy: the handler may remove itself while it runs.
            Handler handler = it->second;
            handler(args...);
        }
    }

private:
    HandlerId m_lastId = 0;
    std::vector<std::pair<HandlerId, Handler>> m_entries;
};

} // namespace qrw
