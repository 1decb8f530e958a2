/*
 * Runs one table of bodies through both export guards, the one with a fallback answer and the one
 * without, and compares the errors logged.
 */
#include "export_guard.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrw::renderer {
namespace {

using testing::LogCapture;

// Whatever a body throws, the export answers its fallback and the log says
// what it swallowed; a body that returns is logged nothing.
TEST(ExportGuard, answersTheFallbackAndLogsWhatItSwallowed)
{
    struct Case {
        const char* name;
        void (*body)();
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"returns", [] {}, {}},
        {"standard", [] { throw std::runtime_error("queue gone"); }, {"An export failed: queue gone"}},
        {"out of memory",
         [] { throw std::bad_alloc(); },
         {std::string("An export failed: ") + std::bad_alloc().what()}},
        {"unknown", [] { throw 42; }, {"An export failed with an unknown exception"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const int answer = guardedExport(-1, [&c] {
            c.body();
            return 7;
        });
        // An empty error list marks the body that returns, so its 7 must come through; a body that
        // throws must give -1.
        EXPECT_EQ(answer, c.errors.empty() ? 7 : -1) << c.name;
        bool ran = false;
        // This guard has no answer to check, so the flag, set before the body can throw, shows
        // that the body was called.
        guardedVoidExport([&c, &ran] {
            ran = true;
            c.body();
        });
        EXPECT_TRUE(ran) << c.name;
        // Both guards ran the body under the same capture, so each expected error must appear
        // twice.
        std::vector<std::string> twice = c.errors;
        twice.insert(twice.end(), c.errors.begin(), c.errors.end());
        EXPECT_EQ(LogCapture::texts(qrw_com_log_level_error), twice) << c.name;
    }
}

} // namespace
} // namespace qrw::renderer
