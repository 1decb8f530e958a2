// Checks how a command queue comes to be made: the version is read from a platform's text, the
// version decides between the 1.x and the 2.0 entry point, and the queue is created through the
// chosen one. The parsing and the choice run on tables of values, while the creation and the
// lookup of calls by name run on the machine's own OpenCL stack. The queue tests name the entry
// point themselves instead of deriving it from the version, so both paths run whatever the
// platform reports.
#define CL_HPP_TARGET_OPENCL_VERSION 200
// Both macros have to stand before the include, because the header reads them while it is being
// compiled; 200 means version 2.0.
#define CL_HPP_MINIMUM_OPENCL_VERSION 200
#include <CL/opencl.hpp>

#include "command_queue.h"
#include "opencl_device_queries.h"
#include "opencl_entry_point.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qrw::renderer {
namespace {

// A text counts only if it begins with "OpenCL" and one space, followed by digits, a dot and
// digits, and then ends or goes on with a space. Hence "1.2beta" is refused while "1.2 Oclgrind"
// is read. The minor part is a whole number, so "1.10" gives 10 and not 1, and a major number too
// large for 32 bits gives no version instead of a wrapped one.
TEST(OpenClVersion, readsMajorAndMinorOfWellFormedTextsOnly)
{
    const struct {
        const char* text;
        std::optional<OpenClVersion> expected;
    } cases[] = {
        {"OpenCL 1.2 Oclgrind", OpenClVersion{1, 2}},
        {"OpenCL 3.0 PoCL 3.1+debian  Linux, None+Asserts, RELOC, LLVM 15.0.6", OpenClVersion{3, 0}},
        {"OpenCL 2.1", OpenClVersion{2, 1}},
        {"OpenCL 1.10 Driver", OpenClVersion{1, 10}},
        {"OpenCL 12.0", OpenClVersion{12, 0}},
        {"", std::nullopt},
        {"OpenCL", std::nullopt},
        {"OpenCL ", std::nullopt},
        {"OpenCL 3", std::nullopt},
        {"OpenCL 3.", std::nullopt},
        {"OpenCL .2", std::nullopt},
        {"OpenCL -1.2", std::nullopt},
        {"OpenCL 1.-2", std::nullopt},
        {"OpenCL 1.2beta", std::nullopt},
        {"OpenCL C 1.2", std::nullopt},
        {"opencl 3.0", std::nullopt},
        {" OpenCL 3.0", std::nullopt},
        {"OpenCL 99999999999.0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOpenClVersion(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The major number decides: 1.10 stays with the 1.x call although its minor number is large. An
// unknown version takes the 1.x call as well.
TEST(QueueEntryPoint, theTwoPointZeroCallOnlyFromTwoPointZeroOn)
{
    const struct {
        std::optional<OpenClVersion> version;
        QueueEntryPoint expected;
    } cases[] = {
        {OpenClVersion{1, 0}, QueueEntryPoint::openCl1},  {OpenClVersion{1, 2}, QueueEntryPoint::openCl1},
        {OpenClVersion{1, 10}, QueueEntryPoint::openCl1}, {OpenClVersion{2, 0}, QueueEntryPoint::openCl2},
        {OpenClVersion{3, 0}, QueueEntryPoint::openCl2},  {std::nullopt, QueueEntryPoint::openCl1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(queueEntryPointFor(c.version), c.expected)
            << (c.version ? std::to_string(c.version->major) + "." + std::to_string(c.version->minor) : "unknown");
    }
}

// Both entry points on this machine's first device make the queue asked for:
// the 1.x path is the one a 1.2 platform takes.
TEST(CommandQueue, bothEntryPointsMakeTheSameQueue)
{
    OpenClDeviceQueries queries;
    cl_device_id device = nullptr;
    // Platforms may be present without any device, so the search goes on to the first one that has
    // some.
    for (cl_platform_id platform : queries.platforms()) {
        const std::vector<cl_device_id> devices = queries.devices(platform, CL_DEVICE_TYPE_ALL);
        if (!devices.empty()) {
            device = devices.front();
            break;
        }
    }
    if (device == nullptr) {
        GTEST_SKIP() << "no OpenCL device";
    }
    ASSERT_TRUE(platformVersionOf(device).has_value()) << "the platform names its version";
    cl_int err = CL_SUCCESS;
    // The wrapper takes over the handle without retaining it and releases it at the end of the
    // test.
    cl::Context context(clCreateContext(nullptr, 1, &device, nullptr, nullptr, &err));
    ASSERT_EQ(err, CL_SUCCESS);
    cl_command_queue_properties supported = 0;
    ASSERT_EQ(clGetDeviceInfo(device, CL_DEVICE_QUEUE_PROPERTIES, sizeof(supported), &supported, nullptr), CL_SUCCESS);
    std::vector<cl_command_queue_properties> wanted = {0};
    // Out-of-order execution is optional for a device, and asking for it where it is missing would
    // make the creation fail, so it is tried only if reported. In-order, with properties 0, is
    // tried in each case.
    if ((supported & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) != 0) {
        wanted.push_back(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    }
    for (QueueEntryPoint entry : {QueueEntryPoint::openCl1, QueueEntryPoint::openCl2}) {
        for (cl_command_queue_properties properties : wanted) {
            SCOPED_TRACE(::testing::Message() << "entry " << static_cast<int>(entry) << " properties " << properties);
            // Starts as an error, so a creation that succeeds without writing its result code
            // fails the next check.
            err = CL_INVALID_VALUE;
            cl::CommandQueue queue(createCommandQueue(context(), device, properties, entry, &err));
            ASSERT_EQ(err, CL_SUCCESS);
            ASSERT_NE(queue(), nullptr);
            EXPECT_EQ(queue.getInfo<CL_QUEUE_PROPERTIES>(), properties);
            // The first pair of parentheses ends the query, which returns a device wrapper; the
            // second takes the raw handle out of it.
            EXPECT_EQ(queue.getInfo<CL_QUEUE_DEVICE>()(), device);
        }
    }
}

// The loader's calls are found by name, and a name it lacks is not. The run
// says with QRW_TEST_LOADER_WITHOUT_OPENCL_2=1 that its loader lacks the 2.0
// queue call (Wine's opencl.dll; a copy of the Linux loader with that export
// hidden), and the queue tests above then show the 1.x call taking over.
TEST(OpenClEntryPoint, findsTheLoadersExportsOnly)
{
    EXPECT_NE(openClEntryPoint("clGetPlatformIDs"), nullptr);
    EXPECT_EQ(openClEntryPoint("clNoSuchEntryPoint"), nullptr);
    const char* without2 = std::getenv("QRW_TEST_LOADER_WITHOUT_OPENCL_2");
    // Only the exact value 1 announces the missing export; unset or anything else means the loader
    // must have it.
    const bool lacksIt = without2 != nullptr && std::string(without2) == "1";
    // One comparison serves both kinds of run: the lookup has to give null exactly when the run
    // says that the export is missing.
    EXPECT_EQ(openClEntryPoint("clCreateCommandQueueWithProperties") == nullptr, lacksIt);
}

TEST(CommandQueue, aFailedCallAnswersNullWithItsError)
{
    for (QueueEntryPoint entry : {QueueEntryPoint::openCl1, QueueEntryPoint::openCl2}) {
        // Starts as success, the opposite of the test above, so a failing call that leaves the
        // code unwritten is noticed. The null context is what makes both entry points fail.
        cl_int err = CL_SUCCESS;
        EXPECT_EQ(createCommandQueue(nullptr, nullptr, 0, entry, &err), nullptr);
        EXPECT_NE(err, CL_SUCCESS);
    }
}

} // namespace
} // namespace qrw::renderer
