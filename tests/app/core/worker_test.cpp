/*
 * Tests workers, the ports and queue that carry their messages, and the message value itself. A
 * worker's results, exit notice and error notice each go to a port of the fixture, whose handler
 * appends them to a vector. Ports hand messages over only while the event loop runs, so the tests
 * send or resume first, then wait with runUntil, then look at the vectors. The later tests use
 * ports, queues and messages without a worker, down to when a carried object is destroyed.
 */
#include "message_queue.h"
#include "qt_test_support.h"
#include "receive_port.h"
#include "worker.h"
#include "worker_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrw {
namespace {

using namespace std::chrono_literals;
using M = WorkerMessage;

// The UI side of one worker: everything its ports delivered, in order.
class WorkerTest : public ::testing::Test {
protected:
    // Routes both notices to the fixture's ports. The exit message is a fixed text, so a test can
    // tell that the notice it gets is the one asked for here.
    Worker::Options options()
    {
        Worker::Options o;
        o.onExit = exits.sendPort();
        o.onError = errors.sendPort();
        o.exitMessage = M::text("exited");
        return o;
    }

    // First: the ports below need the event loop.
    QCoreApplication& app = test::testApp();
    // The vectors stand before the ports because the port handlers write to them: members are
    // destroyed in reverse order, so each port goes before its vector.
    std::vector<M> fromWorker;
    std::vector<M> exitNotices;
    std::vector<M> errorNotices;
    ReceivePort results{[this](const M& m) { fromWorker.push_back(m); }};
    ReceivePort exits{[this](const M& m) { exitNotices.push_back(m); }};
    ReceivePort errors{[this](const M& m) { errorNotices.push_back(m); }};
};

TEST_F(WorkerTest, startsPausedAndRunsWithItsStartRecordOnceResumed)
{
    // Atomic, since the worker writes it while the test reads it.
    std::atomic<bool> ran{false};
    const SendPort reply = results.sendPort();
    auto worker = Worker::spawn(
        [&ran, reply](WorkerContext& context) {
            ran = true;
            const M& start = context.startRecord();
            // The inbox travels inside the reply as a port value; that is how the test gets an
            // address for its "pause" message.
            reply.send(M::map({{"echo", start.asMap().at("source")}, {"inbox", M::port(context.inbox())}}));
            // Answer one control message, then end.
            if (const auto message = context.receive(5s)) {
                reply.send(*message);
            }
        },
        M::map({{"source", M::text("CAM 1")}}), options());

    // Time enough for a body that wrongly started at once to set the flag.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(ran) << "a paused worker does not start its body";
    worker->resume();
    // An ASSERT, because the next lines index the first message.
    ASSERT_TRUE(test::runUntil([this] { return fromWorker.size() == 1; }));
    EXPECT_EQ(*fromWorker[0].find("echo"), M::text("CAM 1"));
    fromWorker[0].find("inbox")->asPort().send(M::text("pause"));
    // The body sends its echo before it ends, so both messages are expected to be there once the
    // exit notice has arrived, although that comes through another port.
    ASSERT_TRUE(test::runUntil([this] { return !exitNotices.empty(); }));
    ASSERT_EQ(fromWorker.size(), 2u);
    EXPECT_TRUE(fromWorker[1].isText("pause"));
    EXPECT_EQ(exitNotices, std::vector<M>{M::text("exited")});
    EXPECT_TRUE(errorNotices.empty());
}

TEST_F(WorkerTest, errorNoticeThenExitNotice)
{
    auto worker = Worker::spawn([](WorkerContext&) { throw std::runtime_error("receiver lost"); }, M(), options());
    worker->resume();
    // Only the exit notice is waited for. The error notice is then checked without a further wait,
    // so the test fails if it comes second.
    ASSERT_TRUE(test::runUntil([this] { return !exitNotices.empty(); }));
    ASSERT_EQ(errorNotices.size(), 1u);
    ASSERT_TRUE(errorNotices[0].is(MessageKind::list));
    // The notice is a pair: the exception's what() text, then a second text whose content is left
    // open.
    ASSERT_EQ(errorNotices[0].asList().size(), 2u);
    EXPECT_EQ(errorNotices[0].asList()[0], M::text("receiver lost"));
    EXPECT_TRUE(errorNotices[0].asList()[1].is(MessageKind::text));
}

TEST_F(WorkerTest, killIsCooperativeAndJoinedBeforeItsResourcesGo)
{
    struct Case {
        const char* name;
        bool resumeFirst;
    };
    for (const auto& c : {Case{"running", true}, Case{"still paused", false}}) {
        SCOPED_TRACE(c.name);
        // The vector belongs to the fixture and outlives a round; without the clear, the wait for
        // exactly one notice would count the round before.
        exitNotices.clear();
        // Owned by the test and used by the body until it sees the stop flag.
        auto counter = std::make_unique<std::atomic<int>>(0);
        // The body gets a plain pointer, so the counter may be freed only after join() has
        // returned.
        std::atomic<int>* steps = counter.get();
        auto worker = Worker::spawn(
            [steps](WorkerContext& context) {
                while (!context.stopRequested()) {
                    ++*steps;
                    // The time-out paces the loop and brings it back to the stop flag about every
                    // 5 ms, even when no message comes.
                    context.receive(5ms);
                }
            },
            M(), options());
        if (c.resumeFirst) {
            worker->resume();
            // Three steps show that the kill meets a body already inside its loop.
            while (steps->load() < 3) {
                std::this_thread::sleep_for(1ms);
            }
        }
        // kill() only asks the body to stop; join() waits until it has. The checks and the freeing
        // of the counter below rely on that order.
        worker->kill();
        worker->join();
        EXPECT_TRUE(worker->hasEnded());
        EXPECT_FALSE(worker->inbox().send(M::text("late"))) << "the inbox closes with the kill";
        const int stepsAtEnd = steps->load();
        worker.reset();
        counter.reset();
        // The running case has at least 3 steps. The paused case must have 0: a kill before the
        // resume ends the worker without its body ever running, yet one exit notice still comes.
        EXPECT_EQ(stepsAtEnd > 0, c.resumeFirst);
        ASSERT_TRUE(test::runUntil([this] { return exitNotices.size() == 1; }));
    }
}

TEST(ReceivePort, closedPortDropsPendingAndRefusesSends)
{
    test::testApp();
    std::vector<M> got;
    auto port = std::make_unique<ReceivePort>([&got](const M& m) { got.push_back(m); });
    const SendPort send = port->sendPort();
    // Accepted, but not handled yet: no event loop has run since the send.
    EXPECT_TRUE(send.send(M::integer(1)));
    port->close();
    EXPECT_FALSE(send.send(M::integer(2)));
    port.reset();
    // The condition is never true, so this runs the event loop for the whole 30 ms and gives a
    // message that survived the close its chance to arrive.
    test::runUntil([] { return false; }, 30ms);
    EXPECT_TRUE(got.empty());
}

TEST(ReceivePort, aLongQueueIsHandledInBatchesWithTheEventLoopBetween)
{
    test::testApp();
    std::vector<std::int64_t> got;
    ReceivePort port([&got](const M& m) { got.push_back(m.asInteger()); });
    const SendPort send = port.sendPort();
    constexpr std::int64_t kQueued = 50;
    // All 50 are sent before the event loop runs, so they wait in the port together.
    for (std::int64_t i = 0; i < kQueued; ++i) {
        ASSERT_TRUE(send.send(M::integer(i)));
    }
    // Posted behind the port's first turn: it runs as soon as the port lets
    // the event loop go on.
    std::optional<std::size_t> handledBeforeOtherWork;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { handledBeforeOtherWork = got.size(); }, Qt::QueuedConnection);
    ASSERT_TRUE(test::runUntil([&got] { return got.size() == kQueued; }));
    ASSERT_TRUE(handledBeforeOtherWork);
    // At least 1 shows that the port had its turn first; at most kBatchSize shows that it gave way
    // after one batch instead of emptying the queue.
    EXPECT_GE(*handledBeforeOtherWork, 1u);
    EXPECT_LE(*handledBeforeOtherWork, ReceivePort::kBatchSize);
    // Nothing lost, nothing reordered.
    for (std::int64_t i = 0; i < kQueued; ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
    }
}

