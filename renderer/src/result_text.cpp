#include "result_text.h"

#include <array>

namespace qrw::renderer {

namespace {

constexpr std::array<std::string_view, 15> kResultTexts = {
    "OK",
    "Error",
    "CL Error",
    "Format Not Supported",
    "No Device Selected",
    "No Frame",
    "Invalid Coordinates",
    "Invalid Parameters",
    "Missing Kernel Source",
    "Kernel Not Loaded",
    "Kernel Not Built",
    "Kernel Not Found",
    "Failed to Fill Buffer",
    "Device Not Found",
    "Waveforms Not Supported",
};

// Codes 0 to -19 of the OpenCL 1.2 headers, indexed by -code.
constexpr std::array<const char*, 20> runtimeErrorNames = {
    "CL_SUCCESS",
    "CL_DEVICE_NOT_FOUND",
    "CL_DEVICE_NOT_AVAILABLE",
    "CL_COMPILER_NOT_AVAILABLE",
    "CL_MEM_OBJECT_ALLOCATION_FAILURE",
    "CL_OUT_OF_RESOURCES",
    "CL_OUT_OF_HOST_MEMORY",
    "CL_PROFILING_INFO_NOT_AVAILABLE",
    "CL_MEM_COPY_OVERLAP",
    "CL_IMAGE_FORMAT_MISMATCH",
    "CL_IMAGE_FORMAT_NOT_SUPPORTED",
    "CL_BUILD_PROGRAM_FAILURE",
    "CL_MAP_FAILURE",
    "CL_MISALIGNED_SUB_BUFFER_OFFSET",
    "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST",
    "CL_COMPILE_PROGRAM_FAILURE",
    "CL_LINKER_NOT_AVAILABLE",
    "CL_LINK_PROGRAM_FAILURE",
    "CL_DEVICE_PARTITION_FAILED",
    "CL_KERNEL_ARG_INFO_NOT_AVAILABLE",
};

// Codes -30 to -68, indexed by -30 - code.
constexpr std::array<const char*, 39> apiErrorNames = {
    "CL_INVALID_VALUE",
    "CL_INVALID_DEVICE_TYPE",
    "CL_INVALID_PLATFORM",
    "CL_INVALID_DEVICE",
    "CL_INVALID_CONTEXT",
    "CL_INVALID_QUEUE_PROPERTIES",
    "CL_INVALID_COMMAND_QUEUE",
    "CL_INVALID_HOST_PTR",
    "CL_INVALID_MEM_OBJECT",
    "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR",
    "CL_INVALID_IMAGE_SIZE",
    "CL_INVALID_SAMPLER",
    "CL_INVALID_BINARY",
    "CL_INVALID_BUILD_OPTIONS",
    "CL_INVALID_PROGRAM",
    "CL_INVALID_PROGRAM_EXECUTABLE",
    "CL_INVALID_KERNEL_NAME",
    "CL_INVALID_KERNEL_DEFINITION",
    "CL_INVALID_KERNEL",
    "CL_INVALID_ARG_INDEX",
    "CL_INVALID_ARG_VALUE",
    "CL_INVALID_ARG_SIZE",
    "CL_INVALID_KERNEL_ARGS",
    "CL_INVALID_WORK_DIMENSION",
    "CL_INVALID_WORK_GROUP_SIZE",
    "CL_INVALID_WORK_ITEM_SIZE",
    "CL_INVALID_GLOBAL_OFFSET",
    "CL_INVALID_EVENT_WAIT_LIST",
    "CL_INVALID_EVENT",
    "CL_INVALID_OPERATION",
    "CL_INVALID_GL_OBJECT",
    "CL_INVALID_BUFFER_SIZE",
    "CL_INVALID_MIP_LEVEL",
    "CL_INVALID_GLOBAL_WORK_SIZE",
    "CL_INVALID_PROPERTY",
    "CL_INVALID_IMAGE_DESCRIPTOR",
    "CL_INVALID_COMPILER_OPTIONS",
    "CL_INVALID_LINKER_OPTIONS",
    "CL_INVALID_DEVICE_PARTITION_COUNT",
};

// Codes -1000 to -1005 of the Khronos extensions, indexed by -1000 - code.
constexpr std::array<const char*, 6> extensionErrorNames = {
    "CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR",
    "CL_PLATFORM_NOT_FOUND_KHR",
    "CL_INVALID_D3D10_DEVICE_KHR",
    "CL_INVALID_D3D10_RESOURCE_KHR",
    "CL_D3D10_RESOURCE_ALREADY_ACQUIRED_KHR",
    "CL_D3D10_RESOURCE_NOT_ACQUIRED_KHR",
};

} // namespace

std::string_view resultText(qrw_rocl_result_e result)
{
    const auto value = static_cast<uint32_t>(result);
    return value < kResultTexts.size() ? kResultTexts[value] : std::string_view();
}

std::string resultDisplayText(qrw_rocl_result_e result)
{
    const std::string_view text = resultText(result);
    if (!text.empty()) {
        return std::string(text);
    }
    return fmt::format("Unknown Result: [{}]", static_cast<int32_t>(result));
}

const char* clErrorName(int32_t code)
{
    if (code <= 0 && code > -static_cast<int32_t>(runtimeErrorNames.size())) {
        return runtimeErrorNames[static_cast<size_t>(-code)];
    }
    if (code <= -30 && code > -30 - static_cast<int32_t>(apiErrorNames.size())) {
        return apiErrorNames[static_cast<size_t>(-30 - code)];
    }
    if (code <= -1000 && code > -1000 - static_cast<int32_t>(extensionErrorNames.size())) {
        return extensionErrorNames[static_cast<size_t>(-1000 - code)];
    }
    return "Unknown OpenCL error";
}

} // namespace qrw::renderer
