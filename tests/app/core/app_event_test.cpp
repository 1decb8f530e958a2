/*
 * Checks how AppEvent delivers a broadcast: in subscription order, across changes a handler makes
 * to the list while it runs, and no further than a handler that throws. Subscribing hands back an
 * id, and that id is what removes one subscription. The handlers write into a local vector or
 * flag, which is then compared with the expected calls.
 */
#include "app_event.h"
#include "app_events.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qrw {
namespace {

TEST(AppEvent, broadcastReachesEveryHandlerWhileTheListChanges)
{
    struct Case {
        const char* name;
        // What handler "b" does to the list when it is called.
        std::function<void(AppEvent<>&, HandlerId self, std::vector<std::string>& calls)> duringB;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"b removes itself: c is still called",
         [](AppEvent<>& e, HandlerId self, std::vector<std::string>&) { e.unsubscribe(self); },
         {"a", "b", "c"}},
        {"b subscribes d: d is called in the same broadcast",
         [](AppEvent<>& e, HandlerId, std::vector<std::string>& calls) {
             e.subscribe([&calls](const NoArgs&) { calls.push_back("d"); });
         },
         {"a", "b", "c", "d"}},
        {"nothing changes", [](AppEvent<>&, HandlerId, std::vector<std::string>&) {}, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppEvent<> event;
        std::vector<std::string> calls;
        // Declared ahead of the handler because the lambda captures it by reference: it is still 0
        // while subscribe runs and holds the real id by the time broadcast calls the handler.
        HandlerId b = 0;
        event.subscribe([&](const NoArgs&) { calls.push_back("a"); });
        b = event.subscribe([&](const NoArgs&) {
            calls.push_back("b");
            c.duringB(event, b, calls);
        });
        event.subscribe([&](const NoArgs&) { calls.push_back("c"); });
        EXPECT_TRUE(event.broadcast());
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(AppEvent, subscriptionsAreCountedAndRemovedOneAtATime)
{
    AppEvent<ErrorNoticeArgs> event;
    std::vector<std::string> seen;
    // With no subscriber broadcast returns false; the true in the test above is the other half of
    // this rule.
    EXPECT_FALSE(event.broadcast({"nobody"}));
    const auto handler = [&seen](const ErrorNoticeArgs& args) { seen.push_back(args.message); };
    const HandlerId first = event.subscribe(handler);
    // The same callable twice makes two subscriptions, so "twice" arrives two times; removing the
    // first id leaves the second, which receives "once".
    event.subscribe(handler);
    event.broadcast({"twice"});
    event.unsubscribe(first);
    event.unsubscribe(first); // already gone: nothing happens
    event.broadcast({"once"});
    EXPECT_EQ(seen, (std::vector<std::string>{"twice", "twice", "once"}));
}

TEST(AppEvent, handlerExceptionEndsTheBroadcast)
{
    AppEvent<> event;
    bool laterCalled = false;
    event.subscribe([](const NoArgs&) { throw std::runtime_error("handler failed"); });
    event.subscribe([&laterCalled](const NoArgs&) { laterCalled = true; });
    EXPECT_THROW(event.broadcast(), std::runtime_error);
    EXPECT_FALSE(laterCalled);
}

} // namespace
} // namespace qrw
