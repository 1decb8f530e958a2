/*
 * Builds log texts and hands them to the LogQueue singleton at a fixed level. The format helpers
 * only return a string; the log functions pass theirs on, and the two OpenCL ones first combine a
 * code, its name, a line and the source file name.
 */
#include "log_messages.h"

#include "log_queue.h"

#include <CL/cl.h>

namespace qrw::renderer {

std::string formatClError(fmt::format_string<int32_t, std::string_view, int32_t, std::string_view> text, int32_t code,
                          std::string_view name, int32_t line, std::string_view file)
{
    // The format string arrives as a parameter, not a constant, so it goes through vformat; its
    // placeholders were already checked against these types at the call.
    return fmt::vformat(text, fmt::make_format_args(code, name, line, file));
}

std::string formatWithCode(fmt::format_string<int32_t> text, int32_t code)
{
    return fmt::vformat(text, fmt::make_format_args(code));
}

std::string formatWithResult(fmt::format_string<qrw_rocl_result_e> text, qrw_rocl_result_e result)
{
    return fmt::vformat(text, fmt::make_format_args(result));
}

std::string formatWithCodeAndName(fmt::format_string<int32_t, std::string_view> text, int32_t code,
                                  std::string_view name)
{
    return fmt::vformat(text, fmt::make_format_args(code, name));
}

void logErrorMessage(std::string text)
{
    LogQueue::instance().log(std::move(text), qrw_com_log_level_error);
}

void logErrorText(const char* text)
{
    // Null is logged as an empty text, because a std::string cannot be built from a null pointer.
    LogQueue::instance().log(text != nullptr ? std::string(text) : std::string(), qrw_com_log_level_error);
}

void logWarningMessage(std::string text)
{
    LogQueue::instance().log(std::move(text), qrw_com_log_level_warning);
}

void logInfoMessage(std::string text)
{
    LogQueue::instance().log(std::move(text), qrw_com_log_level_info);
}

void logClError(int32_t code, int32_t line)
{
    logErrorMessage(formatClError(kClErrorFormat, code, clErrorName(code), line, kRendererSourceFile));
}

const char* executionStatusName(int32_t status)
{
    // The three states of an unfinished command are positive (3, 2, 1). Zero and the negative
    // error codes fall through to clErrorName.
    switch (status) {
    case CL_QUEUED:
        return "CL_QUEUED";
    case CL_SUBMITTED:
        return "CL_SUBMITTED";
    case CL_RUNNING:
        return "CL_RUNNING";
    default:
        return clErrorName(status);
    }
}

void logCommandStatus(int32_t status, int32_t line)
{
    // Differs from logClError only in the name lookup, which also knows the unfinished states.
    logErrorMessage(formatClError(kClErrorFormat, status, executionStatusName(status), line, kRendererSourceFile));
}

} // namespace qrw::renderer
