/*
 * Picks the text by the enum's position, so both lists must keep the same order.
 */
#include "span_status.h"

#include <array>

namespace qrw {

std::string_view spanStatusText(SpanStatus status)
{
    constexpr std::array<std::string_view, 6> texts = {
        "ok", "cancelled", "aborted", "internal_error", "unknown_error", "failed_precondition"};
    return texts[static_cast<std::size_t>(status)];
}

} // namespace qrw
