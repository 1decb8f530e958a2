#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <string_view>

namespace qrw {

// Nesting that no file or answer of this program needs; deeper values are
// refused, so writing one back as text (an error line) cannot run its
// recursion off the stack.
inline constexpr std::size_t kMaxJsonDepth = 256;
inline constexpr std::size_t kUnlimitedJsonDepth = std::numeric_limits<std::size_t>::max();

// JSON text from outside as an ordered_json: the same value, members in the
// order written, a repeated key in its first place with its last value, and
// the same errors as ordered_json::parse. It runs in time linear in the
// text, where ordered_json's own parser searches each object's member list
// for every key it inserts. Raises nlohmann::json::parse_error also for
// arrays and objects nested deeper than `maxDepth`.
nlohmann::ordered_json parseOrderedJson(std::string_view text, std::size_t maxDepth);

} // namespace qrw
