#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrw {

// Outside input (a file's text, a library's message that repeats it, a
// value read from a file) as an error text quotes it: whole when short,
// otherwise its first kExcerptBytes, cut before a character that would be
// split, then "…" and the input's size in bytes. An error text then stays a
// few hundred bytes whatever the file held, in the log, the error notice and
// the message bar's layout alike.
inline constexpr std::size_t kExcerptBytes = 300;

std::string inputExcerpt(std::string_view input, std::size_t limit = kExcerptBytes);

} // namespace qrw
