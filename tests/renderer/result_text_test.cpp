/*
 * Pins the texts that result codes and OpenCL error codes turn into. Results go through the fmt
 * formatter of their enum, with and without width, alignment, fill and precision; OpenCL codes go
 * through clErrorName, which is checked both for codes it knows and for codes just outside its
 * ranges. No OpenCL device is needed.
 */
#include "result_text.h"

#include <CL/cl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace qrw::renderer {
namespace {

TEST(ResultFormatter, printsTextsWithStringOptions)
{
    struct Case {
        std::string actual;
        std::string expected;
    };
    // The cast makes fmt pick the enum's formatter instead of printing an integer, and it also
    // lets values without a known text through.
    const auto result = [](uint32_t value) { return static_cast<qrw_rocl_result_e>(value); };
    // String options apply to the finished text, the fallback included: "Error" centred in 12
    // leaves 7 fill characters, 3 before and 4 after, and precision 3 cuts "Unknown Result: [15]"
    // to "Unk" before width 6 pads it. The fallback prints the number as signed, so 0xFFFFFFFF
    // shows as -1.
    const Case cases[] = {
        {fmt::format("{}", result(0)), "OK"},
        {fmt::format("{}", result(10)), "Kernel Not Built"},
        {fmt::format("{}", result(12)), "Failed to Fill Buffer"},
        {fmt::format("{}", result(13)), "Device Not Found"},
        {fmt::format("Failed to load program: {}", result(8)), "Failed to load program: Missing Kernel Source"},
        {fmt::format("{}", result(14)), "Waveforms Not Supported"},
        {fmt::format("{}", result(15)), "Unknown Result: [15]"},
        {fmt::format("{}", result(0xFFFFFFFFu)), "Unknown Result: [-1]"},
        {fmt::format("{:>8}", result(2)), "CL Error"},
        {fmt::format("[{:*^12}]", result(1)), "[***Error****]"},
        {fmt::format("[{:<10}]", result(0)), "[OK        ]"},
        {fmt::format("{:.4}", result(3)), "Form"},
        {fmt::format("{:>6.3}", result(15)), "   Unk"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(ClErrorName, namesEveryStandardCode)
{
    // Pinned against the Khronos headers' own macros.
#define QRW_CL_CODE(code)                                                                                              \
    {                                                                                                                  \
        code, #code                                                                                                    \
    }
    struct Case {
        int32_t code;
        const char* name;
    };
    // The macro writes each code once and takes its name from the same token, so the two cannot
    // drift apart. The last three are spelled as numbers because their macros live in extension
    // headers and not in cl.h.
    const Case cases[] = {
        QRW_CL_CODE(CL_SUCCESS),
        QRW_CL_CODE(CL_DEVICE_NOT_FOUND),
        QRW_CL_CODE(CL_MEM_OBJECT_ALLOCATION_FAILURE),
        QRW_CL_CODE(CL_OUT_OF_RESOURCES),
        QRW_CL_CODE(CL_BUILD_PROGRAM_FAILURE),
        QRW_CL_CODE(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST),
        QRW_CL_CODE(CL_KERNEL_ARG_INFO_NOT_AVAILABLE),
        QRW_CL_CODE(CL_INVALID_VALUE),
        QRW_CL_CODE(CL_INVALID_COMMAND_QUEUE),
        QRW_CL_CODE(CL_INVALID_MEM_OBJECT),
        QRW_CL_CODE(CL_INVALID_KERNEL),
        QRW_CL_CODE(CL_INVALID_WORK_GROUP_SIZE),
        QRW_CL_CODE(CL_INVALID_GLOBAL_WORK_SIZE),
        QRW_CL_CODE(CL_INVALID_PROPERTY),
        QRW_CL_CODE(CL_INVALID_LINKER_OPTIONS),
        QRW_CL_CODE(CL_INVALID_DEVICE_PARTITION_COUNT),
        {-1000, "CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR"},
        {-1001, "CL_PLATFORM_NOT_FOUND_KHR"},
        {-1005, "CL_D3D10_RESOURCE_NOT_ACQUIRED_KHR"},
    };
#undef QRW_CL_CODE
    for (const Case& c : cases) {
        EXPECT_STREQ(clErrorName(c.code), c.name) << c.code;
    }
}

TEST(ClErrorName, unknownOutsideTheTables)
{
    // The values sit next to the known ranges: -20 and -29 lie in the gap between -19 and -30, -69
    // follows -68, and -999 and -1006 enclose -1000 to -1005. INT32_MIN matters because it has no
    // positive counterpart, so a lookup that negated the code would overflow.
    for (int32_t code : {1, 100, -20, -29, -69, -999, -1006, INT32_MIN, INT32_MAX}) {
        EXPECT_STREQ(clErrorName(code), "Unknown OpenCL error") << code;
    }
}

} // namespace
} // namespace qrw::renderer
