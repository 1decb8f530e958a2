#include "one_shot_job.h"
#include "qt_test_support.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

namespace qrw {
namespace {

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

} // namespace
} // namespace qrw
