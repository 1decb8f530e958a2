#pragma once

#include <string_view>

namespace qrw {

// How a performance transaction or span ended.
enum class SpanStatus { ok, cancelled, aborted, internalError, unknownError, failedPrecondition };

// "ok", "cancelled", "aborted", "internal_error", "unknown_error", "failed_precondition".
std::string_view spanStatusText(SpanStatus status);

} // namespace qrw
