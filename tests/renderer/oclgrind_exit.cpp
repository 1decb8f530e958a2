// Under Oclgrind, the strict OpenCL simulator of CI, no OpenCL call may come
// after main has returned: the exit handlers free the simulator's per-thread
// call records before the static objects that still hold OpenCL handles (the
// kernel harness, the library's device manager) release them, and each
// release then writes to freed memory. With QRW_TEST_OCLGRIND=1 a test
// program ends once every result is printed, its verdict as exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

class EndAfterTheResults final : public ::testing::EmptyTestEventListener {
    // Runs after every listener's iteration end: the summary is out.
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(unit.Passed() ? EXIT_SUCCESS : EXIT_FAILURE);
    }
};

const bool registered = [] {
    const char* value = std::getenv("QRW_TEST_OCLGRIND");
    if (value != nullptr && std::string_view(value) == "1") {
        ::testing::UnitTest::GetInstance()->listeners().Append(new EndAfterTheResults);
    }
    return true;
}();

} // namespace
