#pragma once

// Builders and loggers of the library's message texts. The format texts are
// fmt format strings checked at compile time, so building a message never
// throws a format error.

#include "result_text.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qrw::renderer {

// The path that OpenCL error messages name as the library's main source file.
inline constexpr std::string_view kRendererSourceFile = "src/qrw_renderer_opencl/renderer";

inline constexpr char kClErrorFormat[] = "OpenCL Error: [{}] {}\non line {}\nin file {}\n";

std::string formatClError(fmt::format_string<int32_t, std::string_view, int32_t, std::string_view> text, int32_t code,
                          std::string_view name, int32_t line, std::string_view file);
std::string formatWithCode(fmt::format_string<int32_t> text, int32_t code);
std::string formatWithResult(fmt::format_string<qrw_rocl_result_e> text, qrw_rocl_result_e result);
std::string formatWithCodeAndName(fmt::format_string<int32_t, std::string_view> text, int32_t code,
                                  std::string_view name);

void logErrorMessage(std::string text);
void logErrorText(const char* text);
void logWarningMessage(std::string text);
void logInfoMessage(std::string text);

// Logs the standard OpenCL error text for code, raised at `line` of the
// library; the failing step logs its own line after it.
void logClError(int32_t code, int32_t line);

// The name of a command's execution status: CL_QUEUED, CL_SUBMITTED and
// CL_RUNNING for a command that has not ended, otherwise clErrorName.
const char* executionStatusName(int32_t status);

// logClError for a command that ended with, or still has, `status`.
void logCommandStatus(int32_t status, int32_t line);

} // namespace qrw::renderer
