#pragma once

#include "handler_list.h"

namespace qrw {

// The argument of an event that carries none.
struct NoArgs {
    bool operator==(const NoArgs&) const = default;
};

// One synchronous application event: handlers in subscription order, each
// subscription identified by the id that subscribe returns, so the party that
// subscribed can remove exactly its own handler (one subscribed twice is called
// twice and removed one id at a time). UI thread only.
template <typename Arg = NoArgs>
class AppEvent {
public:
    using Handler = typename HandlerList<Arg>::Handler;

    HandlerId subscribe(Handler handler) { return m_handlers.add(std::move(handler)); }
    void unsubscribe(HandlerId id) { m_handlers.remove(id); }

    // False when nobody listened. A handler's exception ends the broadcast and
    // reaches the caller.
    bool broadcast(const Arg& argument = Arg{})
    {
        if (m_handlers.empty()) {
            return false;
        }
        m_handlers.callAll(argument);
        return true;
    }

    std::size_t handlerCount() const { return m_handlers.size(); }

private:
    HandlerList<Arg> m_handlers;
};

} // namespace qrw