TEST(WorkerMessage, kindsStayApart)
{
    // Pairs that are easy to mix up: equal numbers of different kinds, a list against a set,
    // another order, another enum name, null against empty text.
    const std::vector<std::pair<M, M>> different = {
        {M::integer(1), M::real(1.0)},
        {M::integer(1), M::boolean(true)},
        {M::text("1"), M::integer(1)},
        {M::list({M::integer(1), M::integer(2)}), M::set({M::integer(1), M::integer(2)})},
        {M::list({M::integer(1), M::integer(2)}), M::list({M::integer(2), M::integer(1)})},
        {M::enumValue("ScopeTypes", 2), M::integer(2)},
        {M::enumValue("ScopeTypes", 2), M::enumValue("SquareScopeTypes", 2)},
        {M(), M::text("")},
    };
    for (const auto& [a, b] : different) {
        EXPECT_FALSE(a == b);
    }
    // Sets compare without order or duplicates: 1, 2, 1 equals 2, 1.
    EXPECT_EQ(M::set({M::integer(1), M::integer(2), M::integer(1)}), M::set({M::integer(2), M::integer(1)}));
    EXPECT_EQ(M::set({M::integer(1), M::integer(1)}).asSet().size(), 1u);
    // Reading does not convert: an integer asked for as a real throws.
    EXPECT_THROW(M::integer(1).asReal(), std::exception);
}

