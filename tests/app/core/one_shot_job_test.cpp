/*
 * Checks that a job's result or error comes back through the event loop, and that waiting for jobs
 * does not block that loop. Each test starts a job, then turns the loop with runUntil until the
 * callback has run.
 */
#include "one_shot_job.h"
#include "qt_test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <future>
#include <new>
#include <optional>
#include <string>

namespace qrw {
namespace {

// When a job throws, the text of the exception arrives in error and value keeps its default.
struct JobResult {
    int value = 0;
    std::optional<std::string> error;
};

TEST(OneShotJob, AJobThatRaisesAnswersWithItsErrorInsteadOfEndingTheProgram)
{
    test::testApp();
    std::optional<JobResult> answer;
    runOneShotJob<JobResult>(
        applicationContext(), []() -> JobResult { throw std::bad_alloc(); },
        [&answer](JobResult result) { answer = std::move(result); });
    ASSERT_TRUE(test::runUntil([&answer] { return answer.has_value(); }));
    EXPECT_EQ(answer->value, 0);
    EXPECT_EQ(answer->error, std::string(std::bad_alloc().what()));
}

TEST(OneShotJob, TheWaitForRunningJobsLeavesTheUiThreadFree)
{
    test::testApp();
    // Holds the job at its wait until set_value, so it is surely unfinished when the timer fires.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::optional<JobResult> answer;
    runOneShotJob<JobResult>(
        applicationContext(),
        [released] {
            released.wait();
            return JobResult{1, std::nullopt};
        },
        [&answer](JobResult result) { answer = result; });
    bool ended = false;
    whenOneShotJobsEnded([&ended] { ended = true; });
    bool timerRan = false;
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    ASSERT_TRUE(test::runUntil([&timerRan] { return timerRan; }));
    EXPECT_FALSE(ended) << "the job still runs";
    release.set_value();
    // The two waits are separate, so neither callback is required to come first.
    ASSERT_TRUE(test::runUntil([&ended] { return ended; }));
    ASSERT_TRUE(test::runUntil([&answer] { return answer.has_value(); }));
}

} // namespace
} // namespace qrw
