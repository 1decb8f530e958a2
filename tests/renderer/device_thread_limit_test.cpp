/*
 * Checks that the driver's thread count is held to the processors the process may really use. The
 * decision itself depends on three values and runs on a table. The second test applies it to the
 * running process: a guard object unsets the variable and narrows the affinity to one processor,
 * limitDeviceThreadsToAffinity then has to write the variable, and a value set by hand has to
 * survive another call. The guard puts affinity and variable back at the end, so the tests that
 * follow see the earlier state.
 */
#include "device_thread_limit.h"

#include "support/environment.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <bit>
#include <cstdint>
#elif defined(__linux__)
#include <sched.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>

namespace qrw::renderer {
namespace {

// A limit results only if the usable count is above zero, below the online count and not
// overridden by the user: 8 of 16 gives 8, while 16 of 16 gives none. A count of zero on either
// side gives none as well.
TEST(DeviceThreadLimit, capsOnlyANarrowerAffinityTheUserLeftAlone)
{
    const struct {
        unsigned usable;
        unsigned online;
        bool setByUser;
        std::optional<unsigned> limit;
    } cases[] = {
        {8, 16, false, 8u},
        {1, 16, false, 1u},
        {16, 16, false, std::nullopt},
        // Processors going offline after the affinity was read.
        {16, 12, false, std::nullopt},
        {8, 16, true, std::nullopt},
        {0, 16, false, std::nullopt},
        {8, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceThreadLimit(c.usable, c.online, c.setByUser), c.limit)
            << c.usable << " of " << c.online << (c.setByUser ? ", set by the user" : "");
    }
}

constexpr const char* kThreadCountVariable = "POCL_MAX_PTHREAD_COUNT";

// Keeps an unset variable apart from one set to an empty text. The value is copied because later
// changes to the environment may invalidate the pointer.
std::optional<std::string> threadCountVariable()
{
    const char* value = std::getenv(kThreadCountVariable);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Runs the process (Windows) or this thread (Linux, where the affinity is
// each thread's) on one processor for its lifetime, with the variable unset.
class OneProcessor {
public:
    // The old value is read in the initialiser, before the body removes the variable.
    OneProcessor() : m_previousValue(threadCountVariable())
    {
        test::unsetEnvironment(kThreadCountVariable);
#if defined(_WIN32)
        DWORD_PTR machine = 0;
        // True only if the mask was read, has more than one processor and could be replaced. A
        // mask combined with its two's complement keeps its lowest set bit: 1100 becomes 0100.
        m_narrowed = ::GetProcessAffinityMask(::GetCurrentProcess(), &m_previous, &machine)
                     && std::popcount(static_cast<std::uint64_t>(m_previous)) > 1
                     && ::SetProcessAffinityMask(::GetCurrentProcess(), m_previous & (~m_previous + 1));
#elif defined(__linux__)
        CPU_ZERO(&m_previous);
        if (::sched_getaffinity(0, sizeof(m_previous), &m_previous) == 0 && CPU_COUNT(&m_previous) > 1) {
            int first = 0;
            // Looks for the first permitted processor, as number 0 may lie outside the affinity.
            // The loop ends because the set was just found to hold more than one.
            while (!CPU_ISSET(first, &m_previous)) {
                ++first;
            }
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            m_narrowed = ::sched_setaffinity(0, sizeof(one), &one) == 0;
        }
#endif
    }

    ~OneProcessor()
    {
#if defined(_WIN32)
        if (m_narrowed) {
            ::SetProcessAffinityMask(::GetCurrentProcess(), m_previous);
        }
        ::SetEnvironmentVariableW(L"POCL_MAX_PTHREAD_COUNT", nullptr);
#elif defined(__linux__)
        // The 0 in the next call means the calling thread, so the object has to be destroyed on
        // the thread that made it.
        if (m_narrowed) {
            ::sched_setaffinity(0, sizeof(m_previous), &m_previous);
        }
#endif
        if (m_previousValue) {
            test::setEnvironment(kThreadCountVariable, m_previousValue->c_str());
        } else {
            test::unsetEnvironment(kThreadCountVariable);
        }
    }

    // A copy would restore the affinity and the variable a second time.
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

    bool narrowed() const
    {
        return m_narrowed;
    }

private:
    std::optional<std::string> m_previousValue;
    bool m_narrowed = false;
#if defined(_WIN32)
    DWORD_PTR m_previous = 0;
#elif defined(__linux__)
    cpu_set_t m_previous;
#endif
};

TEST(DeviceThreadLimit, aNarrowedAffinitySetsTheVariableTheDriverReadsUnlessTheUserDid)
{
    const OneProcessor one;
    if (!one.narrowed()) {
        GTEST_SKIP() << "the process cannot be narrowed to one processor here";
    }
    limitDeviceThreadsToAffinity();
    EXPECT_EQ(threadCountVariable(), "1");
#if defined(_WIN32)
    // getenv reads the C runtime's own copy of the environment, so the process's block is queried
    // separately. The returned 1 is the length without the terminating zero.
    wchar_t block[8] = {};
    EXPECT_EQ(::GetEnvironmentVariableW(L"POCL_MAX_PTHREAD_COUNT", block, 8), 1u);
    EXPECT_EQ(std::wstring(block), L"1") << "the process's block holds it too";
#endif

    // The process is still on one processor, so without the user's value the result would again be
    // 1.
    ASSERT_TRUE(test::setEnvironment(kThreadCountVariable, "3"));
    limitDeviceThreadsToAffinity();
    EXPECT_EQ(threadCountVariable(), "3") << "the user's value stays";
}

} // namespace
} // namespace qrw::renderer