TEST(WorkerMessage, handlersMatchExactShapesOnly)
{
    // The shape of a mask message: {"enabled": bool, "x": integer, "y": integer}.
    const auto isMask = [](const M& m) {
        return hasShape(m,
                        {{"enabled", MessageKind::boolean}, {"x", MessageKind::integer}, {"y", MessageKind::integer}});
    };
    struct Case {
        const char* name;
        M message;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"exact", M::map({{"enabled", M::boolean(true)}, {"x", M::integer(4)}, {"y", M::integer(8)}}), true},
        {"double where an integer belongs",
         M::map({{"enabled", M::boolean(true)}, {"x", M::real(4.0)}, {"y", M::integer(8)}}), false},
        {"key missing", M::map({{"enabled", M::boolean(true)}, {"x", M::integer(4)}}), false},
        {"extra key",
         M::map({{"enabled", M::boolean(true)}, {"x", M::integer(4)}, {"y", M::integer(8)}, {"z", M::integer(0)}}),
         false},
        {"plain text", M::text("pause"), false},
        {"list of the values", M::list({M::boolean(true), M::integer(4), M::integer(8)}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMask(c.message), c.matches) << c.name;
    }
    // For an enum value the shape names the enum too, so the same index under another name does
    // not match.
    const M kind = M::map({{"scope", M::enumValue("ScopeTypes", 1)}});
    EXPECT_TRUE(hasShape(kind, {{"scope", MessageKind::enumValue, "ScopeTypes"}}));
    EXPECT_FALSE(hasShape(kind, {{"scope", MessageKind::enumValue, "SquareScopeTypes"}}));
}

// Counts the live instances, so a test sees when a carried value is destroyed.
struct Counted {
    explicit Counted(std::shared_ptr<int> count) : live(std::move(count)) { ++*live; }
    // The move leaves the source's pointer null, so its destructor counts nothing down. Wrapping a
    // Counted(live) in a message thus leaves the count at 1: up once on construction, unchanged
    // when the emptied temporary goes.
    Counted(Counted&& other) noexcept : live(std::move(other.live)) {}
    Counted(const Counted&) = delete;
    ~Counted()
    {
        if (live) {
            --*live;
        }
    }
    std::shared_ptr<int> live;
};

TEST(WorkerMessage, anObjectIsSharedByCopiesAndDiesWithTheLast)
{
    const auto live = std::make_shared<int>(0);
    std::optional<M> message = M::object(Counted(live));
    ASSERT_EQ(*live, 1);
    EXPECT_EQ(message->kind(), MessageKind::object);
    EXPECT_NE(message->objectOf<Counted>(), nullptr);
    EXPECT_EQ(message->objectOf<int>(), nullptr) << "another type is not found";
    EXPECT_EQ(M::integer(1).objectOf<Counted>(), nullptr);
    std::optional<M> copy = message;
    EXPECT_EQ(*copy, *message);
    EXPECT_EQ(copy->objectOf<Counted>(), message->objectOf<Counted>());
    // The second object lives only for this statement, so the count is back at 1 before the next
    // check.
    EXPECT_FALSE(M::object(Counted(live)) == *message) << "two objects are two values";
    message.reset();
    EXPECT_EQ(*live, 1);
    copy.reset();
    EXPECT_EQ(*live, 0);
}

// What an object owns is freed on each road a message can be lost on.
TEST(WorkerMessage, objectsDroppedOnTheWayAreDestroyed)
{
    test::testApp();
    const auto live = std::make_shared<int>(0);
    {
        auto port = std::make_unique<ReceivePort>([](const M&) {});
        const SendPort send = port->sendPort();
        EXPECT_TRUE(send.send(M::object(Counted(live))));
        EXPECT_EQ(*live, 1) << "waiting in the port";
        port->close();
        // The port itself still exists here, so it is the close that frees the object, not the
        // port's destructor.
        EXPECT_EQ(*live, 0) << "dropped by the close";
        EXPECT_FALSE(send.send(M::object(Counted(live))));
        EXPECT_EQ(*live, 0) << "refused by the closed port";
    }
    {
        MessageQueue queue;
        EXPECT_TRUE(queue.sendPort().send(M::object(Counted(live))));
        EXPECT_EQ(*live, 1);
        queue.close();
    }
    EXPECT_EQ(*live, 0) << "left in a queue that went away";
    std::vector<M> got;
    ReceivePort port([&got](const M& m) { got.push_back(m); });
    ASSERT_TRUE(port.sendPort().send(M::object(Counted(live))));
    ASSERT_TRUE(test::runUntil([&got] { return got.size() == 1; }));
    // The handler stored a copy that shares the object. That clearing the vector brings the count
    // to 0 shows that the port kept none.
    EXPECT_EQ(*live, 1) << "handled and kept by the handler";
    got.clear();
    EXPECT_EQ(*live, 0);
}

} // namespace
} // namespace qrw
