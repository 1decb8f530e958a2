/*
 * Exercises LogQueue through what a logging program can observe: callbacks, standard output and
 * the two queues. The callbacks copy each entry into a shared vector, while stdoutOf returns the
 * lines printed during a piece of code, so a test can tell which way a message went. A callback
 * takes the message of its own thread alone; otherwise the line is printed, and also queued if the
 * queue of its width is on. Later tests cover popping, waiting and many threads printing at once.
 */
#include "log_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qrw::renderer {
namespace {

// One shape for both widths, so tests compare with u"" literals. Widening byte by byte gives equal
// text only for ASCII.
struct Received {
    uint32_t thread;
    uint8_t level;
    std::u16string text; // UTF-8 texts are widened byte by byte
    uint64_t length;
    bool wide;
};

// Guards the pushes only. Tests read and clear the vector without it, so threads that log must be
// joined first.
std::mutex receivedLock;
std::vector<Received> received;

void onUtf8(LogEntry8 entry)
{
    std::lock_guard lock(receivedLock);
    received.push_back(
        {currentThreadId(), entry.level, std::u16string(entry.text, entry.text + entry.length), entry.length, false});
}

void onUtf16(LogEntry16 entry)
{
    std::lock_guard lock(receivedLock);
    received.push_back({currentThreadId(), entry.level, std::u16string(entry.text, entry.length), entry.length, true});
}

class LogQueueTest : public ::testing::Test {
protected:
    // The vector is global and outlives each fixture, unlike m_log, which is new for each test.
    void SetUp() override { received.clear(); }

    // Standard output written while `body` runs.
    template <typename Body>
    static std::string stdoutOf(Body&& body)
    {
        ::testing::internal::CaptureStdout();
        // Google Test allows one stdout capture at a time, so the body must not call stdoutOf
        // again, nor may another thread meanwhile.
        body();
        return ::testing::internal::GetCapturedStdout();
    }

