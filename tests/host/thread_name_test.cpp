#include <qrw_native/thread_name.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace qrw {
namespace {

#if defined(__linux__)

// A driver's threads are told apart only by the name they take from the
// thread that started them; the starter gets its own name back.
TEST(ThreadName, ThreadsStartedInTheScopeTakeItsNameAndTheStarterGetsItsOwnBack)
{
    std::string outer;
    std::string started;
    std::string after;
    std::thread([&] {
        setThreadName("qrw-test");
        {
            const ScopedThreadName scoped("qrw-render");
            std::thread([&started] { started = threadName(); }).join();
        }
        after = threadName();
        // Linux refuses names past 15 bytes: they are cut instead.
        setThreadName("qrw-a-very-long-name");
        outer = threadName();
    }).join();
    EXPECT_EQ(started, "qrw-render");
    EXPECT_EQ(after, "qrw-test");
    EXPECT_EQ(outer, "qrw-a-very-long");
}

#endif

} // namespace
} // namespace qrw