    LogQueue m_log;
};

TEST_F(LogQueueTest, routesByCallbackAndQueue)
{
    struct Case {
        const char* name;
        qrw_log_callback8_fn utf8;
        bool queueOn;
        size_t callbacks;
        uint64_t queued;
        std::string printed;
    };
    const Case cases[] = {
        {"callback takes it alone", onUtf8, true, 1, 0, ""},
        {"no callback, queue off", nullptr, false, 0, 0, "[STDOUT] [error] disk full\n"},
        {"no callback, queue on", nullptr, true, 0, 1, "[STDOUT] [error] disk full\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogQueue log;
        log.setUseQueues(c.queueOn, false);
        // setCallbacks itself logs "Log callback set". That line is swallowed here and cleared
        // below, so only "disk full" is counted. It is a wide message and the UTF-16 queue is off,
        // so it adds nothing to either queue size.
        stdoutOf([&] { log.setCallbacks(c.utf8, nullptr); });
        received.clear();
        const std::string out = stdoutOf([&] { log.log("disk full", qrw_com_log_level_error); });
        EXPECT_EQ(received.size(), c.callbacks);
        EXPECT_EQ(log.utf8QueueSize(), c.queued);
        EXPECT_EQ(log.utf16QueueSize(), 0u);
        EXPECT_EQ(out, c.printed);
    }
}

TEST_F(LogQueueTest, callbacksBelongToTheRegisteringThread)
{
    m_log.setUseQueues(true, false);
    m_log.setCallbacks(onUtf8, onUtf16);
    const uint32_t self = currentThreadId();
    uint32_t workerId = 0;
    // The worker registered no callbacks, so its line is printed and queued, while the main
    // thread's goes to onUtf8 and leaves no output.
    const std::string out = stdoutOf([&] {
        std::thread worker([&] {
            workerId = currentThreadId();
            m_log.log("from worker", qrw_com_log_level_warning);
        });
        worker.join();
        m_log.log("from main", qrw_com_log_level_info);
    });
    ASSERT_EQ(received.size(), 2u); // "Log callback set", then "from main"
    EXPECT_EQ(received[0].text, u"Log callback set");
    EXPECT_TRUE(received[0].wide);
    EXPECT_EQ(received[0].level, qrw_com_log_level_success);
    EXPECT_EQ(received[0].length, 16u);
    EXPECT_EQ(received[1].text, u"from main");
    EXPECT_EQ(received[1].thread, self);
    EXPECT_EQ(out, "[STDOUT] [warning] from worker\n");
    EXPECT_EQ(m_log.utf8QueueSize(), 1u);
    EXPECT_NE(workerId, self);

    // Two nulls switch this thread's callbacks off again.
    received.clear();
    const std::string after = stdoutOf([&] {
        m_log.setCallbacks(nullptr, nullptr);
        m_log.log("plain", qrw_com_log_level_error);
    });
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(after, "[STDOUT] [success] Log callback set\n[STDOUT] [error] plain\n");
    // "from worker" and "plain" make two. The "Log callback set" line between them was wide, and
    // that queue is off.
    EXPECT_EQ(m_log.utf8QueueSize(), 2u);
}

TEST_F(LogQueueTest, popsInLoggedOrderWithTerminatedCopies)
{
    m_log.setUseQueues(true, true);
    stdoutOf([&] {
        m_log.log("first", qrw_com_log_level_info);
        // Joined at once, so that the order across threads is fixed.
        std::thread([&] { m_log.log("second from another thread", qrw_com_log_level_fatal); }).join();
        // An empty text still makes an entry, of length 0.
        m_log.log("", qrw_com_log_level_warning);
        m_log.logWide(u"wide \u00e9\U0001D11E", qrw_com_log_level_error);
    });
    struct Expected {
        uint8_t level;
        std::string text;
    };
    const Expected expected[] = {{qrw_com_log_level_info, "first"},
                                 {qrw_com_log_level_fatal, "second from another thread"},
                                 {qrw_com_log_level_warning, ""}};
    for (const Expected& e : expected) {
        LogEntry8 entry{};
        ASSERT_TRUE(m_log.popUtf8(&entry));
        EXPECT_EQ(entry.level, e.level);
        EXPECT_EQ(entry.length, e.text.size());
        EXPECT_STREQ(entry.text, e.text.c_str());
        // A popped text belongs to the caller, who must hand it back through releaseText.
        LogQueue::releaseText(const_cast<char*>(entry.text));
    }
    // The 77 shows that a pop from an empty queue leaves the entry as it was.
    LogEntry8 untouched{};
    untouched.length = 77;
    EXPECT_FALSE(m_log.popUtf8(&untouched));
    EXPECT_EQ(untouched.length, 77u);
    EXPECT_FALSE(m_log.popUtf8(nullptr));

    LogEntry16 wide{};
    // The queue holds an entry here: a null target must fail without consuming it, as the next pop
    // shows.
    EXPECT_FALSE(m_log.popUtf16(nullptr));
    ASSERT_TRUE(m_log.popUtf16(&wide));
    EXPECT_EQ(wide.level, qrw_com_log_level_error);
    // "wide " is 5 units, é is 1 and the pair is 2.
    EXPECT_EQ(wide.length, 8u) << "code units, a surrogate pair counts two";
    EXPECT_EQ(std::u16string(wide.text), u"wide \u00e9\U0001D11E");
    LogQueue::releaseText(const_cast<char16_t*>(wide.text));
    EXPECT_FALSE(m_log.popUtf16(&wide));
}

TEST_F(LogQueueTest, wideLinesPrintAsUtf8)
{
    // A lone surrogate has no UTF-8 form and prints as U+FFFD, the bytes EF BF BD.
    const std::string out = stdoutOf([&] { m_log.logWide(u"caf\u00e9 \U0001D11E \xD800!", qrw_com_log_level_info); });
    EXPECT_EQ(out, "[STDOUT] [info] caf\xC3\xA9 \xF0\x9D\x84\x9E \xEF\xBF\xBD!\n");
}

TEST_F(LogQueueTest, waitForAnyTestsOnceOrUntilAnEntryArrives)
{
    EXPECT_FALSE(m_log.waitForAny(1000)) << "both queues off: no wait at all";
    m_log.setUseQueues(false, true);
    EXPECT_FALSE(m_log.waitForAny(0));
    EXPECT_FALSE(m_log.waitForAny(-5));
    EXPECT_FALSE(m_log.waitForAny(20));

    std::thread producer([&] {
        // The delay lets the main thread normally be waiting already when the entry arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stdoutOf([&] { m_log.logWide(u"ready", qrw_com_log_level_info); });
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_log.waitForAny(INT64_MAX)) << "no overflow of the deadline";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    producer.join();
    // Waiting does not consume the entry, so a single test still finds it.
    EXPECT_TRUE(m_log.waitForAny(0));

    m_log.setUseQueues(false, false);
    EXPECT_FALSE(m_log.waitForAny(0)) << "entries still queued, but both queues are off";
    EXPECT_EQ(m_log.utf16QueueSize(), 1u);
}

TEST_F(LogQueueTest, linesOfManyThreadsNeverInterleave)
{
    const std::string out = stdoutOf([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The loop changes t while threads run, so each takes its own copy.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    m_log.log(std::string(100, static_cast<char>('a' + t)), qrw_com_log_level_info);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    size_t lines = 0;
    for (size_t start = 0; start < out.size(); ++lines) {
        const size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(start, end - start);
        // The prefix "[STDOUT] [info] " is 16 characters and the text 100. From index 16 on, each
        // character must equal the last one, so a line mixed from two threads fails.
        ASSERT_EQ(line.size(), 116u) << line;
        EXPECT_EQ(line.find_first_not_of(line.back(), 16), std::string::npos) << line;
        start = end + 1;
    }
    // 8 threads log 200 lines each.
    EXPECT_EQ(lines, 1600u);
}

} // namespace
} // namespace qrw::renderer
